// The enemies' fight content played on the real first level: a melee enemy of each kind stands
// against a tower and hits it once per swing, the level's own enemy beats the princess to death
// and the level is lost once, and the giant's rocks strike a tower's box from where it throws
// and hurt the princess standing behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "board/tower_info.h"
#include "combat/tower_detection.h"
#include "enemies/ai_info.h"
#include "enemies/ai_spawn_manager.h"
#include "enemies/knight_animation_event_handler.h"
#include "enemies/rock_man_attack_detection.h"
#include "flow/game_manager.h"
#include "flow/level_info.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "flow/tags.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "presentation/sounds_manager.h"
#include "support/game_fixture.h"

namespace mk::game {
namespace {

constexpr int kTowerLayer = 12;
constexpr int kAreaLayer = 16;
constexpr float kTowerHeight = 1.7f;

class EnemyFightPlay : public mk::testing::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        StoreProgressAt(1);
        StartLevel();
        ASSERT_NE(ReferenceManager::instance->aiSpawnManager.get(), nullptr);
        ASSERT_FALSE(spawner().spawnedAi.empty());
    }
    AiSpawnManager& spawner() { return *ReferenceManager::instance->aiSpawnManager.get(); }
    SceneObject& princess() { return *LevelManager::instance->CurrentLevel->princess.get(); }
    AiInfo& princessInfo() { return *princess().GetComponent<AiInfo>(); }

    // The level's own enemies leave the field, but `keep`.
    void ClearTheField(const SceneObject* keep = nullptr) {
        for (const Ref<SceneObject>& e : spawner().spawnedAi)
            if (e.get() != keep) e->SetActive(false);
    }
    SceneObject* Spawn(const std::string& path, const vec3& at, float yawDegrees) {
        SceneObject* original = engine().content()->Template(path);
        EXPECT_NE(original, nullptr) << path;
        if (!original) return nullptr;
        return engine().Clone(*original, at, QuatFromEuler({0, yawDegrees, 0}));
    }
    // A tower as the fight sees one: a box tagged "Tower" that takes the hits, the area that
    // turns enemies to it and the area where they attack it.
    TowerInfo* MakeTower(const vec3& at, float width, float health = 1000.0f) {
        SceneObject* t = engine().CreateObject("Tower Box");
        t->SetTag(Tags::Tower);
        t->SetLayer(kTowerLayer);
        t->transform().SetPosition(at);
        auto* info = t->AddComponent<TowerInfo>();
        info->health = health;
        auto* box = t->AddComponent<BoxCollider>();
        box->size = {width, kTowerHeight, width};
        box->center = {0, kTowerHeight / 2, 0};
        t->AddComponent<TowerDetection>();
        AddArea(*t, "Tower Area", Tags::TowerAreaDetector, 2.3f);
        AddArea(*t, "Attack Area", Tags::EnemyAttackArea, 1.5f);
        return info;
    }
    // A real tower off the board, sturdy enough to take every swing, and with its shooter
    // switched off so that the swings are not cut short by the enemy's death.
    TowerInfo* PlaceRealTower(const std::string& path, const vec3& at) {
        SceneObject* t = Spawn(path, at, 0);
        if (!t) return nullptr;
        auto* info = t->GetComponent<TowerInfo>();
        EXPECT_NE(t->GetComponent<TowerDetection>(), nullptr) << path << " takes no hits";
        if (info) info->health = 1000.0f;
        for (Transform* child : t->transform().children())
            if (child->object().name() == "Range") child->object().SetActive(false);
        return info;
    }
    void AddArea(SceneObject& tower, const std::string& name, const std::string& tag, float radius) {
        SceneObject* area = engine().CreateObject(name, &tower);
        area->SetTag(tag);
        area->SetLayer(kAreaLayer);
        auto* sphere = area->AddComponent<SphereCollider>();
        sphere->isTrigger = true;
        sphere->radius = radius;
        sphere->center = {0, 0.9f, 0};
    }
    static float AttackDamageOf(const SceneObject& enemy) {
        const AiInfo* info = enemy.GetComponent<AiInfo>();
        return info && info->infoContainer ? info->infoContainer->attackDamage : 0.0f;
    }
    size_t PlaysOf(const std::vector<Ref<AudioClip>>& clips) {
        size_t n = 0;
        for (const std::string& played : PlayedSounds())
            for (const Ref<AudioClip>& clip : clips) n += clip && clip->name() == played ? 1 : 0;
        return n;
    }
};

// ---- melee enemies against a tower ---------------------------------------------------------

struct MeleeCase {
    const char* name;
    const char* kind;
    const char* tower;  // a real tower template, or none: a box of `towerWidth`
    float towerWidth;   // the towers' boxes are 1.2 to 1.8 wide
};

class MeleeAgainstTower : public EnemyFightPlay, public ::testing::WithParamInterface<MeleeCase> {};

// How far the enemy's body is from the tower's box, across the ground.
float GapToBox(const SceneObject& enemy, const SceneObject& tower) {
    const vec3 size = tower.GetComponent<BoxCollider>()->size;
    const vec3 d = glm::abs(enemy.transform().position() - tower.transform().position());
    const float gx = std::max(d.x - size.x / 2, 0.0f);
    const float gz = std::max(d.z - size.z / 2, 0.0f);
    return std::hypot(gx, gz) - enemy.GetComponent<CharacterController>()->radius;
}

TEST_P(MeleeAgainstTower, StandingAgainstItHitsOncePerSwingWithItsKindsDamage) {
    ClearTheField();
    // The tower stands between the enemy and the princess, so the enemy walks into it.
    const vec3 towerAt = princess().transform().position() + vec3(0, 0, 5);
    TowerInfo* tower = GetParam().tower ? PlaceRealTower(GetParam().tower, towerAt) : MakeTower(towerAt, GetParam().towerWidth);
    ASSERT_NE(tower, nullptr);
    SceneObject* enemy = Spawn(GetParam().kind, towerAt + vec3(0, 0, 3.5f), 180);
    ASSERT_NE(enemy, nullptr);
    auto* handler = enemy->GetComponent<KnightAnimationEventHandler>();
    ASSERT_NE(handler, nullptr);
    const float damage = AttackDamageOf(*enemy);
    ASSERT_GT(damage, 0.0f);
    GameManager::instance->GameStart();

    // Each swing: whether it began with the enemy against the box, and how many hits it dealt.
    struct Swing {
        bool against;
        int hits;
    };
    std::vector<Swing> swings;
    std::vector<float> hitSizes;
    float health = tower->health;
    bool open = false;
    int swingsAgainst = 0;
    for (int frame = 0; frame < 60 * 12 && swingsAgainst < 3; ++frame) {
        engine().Frame();
        if (tower->health != health) {
            hitSizes.push_back(health - tower->health);
            health = tower->health;
            if (!swings.empty()) ++swings.back().hits;
        }
        const bool nowOpen = handler->hitWindowOpen();
        if (nowOpen && !open) swings.push_back({GapToBox(*enemy, tower->object()) < 0.05f, 0});
        if (!nowOpen && open && swings.back().against) ++swingsAgainst;
        open = nowOpen;
    }
    ASSERT_EQ(swingsAgainst, 3) << "the enemy never stood at the tower swinging (" << swings.size() << " swings)";
    for (size_t i = 0; i < swings.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "swing " << i);
        if (swings[i].against) EXPECT_EQ(swings[i].hits, 1);
        else EXPECT_LE(swings[i].hits, 1);
    }
    for (float hit : hitSizes) EXPECT_FLOAT_EQ(hit, damage);
    EXPECT_TRUE(enemy->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(EveryKind, MeleeAgainstTower,
                         ::testing::Values(MeleeCase{"Defander", "enemies/defander.json", nullptr, 1.4f},
                                           MeleeCase{"Knight", "enemies/knight.json", nullptr, 1.8f},
                                           MeleeCase{"SwordMan", "enemies/swordman.json", nullptr, 1.6f},
                                           MeleeCase{"Cheff", "enemies/cheff.json", nullptr, 1.5f},
                                           MeleeCase{"PoliceMan", "enemies/policeman.json", nullptr, 1.7f},
                                           // The narrowest tower, and the low, thin wall.
                                           MeleeCase{"CheffAtFireball", "enemies/cheff.json", "towers/fireball_0.json", 0},
                                           MeleeCase{"KnightAtWall", "enemies/knight.json", "towers/wall_0.json", 0}),
                         [](const ::testing::TestParamInfo<MeleeCase>& info) { return std::string(info.param.name); });

// ---- a melee enemy against the princess ----------------------------------------------------

TEST_F(EnemyFightPlay, TheLevelsEnemyBeatsThePrincessToDeathAndTheLevelIsLostOnce) {
    SceneObject* enemy = spawner().spawnedAi.front().get();
    ClearTheField(enemy);
    const float damage = AttackDamageOf(*enemy);
    ASSERT_GT(damage, 0.0f);
    const int32_t attempts = store().GetInt("LevelAttemptRate", 1);
    GameManager::instance->GameStart();

    std::vector<float> hits;
    float health = princessInfo().Health;
    for (int frame = 0; frame < 60 * 60 && princessInfo().isAlive; ++frame) {
        engine().Frame();
        if (princessInfo().Health != health) {
            hits.push_back(health - princessInfo().Health);
            health = princessInfo().Health;
        }
    }
    ASSERT_FALSE(princessInfo().isAlive) << "she still stands after a minute, hit " << hits.size() << " times";
    ASSERT_GE(hits.size(), 2u);
    for (float hit : hits) EXPECT_FLOAT_EQ(hit, damage);
    EXPECT_LE(princessInfo().Health, 0.0f);
    EXPECT_FALSE(princess().activeSelf());
    EXPECT_TRUE(GameManager::instance->isGameOver);

    engine().RunSeconds(4);
    EXPECT_EQ(GameManager::instance->gamestate, GameManager::GameState::GameOver);
    EXPECT_EQ(store().GetInt("LevelAttemptRate", 0), attempts + 1) << "the game-over sequence ran more than once";
    const SoundsManager* sounds = ReferenceManager::instance->soundManager.get();
    ASSERT_NE(sounds, nullptr);
    EXPECT_EQ(PlaysOf(sounds->DeathPricess), 1u);
    // Her death stopped the enemy: it stands idle where it struck her.
    const vec3 where = enemy->transform().position();
    engine().RunSeconds(1);
    EXPECT_LT(glm::distance(enemy->transform().position(), where), 0.01f);
    EXPECT_TRUE(enemy->GetComponent<AiInfo>()->anim->IsInState("Idle"));
}

// ---- the giant -----------------------------------------------------------------------------

class GiantThrow : public EnemyFightPlay, public ::testing::WithParamInterface<float> {};

// The giant throws from its hand at the tower's base; from where it stands to throw (its reach
// meets a tower's attack area with its hand some 3.5 units from the tower, and it closes in
// between throws) the rock strikes the tower's box before it comes down on the ground.
TEST_P(GiantThrow, ARockFromTheHandStrikesTheTowerFromThisFar) {
    ClearTheField();
    SceneObject* giant = Spawn("enemies/rock_man.json", princess().transform().position() + vec3(0, 0, 9), 180);
    ASSERT_NE(giant, nullptr);
    auto* thrower = giant->GetComponent<RockManAttackDetection>();
    ASSERT_NE(thrower, nullptr);
    engine().RunSeconds(1.2);  // its first frame fills the pool and turns it to the princess
    ASSERT_EQ(thrower->pooledObjects.size(), static_cast<size_t>(thrower->amountToPool));
    SceneObject* hand = thrower->missileSpawnPosition.get();
    ASSERT_NE(hand, nullptr);
    vec3 ahead = giant->transform().forward();
    ahead.y = 0;
    vec3 from = hand->transform().position();
    from.y = 0;
    TowerInfo* tower = MakeTower(from + glm::normalize(ahead) * GetParam(), 1.4f);
    const float health = tower->health;
    engine().Frame();

    hand->transform().LookAt(tower->transform().position());
    thrower->ShootRock();
    for (int frame = 0; frame < 120 && tower->health == health; ++frame) engine().Frame();
    EXPECT_LT(tower->health, health) << "the rock fell short of the tower";
}

INSTANTIATE_TEST_SUITE_P(FromTheHand, GiantThrow, ::testing::Values(1.5f, 3.0f, 3.5f, 4.0f));

// Its reach is a second collider on the root of a walking character controller: it meets the
// tower's attack area from afar, and the controller beside it still walks.
TEST_F(EnemyFightPlay, TheGiantsRockHurtsTheTowerItStrikesAndThePrincessBehindIt) {
    ClearTheField();
    // The tower stands in front of the princess, toward the giant.
    const vec3 her = princess().transform().position();
    TowerInfo* tower = MakeTower(her + vec3(0, 0, 1.5f), 1.6f);
    const vec3 start = her + vec3(0, 0, 10);
    SceneObject* giant = Spawn("enemies/rock_man.json", start, 180);
    ASSERT_NE(giant, nullptr);
    auto* thrower = giant->GetComponent<RockManAttackDetection>();
    ASSERT_NE(thrower, nullptr);
    GameManager::instance->GameStart();

    const auto flatDistance = [](vec3 a, vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); };
    const float towerHealth = tower->health;
    const float herHealth = princessInfo().Health;
    float thrownFrom = -1.0f;
    for (int frame = 0; frame < 60 * 15 && tower->health == towerHealth; ++frame) {
        engine().Frame();
        for (const Ref<SceneObject>& rock : thrower->pooledObjects)
            if (thrownFrom < 0 && rock && rock->activeSelf())
                thrownFrom = flatDistance(giant->transform().position(), tower->transform().position());
    }
    ASSERT_GT(thrownFrom, 0.0f) << "the giant threw no rock";
    EXPECT_GT(thrownFrom, 3.0f) << "it walked up to the tower instead of throwing from afar";
    EXPECT_LT(thrownFrom, 4.5f);
    EXPECT_GT(flatDistance(giant->transform().position(), start), 3.0f) << "its own reach held it back";
    ASSERT_LT(tower->health, towerHealth) << "no rock struck the tower";
    const float damage = towerHealth - tower->health;
    EXPECT_FLOAT_EQ(herHealth - princessInfo().Health, damage) << "the princess beside the struck tower";
    EXPECT_TRUE(princessInfo().isAlive);
    EXPECT_NE(engine().FindObject("Rock Dust"), nullptr) << "the rock left no dust where it struck";
}

}  // namespace
}  // namespace mk::game
