// Both outcomes of a real level, forced from outside: the level is won by taking every
// spawned enemy out the way a death does (health to 0, deactivated, one kill counted, level
// status checked), and lost by calling the game-over sequence as the princess does.
#include <gtest/gtest.h>

#include "enemies/ai_info.h"
#include "enemies/ai_spawn_manager.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/game_over_manager.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "platform/audio.h"
#include "presentation/ui_manager.h"
#include "support/game_fixture.h"

namespace mk::game {
namespace {

using testing::GameFixture;

// Starts a stored level, lets it run for 60 frames and then forces its end, checking what is paid
// at once and what changes after a delay. Enemies() and Screens() turn live game state into plain
// vectors that the tests can compare, while TakeOut() feeds the level manager one kill at a time
// until the level is decided. The frame counts rest on 60 frames to a second of game time, so 120
// frames are two seconds.
class RealOutcomes : public GameFixture {
protected:
    void Fight(int32_t level) {
        StoreProgressAt(level);
        StartLevel();
        GameManager::instance->GameStart();
        engine().RunFrames(60);
    }
    std::vector<SceneObject*> Enemies() {
        std::vector<SceneObject*> out;
        // Empty entries are skipped. The result is a separate list of borrowed pointers, so the
        // tests do not walk spawnedAi itself while TakeOut() runs game code.
        for (const auto& e : ReferenceManager::instance->aiSpawnManager->spawnedAi)
            if (e) out.push_back(e.get());
        return out;
    }
    void TakeOut(SceneObject& enemy) {
        AiInfo* info = enemy.GetComponent<AiInfo>();
        info->Health = 0.0f;
        info->isAlive = false;
        enemy.SetActive(false);
        // The kill is counted before the status check, because the check has to see the last enemy
        // in the count to end the level.
        LevelManager::instance->killedEnemies += 1;
        LevelManager::instance->CheckLevelStatus();
    }
    GameManager& game() { return *GameManager::instance.get(); }
    std::vector<std::string> Screens() {
        std::vector<std::string> out;
        UIManager& hud = *UIManager::instance.get();
        // The order of this list is the order of the result, so the expected vectors in the tests
        // must follow it.
        for (const auto* s : {&hud.MainMenuDialogue, &hud.GamePlayDialogue, &hud.LevelCompleteDialogue,
                              &hud.GameOverDialogue, &hud.TowerPurchaseDialog})
            if ((*s)->activeInHierarchy()) out.push_back((*s)->name());
        return out;
    }
};

TEST_F(RealOutcomes, KillingEveryEnemyWinsTheLevelTwoSecondsLater) {
    Fight(3);
    const std::vector<SceneObject*> enemies = Enemies();
    ASSERT_GE(enemies.size(), 2u);
    // All enemies must be out already: with more still to spawn, taking out this list would not
    // finish the level.
    ASSERT_EQ(static_cast<int32_t>(enemies.size()), LevelManager::instance->totalEnemies);
    game().totalLevelCurrency = 50;
    const int32_t coins = store().GetInt("Coins");

    for (size_t i = 0; i + 1 < enemies.size(); ++i) TakeOut(*enemies[i]);
    EXPECT_FALSE(game().isGameOver);  // one is still standing
    TakeOut(*enemies.back());
    EXPECT_TRUE(game().isGameOver);
    // The 50 is paid as soon as the level is decided, well before the screen changes.
    EXPECT_EQ(store().GetInt("Coins"), coins + 50);

    engine().RunFrames(119);
    EXPECT_EQ(game().gamestate, GameManager::GameState::GamePlay);
    EXPECT_EQ(Screens(), std::vector<std::string>{"GamePlayDialogue"});
    engine().Frame();
    EXPECT_EQ(game().gamestate, GameManager::GameState::LevelComplete);
    EXPECT_EQ(Screens(), (std::vector<std::string>{"LevelCompleteDialogue", "TowerPurchaseDialog"}));
    EXPECT_EQ(PlayedSounds(), std::vector<std::string>{"win"});
    EXPECT_EQ(store().GetInt("LevelAttemptRate"), 1);
    EXPECT_EQ(UIManager::instance->CoinText->text, std::to_string(coins + 50));
    EXPECT_TRUE(UIManager::instance->NextButton->activeSelf());
}

TEST_F(RealOutcomes, ThePrincessFallingLosesTheLevelAndARetryCountsTheAttempt) {
    Fight(1);
    game().totalLevelCurrency = 25;
    const int32_t coins = store().GetInt("Coins");
    game().gameOverManager->GameOver(2.0f);
    // A lost level pays half in whole numbers: 25 / 2 gives 12.
    EXPECT_EQ(store().GetInt("Coins"), coins + 12);
    // The last enemy dying after the princess fell does not start the other outcome.
    for (SceneObject* e : Enemies()) TakeOut(*e);
    engine().RunFrames(179);
    EXPECT_EQ(game().gamestate, GameManager::GameState::GamePlay);
    engine().Frame();
    EXPECT_EQ(game().gamestate, GameManager::GameState::GameOver);
    EXPECT_EQ(Screens(), (std::vector<std::string>{"GameOverDialogue", "TowerPurchaseDialog"}));
    EXPECT_EQ(PlayedSounds(), std::vector<std::string>{"level_fail"});
    EXPECT_EQ(store().GetInt("LevelAttemptRate"), 2);
    // Still 12 after the delay, so the late kills paid nothing on top.
    EXPECT_EQ(store().GetInt("Coins"), coins + 12);

    game().RetryBtn();
    engine().RunFrames(2);
    EXPECT_EQ(GameManager::AttemptToRetry, 1);
    EXPECT_EQ(game().gamestate, GameManager::GameState::MainMenu);
    EXPECT_EQ(Screens(), std::vector<std::string>{"MainMenuDialogue"});
    EXPECT_EQ(store().GetInt("Coins"), coins + 12 + 15);
}

}  // namespace
}  // namespace mk::game
