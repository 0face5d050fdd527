// On the real content: a level's enemies stand on their spawn tiles until the fight starts,
// then walk toward the princess; the report lists them in spawn order.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/game_session.h"
#include "enemies/ai_info.h"
#include "enemies/ai_spawn_manager.h"
#include "flow/game_manager.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "support/game_fixture.h"

namespace mk::game {
namespace {

// Fixture that loads a chosen level and reaches its spawn manager and princess through the game's
// singletons. PlayLevel has to succeed first: spawner() and princess() dereference those
// singletons without a null check of their own.
class EnemiesWalkTest : public mk::testing::GameFixture {
protected:
    void PlayLevel(int32_t level) {
        StoreProgressAt(level);
        StartLevel();
        ASSERT_NE(ReferenceManager::instance->aiSpawnManager.get(), nullptr) << "the game scene has no spawn manager";
    }
    AiSpawnManager& spawner() { return *ReferenceManager::instance->aiSpawnManager.get(); }
    SceneObject& princess() { return *LevelManager::instance->CurrentLevel->princess.get(); }
};

TEST_F(EnemiesWalkTest, AfterTheFightStartsEveryEnemyWalksTowardThePrincess) {
    // The first level, one with the giant, and the last one, which has every kind.
    for (int32_t level : {1, 5, 10}) {
        SCOPED_TRACE(::testing::Message() << "level " << level);
        NewSession();
        PlayLevel(level);
        // An ASSERT inside PlayLevel only returns from PlayLevel, so the test has to stop here
        // itself before it touches the spawner.
        if (HasFatalFailure()) return;
        // The template position counts from zero: level 5 is played from position 4.
        ASSERT_EQ(LevelManager::instance->playedTemplatePosition, level - 1);
        // A reference to the manager's own list, not a copy, so the loops below read it as it is
        // then. Index i must name the same enemy here, in spawnPositions() and in the report.
        const auto& enemies = spawner().spawnedAi;
        ASSERT_FALSE(enemies.empty());
        EXPECT_EQ(static_cast<int32_t>(enemies.size()), LevelManager::instance->totalEnemies);

        // Before the fight they stay where they were spawned.
        engine().RunSeconds(1);
        for (size_t i = 0; i < enemies.size(); ++i)
            EXPECT_LT(glm::distance(enemies[i]->transform().position(), spawner().spawnPositions()[i]), 0.15f);

        GameManager::instance->GameStart();
        ASSERT_TRUE(GameManager::instance->isGameStart);
        engine().RunSeconds(5);

        // Read once after the walk and used for both distances, so a princess who moved cannot
        // pass for an enemy's progress.
        const vec3 target = princess().transform().position();
        for (size_t i = 0; i < enemies.size(); ++i) {
            SceneObject* e = enemies[i].get();
            ASSERT_NE(e, nullptr);
            SCOPED_TRACE(e->name());
            const float before = glm::distance(spawner().spawnPositions()[i], target);
            const float now = glm::distance(e->transform().position(), target);
            // Each enemy must have come more than one unit closer: one spawned 12 away has to be
            // nearer than 11.
            EXPECT_LT(now, before - 1.0f);
            EXPECT_NEAR(e->transform().position().y, 0.0f, 0.1f) << "walks on the ground";
        }

        // No frame runs between the report and the checks below, so its positions can be compared
        // with the live ones almost exactly.
        const auto report = app::ReportJson(engine(), 0);
        ASSERT_EQ(report["enemies"].size(), enemies.size());
        for (size_t i = 0; i < enemies.size(); ++i) {
            const auto& entry = report["enemies"][i];
            EXPECT_EQ(entry["kind"], enemies[i]->name());
            EXPECT_EQ(entry["alive"], true);
            EXPECT_FLOAT_EQ(entry["position"][2].get<float>(), enemies[i]->transform().position().z);
            EXPECT_FLOAT_EQ(entry["spawnPosition"][0].get<float>(), spawner().spawnPositions()[i].x);
        }
        EXPECT_EQ(report["princess"]["alive"], true);
        EXPECT_FLOAT_EQ(report["princess"]["health"].get<float>(),
                        princess().GetComponent<AiInfo>()->Health);
    }
}

}  // namespace
}  // namespace mk::game
