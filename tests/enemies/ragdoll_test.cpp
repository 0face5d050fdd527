// The ragdoll handler of a living character: bones frozen, the body handed to the controller
// (enemies) or to the princess's own rigid body, and back again with ChildKinamatic(false).
#include <gtest/gtest.h>

#include "support/game_scene.h"

namespace mk::game {
namespace {

class RagdollTest : public testing::GameScene {
protected:
    // A character with two bones; the princess also has her own box collider and rigid body.
    SceneObject* MakeCharacter(bool isPrincess, const vec3& at) {
        SceneObject* c = engine->CreateObject(isPrincess ? "Princess" : "Enemy");
        c->transform().SetPosition(at);
        if (isPrincess) {
            c->AddComponent<BoxCollider>()->center = {0, 0.5f, 0};
            c->AddComponent<Rigidbody>();
        } else {
            auto* cc = c->AddComponent<CharacterController>();
            cc->center = {0, 1, 0};
        }
        AddBone(*c, "Torso", {0, 0.8f, 0});
        AddBone(*AddBone(*c, "Neck", {0, 1.3f, 0}), "Head", {0, 0.3f, 0});
        auto* info = c->AddComponent<AiInfo>();
        info->infoContainer = isPrincess ? princessKind : enemyKind;
        c->AddComponent<RagdollComponentsHandler>();
        return c;
    }
};

struct BodyState {
    bool kinematic, gravity, colliderOn;
};

struct RagdollCase {
    const char* name;
    bool princess;
    bool value;  // the last ChildKinamatic call; true is the handler's own first frame
    BodyState bones;
    BodyState own;  // the princess's own body; for an enemy, only colliderOn: its controller
};

TEST_F(RagdollTest, ChildKinamaticFreezesTheBonesAndHandsTheBodyOver) {
    const RagdollCase cases[] = {
        {"living enemy", false, true, {true, false, false}, {false, false, true}},
        {"enemy let go", false, false, {false, true, true}, {false, false, false}},
        {"living princess", true, true, {true, false, false}, {false, true, true}},
        {"princess let go", true, false, {false, true, true}, {true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SceneObject* ch = MakeCharacter(c.princess, {0, 1, 0});
        auto* handler = ch->GetComponent<RagdollComponentsHandler>();
        auto* info = ch->GetComponent<AiInfo>();
        // Created: every rigid body of the hierarchy, own first, in hierarchy order.
        const size_t own = c.princess ? 1 : 0;
        ASSERT_EQ(handler->allRigidbodyChilds.size(), own + 3);
        if (c.princess) {
            EXPECT_EQ(handler->allRigidbodyChilds[0].get(), ch->GetComponent<Rigidbody>());
        }
        EXPECT_EQ(handler->allRigidbodyChilds[own + 2]->object().name(), "Head");
        if (c.princess) {
            EXPECT_EQ(info->col.get(), ch->GetComponent<BoxCollider>());
            EXPECT_EQ(info->rigid.get(), ch->GetComponent<Rigidbody>());
            EXPECT_FALSE(info->characterController);
        } else {
            EXPECT_EQ(info->characterController.get(), ch->GetComponent<CharacterController>());
            EXPECT_FALSE(info->col);
            EXPECT_FALSE(info->rigid);
        }

        engine->Frame();
        if (!c.value) handler->ChildKinamatic(false);

        for (size_t i = own; i < handler->allRigidbodyChilds.size(); ++i) {
            Rigidbody* rb = handler->allRigidbodyChilds[i].get();
            SCOPED_TRACE(rb->object().name());
            EXPECT_EQ(rb->isKinematic, c.bones.kinematic);
            EXPECT_EQ(rb->useGravity, c.bones.gravity);
            EXPECT_EQ(rb->object().GetComponent<Collider>()->enabled(), c.bones.colliderOn);
        }
        if (c.princess) {
            EXPECT_EQ(info->rigid->isKinematic, c.own.kinematic);
            EXPECT_EQ(info->rigid->useGravity, c.own.gravity);
            EXPECT_EQ(info->col->enabled(), c.own.colliderOn);
        } else {
            EXPECT_EQ(info->characterController->enabled(), c.own.colliderOn);
        }
    }
}

TEST_F(RagdollTest, ALivingPrincessFallsAsOneBodyAndALivingEnemysBonesStayWithIt) {
    SceneObject* p = MakeCharacter(true, {0, 2, 0});
    SceneObject* e = MakeCharacter(false, {5, 0, 0});
    engine->RunSeconds(1.5);
    // The princess dropped onto the ground under world gravity.
    EXPECT_NEAR(p->transform().position().y, 0.0f, 0.05f);
    // Her bones and the enemy's ride along with their characters instead of falling.
    EXPECT_NEAR(p->transform().Find("Torso")->position().y, 0.8f, 0.05f);
    EXPECT_NEAR(e->transform().Find("Neck")->Find("Head")->position().y, 1.6f, 1e-4f);
}

}  // namespace
}  // namespace mk::game
