// The real towers fighting on the real first level: a level-0 tower of each shooting kind,
// put on a tile once the fight has begun, hurts a real enemy that walks past it, and once the
// enemy is gone every missile it fired comes back to its pool.
#include <gtest/gtest.h>

#include <string>

#include "board/tile_info.h"
#include "board/tower_info.h"
#include "combat/shooting_base.h"
#include "enemies/ai_detection.h"
#include "enemies/ai_info.h"
#include "enemies/ai_spawn_manager.h"
#include "flow/game_manager.h"
#include "flow/level_info.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "platform/content.h"
#include "platform/math.h"
#include "support/game_fixture.h"

namespace mk::game {
namespace {

constexpr int kFramesToFirstHurt = 12 * 60;  // the walk into range and a few shots, with room to spare
constexpr int kFramesForMissilesBack = 150;  // a missile that hits nothing gives up after 2 s

class TowerFight : public mk::testing::GameFixture, public ::testing::WithParamInterface<const char*> {
protected:
    // Level 1 with its fight started and its own enemies sent away, so the enemy a test puts
    // down is the only target.
    void StartFight() {
        StartLevel();
        ASSERT_NE(GameManager::instance.get(), nullptr);
        GameManager::instance->GameStart();
        ASSERT_TRUE(GameManager::instance->isGameStart);
        AiSpawnManager* spawner = ReferenceManager::instance->aiSpawnManager.get();
        ASSERT_NE(spawner, nullptr);
        for (const Ref<SceneObject>& enemy : spawner->spawnedAi)
            if (enemy) enemy->SetActive(false);
    }
    SceneObject* Place(const std::string& templatePath, const vec3& at, const quat& facing) {
        SceneObject* original = engine().content()->Template(templatePath);
        EXPECT_NE(original, nullptr) << templatePath;
        if (!original) return nullptr;
        SceneObject* clone = engine().Clone(*original, at, facing);
        clone->SetActive(true);
        return clone;
    }
};

TEST_P(TowerFight, ALevel0TowerPlacedInTheFightHurtsAnEnemyWalkingPastIt) {
    StartFight();
    if (HasFatalFailure()) return;
    SceneObject* tile = engine().FindObject("Tile B3");
    ASSERT_NE(tile, nullptr);
    SceneObject* tower = Place(std::string("towers/") + GetParam() + "_0.json", tile->transform().position(), quat(1, 0, 0, 0));
    ASSERT_NE(tower, nullptr);
    TowerInfo* record = tower->GetComponent<TowerInfo>();
    ASSERT_NE(record, nullptr);
    record->StandOn(tile->GetComponent<TileInfo>());

    // Straight down the middle of the board toward the princess: two tiles to the tower's side.
    const SceneObject* princess = LevelManager::instance->CurrentLevel->princess.get();
    ASSERT_NE(princess, nullptr);
    const vec3 start(0.0f, 0.1f, 9.0f);
    const vec3 goal = princess->transform().position();
    SceneObject* enemy = Place("enemies/defander.json", start, LookRotation(vec3(goal.x, start.y, goal.z) - start));
    ASSERT_NE(enemy, nullptr);
    AiInfo* info = enemy->GetComponent<AiInfo>();
    ASSERT_NE(info, nullptr);
    const float fullHealth = info->Health;

    bool inContact = false;
    int frames = 0;
    while (frames < kFramesToFirstHurt && info->Health >= fullHealth) {
        engine().Frame();
        ++frames;
        for (const Ref<SceneObject>& e : record->enemiesInContact) inContact = inContact || e.get() == enemy;
    }
    // The tower's volumes have no body of their own: they meet the enemy's character controller.
    EXPECT_TRUE(inContact) << "the tower's detection area never met the walking enemy";
    EXPECT_LT(info->Health, fullHealth) << "not hurt within " << kFramesToFirstHurt << " frames";
    EXPECT_TRUE(record->isAlive) << "the enemy destroyed the tower first";

    // The enemy dies (finished off here if the tower has not done it yet); whatever the tower
    // had in the air lands or gives up.
    const ShootingBaseClass* shooter = tower->GetComponentInChildren<ShootingBaseClass>(true);
    ASSERT_NE(shooter, nullptr);
    ASSERT_FALSE(shooter->pooledObjects.empty());
    if (info->isAlive) enemy->GetComponent<AiDetection>()->GetDamage(info->Health);
    EXPECT_FALSE(enemy->activeSelf());
    for (int i = 0; i < kFramesForMissilesBack; ++i) engine().Frame();
    for (const Ref<SceneObject>& missile : shooter->pooledObjects) {
        ASSERT_NE(missile.get(), nullptr);
        EXPECT_FALSE(missile->activeInHierarchy()) << missile->name() << " never came back to the pool";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryShootingKind, TowerFight,
                         ::testing::Values("archers", "cannon", "fireball", "mage", "windfan", "knight_unit",
                                           "archer_unit", "gunman_unit"));

}  // namespace
}  // namespace mk::game
