#pragma once
// The fight scene with a rock-throwing giant: its contact component with a pool of rocks and
// a release point at its hand, the rock held in its hand, the dust under its feet, and cannon
// balls for the towers' direct hits.
#include "combat/missile_impacts.h"
#include "enemies/rock_man_attack_detection.h"
#include "enemies/rock_man_event_handlers.h"
#include "fight_scene.h"

namespace mk::game::testing {

class GiantScene : public FightScene {
protected:
    void SetUp() override {
        FightScene::SetUp();
        giantKind = MakeKind(AiType::RockMan);
        giantRagdoll = engine->CreateObject("GiantRagdoll");
        giantRagdoll->SetActive(false);
        giantKind->ragdoll = giantRagdoll;
        rockTemplate = MakeRock();
    }

    // A giant standing at `at`, facing +Z, with a pool of `rocks` and its hand in front of its
    // chest, outside its own capsule.
    SceneObject* MakeGiant(float health, const vec3& at = {0, 0, 0}, int rocks = 3) {
        SceneObject* g = MakeEnemy(at, 0);
        g->SetName("Giant");
        AiInfo* info = g->GetComponent<AiInfo>();
        info->infoContainer = giantKind;
        info->Health = health;
        hand = engine->CreateObject("Rock Release", g);
        hand->transform().SetLocalPosition({0, 2, 0.8f});
        auto* giant = g->AddComponent<RockManAttackDetection>();
        giant->missileSpawnPosition = hand;
        giant->objectToPool = rockTemplate;
        giant->amountToPool = rocks;
        giant->speed = 10.0f;
        rockInHand = engine->CreateObject("Rock In Hand", hand);
        rockInHand->SetActive(false);
        g->AddComponent<RockManGaintEventHandler>()->rockInHand = rockInHand;
        rightDust = engine->CreateObject("Right Dust", g);
        leftDust = engine->CreateObject("Left Dust", g);
        auto* dust = g->AddComponent<GaintManWalkingDustEventHandler>();
        dust->rightFootDust = rightDust;
        dust->leftFootDust = leftDust;
        spawner->spawnedAi.push_back(g);
        return g;
    }

    // A rock as the giant's pool clones it: a solid dynamic sphere that flies straight (no
    // gravity, so a test can tell where it goes) and hurts towers it strikes.
    SceneObject* MakeRock() {
        SceneObject* t = engine->CreateTemplateObject("Rock");
        t->SetTag("RockMissile");
        t->AddComponent<SphereCollider>()->radius = 0.2f;
        t->AddComponent<Rigidbody>()->useGravity = false;
        auto* rock = t->AddComponent<RockMissileDetection>();
        rock->bulletDamage = 5.0f;
        rock->explosionAreaRadius = 1.5f;
        return t;
    }

    // A tower's cannon ball: a solid dynamic sphere tagged for direct hits. `component` false
    // leaves the missile component off, as a broken template would.
    SceneObject* MakeCannonBall(float damage, bool active, const std::string& tag = "CannonMissile",
                                bool component = true) {
        SceneObject* m = active ? engine->CreateObject("CannonBall") : engine->CreateTemplateObject("CannonBall");
        m->SetTag(tag);
        m->AddComponent<SphereCollider>()->radius = 0.1f;
        m->AddComponent<Rigidbody>()->useGravity = false;
        if (component) m->AddComponent<CannonMissileDetection>()->bulletDamage = damage;
        return m;
    }

    // A trigger volume tagged `tag`, on its own object or under `parent`.
    BoxCollider* MakeArea(const std::string& tag, const vec3& at, const vec3& size, SceneObject* parent = nullptr) {
        SceneObject* area = engine->CreateObject(tag, parent);
        area->SetTag(tag);
        area->transform().SetPosition(at);
        auto* volume = area->AddComponent<BoxCollider>();
        volume->size = size;
        volume->isTrigger = true;
        return volume;
    }

    int GiantRagdolls() const {
        int n = 0;
        for (SceneObject* o : engine->RootObjects()) n += o != giantRagdoll && o->name() == "GiantRagdoll" ? 1 : 0;
        return n;
    }

    static float HealthOf(const SceneObject* e) { return e->GetComponent<AiInfo>()->Health; }

    int Logged(const std::string& line) const {
        int n = 0;
        for (const LogLine& l : engine->log().Lines()) n += l.text == line ? 1 : 0;
        return n;
    }

    EnemyInfoScriptableObj* giantKind = nullptr;
    SceneObject* giantRagdoll = nullptr;
    SceneObject* rockTemplate = nullptr;
    SceneObject* hand = nullptr;
    SceneObject* rockInHand = nullptr;
    SceneObject* rightDust = nullptr;
    SceneObject* leftDust = nullptr;
};

}  // namespace mk::game::testing
