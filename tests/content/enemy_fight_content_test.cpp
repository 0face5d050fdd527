// The fight parts of the enemies, the princess and the giant as the content builds them: every
// melee kind holds a club its attack opens, the princess of every level has the volumes that
// draw enemies to her and the body their clubs strike, and the giant throws rocks from a pool
// at its hand.
#include <gtest/gtest.h>

#include "support/shipped_content.h"

#include <string>
#include <vector>

#include "combat/missile_impacts.h"
#include "enemies/ai_detection.h"
#include "enemies/ai_info.h"
#include "enemies/ai_weapon_info.h"
#include "enemies/enemy_info.h"
#include "enemies/knight_animation_event_handler.h"
#include "enemies/princess_detection.h"
#include "enemies/rock_man_attack_detection.h"
#include "enemies/rock_man_event_handlers.h"
#include "flow/game_types.h"
#include "flow/level_info.h"
#include "flow/level_manager.h"
#include "flow/tags.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/mesh_renderer.h"
#include "platform/physics.h"
#include "presentation/destroy_item.h"
#include "presentation/sounds_manager.h"

namespace mk::game {
namespace {

const char* const kScene = "scenes/gameplay.json";
const char* const kCatalogue = "enemies/all_ai.json";
// These numbers must agree with the layers written in the content files. LayersMeet compares them
// with the pairs in the scene's PhysicsSettings.
constexpr int kPrincessLayer = 9;
constexpr int kTowerLayer = 12;
constexpr int kAreaLayer = 16;
constexpr int kWeaponLayer = 17;
constexpr int kRockLayer = 19;

// The shipped content is loaded once and shared by the tests of this suite. They only read it: a
// change made to a template in one test would be seen by the tests after it.
class EnemyFightContent : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::LoadShippedContent(engine, content, loadProblem); }
    static void TearDownTestSuite() { testing::UnloadShippedContent(engine, content); }
    void SetUp() override {
        // The suite's setup only records a load problem. Checking it here fails each test with
        // that text, and a fatal failure in SetUp keeps the test's body from running on missing
        // content.
        ASSERT_EQ(loadProblem, "");
        // Kinds dereferences the catalogue without a check of its own and relies on this one.
        ASSERT_NE(content->AssetAs<AllAiContainerScriptableObj>(kCatalogue), nullptr);
    }

    // The enemy templates of the catalogue, the melee kinds or the giant.
    static std::vector<SceneObject*> Kinds(bool giant) {
        std::vector<SceneObject*> out;
        // Comparing the type test with `giant` picks the RockMan entries for true and the others
        // for false. Entries without a prefab are skipped, so the counts that callers check cover
        // only kinds that have a template.
        for (const AiInformation& entry : content->AssetAs<AllAiContainerScriptableObj>(kCatalogue)->allAiInformations)
            if ((entry.type == AiType::RockMan) == giant && entry.AiPrefab) out.push_back(entry.AiPrefab.get());
        return out;
    }
    template <class T>
    static T* OneInScene() {
        // The search includes inactive objects, so a component that is switched off at the start
        // is still found and counted.
        const std::vector<T*> all = content->SceneRoot(kScene)->GetComponentsInChildren<T>(true);
        // A non-fatal check, because ASSERT macros need a function that returns void. With none
        // found the caller gets null and must test it; with several it gets the first, and the
        // test has already failed.
        EXPECT_EQ(all.size(), 1u) << "one " << T::StaticTypeName() << " in the game scene";
        return all.empty() ? nullptr : all.front();
    }
    // Layers meet unless the settings list them as separate, in either order: a pair {12, 17}
    // parts both (12, 17) and (17, 12). When the settings are missing it answers true, but
    // OneInScene has failed the test by then.
    static bool LayersMeet(int a, int b) {
        const PhysicsSettings* settings = OneInScene<PhysicsSettings>();
        if (!settings) return true;
        for (const LayerPair& p : settings->separateLayers)
            if ((p.a == a && p.b == b) || (p.a == b && p.b == a)) return false;
        return true;
    }
    // Looks at direct children only and returns the first of that name, or null. A volume nested
    // deeper is not found.
    static SceneObject* Child(SceneObject& parent, const std::string& name) {
        for (Transform* t : parent.transform().children())
            if (t->object().name() == name) return &t->object();
        return nullptr;
    }
    // Mesh renderers a player sees under `root` (itself and descendants whose own flags are on).
    static size_t ShownMeshes(const SceneObject& root) {
        return root.GetComponentsInChildren<MeshRenderer>(false).size();
    }

    // Static because the suite's setup runs before any fixture object exists. TearDownTestSuite
    // hands both pointers back to be released.
    static Engine* engine;
    static ContentLibrary* content;
    static std::string loadProblem;
};

Engine* EnemyFightContent::engine = nullptr;
ContentLibrary* EnemyFightContent::content = nullptr;
std::string EnemyFightContent::loadProblem;

TEST_F(EnemyFightContent, EveryMeleeKindHoldsAClubItsAttackOpens) {
    const std::vector<SceneObject*> kinds = Kinds(false);
    // A lower bound, so that the loop below can't pass by having nothing to check, while new kinds
    // can be added freely.
    ASSERT_GE(kinds.size(), 5u);
    for (SceneObject* enemy : kinds) {
        SCOPED_TRACE(enemy->name());
        EXPECT_NE(enemy->GetComponent<AiDetection>(), nullptr);
        const auto* handler = enemy->GetComponent<KnightAnimationEventHandler>();
        ASSERT_NE(handler, nullptr);
        // The club is reached through the handler's own reference, not by name, so the checks
        // below apply to the very collider that the handler points to.
        const Collider* club = handler->weaponObj.get();
        ASSERT_NE(club, nullptr) << "the handler names no weapon";
        SceneObject& weapon = club->object();
        EXPECT_EQ(weapon.name(), "Club");
        EXPECT_EQ(weapon.transform().parent(), &enemy->transform()) << "the club hangs from the enemy itself";
        EXPECT_EQ(weapon.tag(), Tags::WoodenClub);
        EXPECT_EQ(weapon.layer(), kWeaponLayer);
        EXPECT_TRUE(club->isTrigger);
        EXPECT_FALSE(club->enabled()) << "the club is open only in an attack's hit window";
        EXPECT_NE(weapon.GetComponent<AiWeaponInfo>(), nullptr);
        // The towers' bodies are fixed colliders: a weapon meets them only while moving with
        // a body of its own.
        const auto* body = weapon.GetComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->isKinematic);
        EXPECT_GT(ShownMeshes(weapon), 0u) << "the club is not seen in the enemy's hand";
        // Only direct children that are switched on are counted. ShownMeshes above would also
        // accept two models at once; this demands exactly one.
        size_t looks = 0;
        for (Transform* t : weapon.transform().children()) looks += t->object().activeSelf() ? 1 : 0;
        EXPECT_EQ(looks, 1u) << "the hand holds one weapon";
    }
    // Checked once, outside the loop, since each weapon was just found to be on kWeaponLayer.
    EXPECT_TRUE(LayersMeet(kWeaponLayer, kTowerLayer));
    EXPECT_TRUE(LayersMeet(kWeaponLayer, kPrincessLayer));
}

// Walks the levels through the scene's LevelManager, so a level that is added to its list is
// covered without a change here.
TEST_F(EnemyFightContent, EveryLevelsPrincessHasHerBodyHealthAndVolumes) {
    const LevelManager* levels = OneInScene<LevelManager>();
    ASSERT_NE(levels, nullptr);
    ASSERT_FALSE(levels->Levels.empty());
    for (const Ref<LevelInfo>& level : levels->Levels) {
        ASSERT_NE(level.get(), nullptr);
        SCOPED_TRACE(level->object().name());
        SceneObject* her = level->princess.get();
        ASSERT_NE(her, nullptr);
        EXPECT_EQ(her->tag(), Tags::Princess);
        EXPECT_EQ(her->layer(), kPrincessLayer);
        EXPECT_NE(her->GetComponent<PrincessDetection>(), nullptr);
        // Asks for a box on her own object. The two volumes are child objects with colliders of
        // their own, so they can't stand in for her body.
        const auto* body = her->GetComponent<BoxCollider>();
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->isTrigger) << "clubs and rocks strike her body";
        const AiInfo* info = her->GetComponent<AiInfo>();
        ASSERT_NE(info, nullptr);
        EXPECT_GE(info->Health, 15.0f);
        EXPECT_LE(info->Health, 30.0f);
        struct Volume {
            const char* name;
            const std::string& tag;
        };
        // Pairs each child's name with the tag it must carry. The first volume shares her own tag,
        // so the layer and the trigger flag checked below are what set it apart from her body.
        for (const Volume& v : {Volume{"Princess Area", Tags::Princess}, Volume{"Princess Attack Area", Tags::EnemyAttackArea}}) {
            SCOPED_TRACE(v.name);
            SceneObject* volume = Child(*her, v.name);
            ASSERT_NE(volume, nullptr);
            EXPECT_EQ(volume->tag(), v.tag);
            EXPECT_EQ(volume->layer(), kAreaLayer);
            EXPECT_TRUE(volume->activeSelf());
            // Any collider shape will do here, unlike her body, which must be a box.
            const auto* trigger = volume->GetComponent<Collider>();
            ASSERT_NE(trigger, nullptr);
            EXPECT_TRUE(trigger->isTrigger);
            EXPECT_EQ(volume->GetComponent<PrincessDetection>(), nullptr)
                << "a blast that finds her volumes too would hurt her more than once";
        }
    }
    // Her death plays one of the first two.
    const SoundsManager* sounds = OneInScene<SoundsManager>();
    ASSERT_NE(sounds, nullptr);
    // Fatal, because the next lines index the first two entries.
    ASSERT_GE(sounds->DeathPricess.size(), 2u);
    EXPECT_NE(sounds->DeathPricess[0].get(), nullptr);
    EXPECT_NE(sounds->DeathPricess[1].get(), nullptr);
}

TEST_F(EnemyFightContent, TheGiantThrowsRocksFromAPoolAtItsHand) {
    const std::vector<SceneObject*> giants = Kinds(true);
    // Exactly one RockMan entry with a template is expected; a second would leave the checks below
    // looking at only the first.
    ASSERT_EQ(giants.size(), 1u);
    SceneObject& giant = *giants.front();
    const auto* thrower = giant.GetComponent<RockManAttackDetection>();
    ASSERT_NE(thrower, nullptr);
    // Compares object identity: the pool must refer to the library's own template, not to a
    // look-alike. ARockFallsStrikesAndLeavesDustThatGoesAway examines that same template, so its
    // findings hold for the rocks thrown here.
    EXPECT_EQ(thrower->objectToPool.get(), content->Template("missiles/rock.json"));
    EXPECT_GE(thrower->amountToPool, 3);
    EXPECT_LE(thrower->amountToPool, 4);
    EXPECT_GT(thrower->speed, 0.0f);
    ASSERT_NE(thrower->missileSpawnPosition.get(), nullptr);
    EXPECT_EQ(thrower->missileSpawnPosition->name(), "Rock Release");
    // The release point must be a direct child of the giant, so it moves and turns with it.
    EXPECT_EQ(thrower->missileSpawnPosition->transform().parent(), &giant.transform());

    // Its reach: a trigger on its root beside the controller, moving with a body of its own.
    const auto* reach = giant.GetComponent<SphereCollider>();
    ASSERT_NE(reach, nullptr);
    EXPECT_TRUE(reach->isTrigger);
    ASSERT_NE(giant.GetComponent<CharacterController>(), nullptr);
    const auto* body = giant.GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isKinematic);
    // Uses the layer the giant really has, since no constant fixes it. If this pair were
    // separated, the reach would not meet the attack areas of the towers and the princess.
    EXPECT_TRUE(LayersMeet(giant.layer(), kAreaLayer));

    const auto* hand = giant.GetComponent<RockManGaintEventHandler>();
    ASSERT_NE(hand, nullptr);
    ASSERT_NE(hand->rockInHand.get(), nullptr);
    EXPECT_FALSE(hand->rockInHand->activeSelf()) << "the rock shows only while a throw is wound up";
    // The search has to include inactive objects, because the rock was just found to be switched
    // off.
    EXPECT_NE(hand->rockInHand->GetComponentInChildren<MeshRenderer>(true), nullptr);
    const auto* dust = giant.GetComponent<GaintManWalkingDustEventHandler>();
    ASSERT_NE(dust, nullptr);
    // Both dust objects must start switched off, yet hold something to show once they are switched
    // on.
    for (const Ref<SceneObject>& foot : {dust->rightFootDust, dust->leftFootDust}) {
        ASSERT_NE(foot.get(), nullptr);
        EXPECT_FALSE(foot->activeSelf());
        EXPECT_NE(foot->GetComponentInChildren<MeshRenderer>(true), nullptr);
    }
    // The loop would pass with one object named for both feet, so they are compared here.
    EXPECT_NE(dust->rightFootDust.get(), dust->leftFootDust.get());
}

TEST_F(EnemyFightContent, ARockFallsStrikesAndLeavesDustThatGoesAway) {
    SceneObject* rock = content->Template("missiles/rock.json");
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->layer(), kRockLayer);
    const auto* body = rock->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    // The opposite of the club's kinematic body: the rock has to be moved by physics, and gravity
    // brings it down.
    EXPECT_FALSE(body->isKinematic);
    EXPECT_TRUE(body->useGravity);
    const auto* ball = rock->GetComponent<SphereCollider>();
    ASSERT_NE(ball, nullptr);
    // A solid collider, where the club's is a trigger.
    EXPECT_FALSE(ball->isTrigger);
    const auto* impact = rock->GetComponent<RockMissileDetection>();
    ASSERT_NE(impact, nullptr);
    EXPECT_GT(impact->bulletDamage, 0.0f);
    EXPECT_GT(impact->explosionAreaRadius, 1.0f);
    // Both pairs are needed: with either separated, rocks would pass through the towers or through
    // the princess.
    EXPECT_TRUE(LayersMeet(kRockLayer, kTowerLayer));
    EXPECT_TRUE(LayersMeet(kRockLayer, kPrincessLayer));

    SceneObject* dust = impact->explosionPrefab.get();
    ASSERT_NE(dust, nullptr);
    // Identity again, so the rock must use the shared effect template and not a copy.
    EXPECT_EQ(dust, content->Template("effects/rock_dust.json"));
    // Only the presence of the component is checked, not when it acts.
    EXPECT_NE(dust->GetComponent<DestroyItem>(), nullptr);
    // Inactive children are searched too, so a collider that is switched off for now also fails
    // the test.
    EXPECT_TRUE(dust->GetComponentsInChildren<Collider>(true).empty()) << "the dust stops nothing";
    EXPECT_GT(ShownMeshes(*dust), 0u);
}

}  // namespace
}  // namespace mk::game
