// The two level outcomes on the real game scene: payout, camera, timeline, stored attempts,
// dialogs and sounds.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "flow/game_currency_handler.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/game_over_manager.h"
#include "flow/level_complete_manager.h"
#include "platform/audio.h"
#include "presentation/ui_manager.h"
#include "support/game_fixture.h"

namespace mk::game {
namespace {

using testing::GameFixture;

// Plays fights to a win or a loss on the real scene and checks the effects frame by frame, at 60
// frames a second. StartFight brings the game into the fight; each test then triggers an outcome
// manager directly and advances the engine by hand.
class OutcomeTest : public GameFixture {
protected:
    void StartFight(int32_t earnings) {
        StartLevel();
        game().GameStart();
        engine().RunFrames(40);  // the camera is at the fight position
        game().totalLevelCurrency = earnings;
        // Drops the sounds of the level start, so PlayedSounds later holds only those of the
        // outcome.
        engine().module<AudioModule>()->recorder()->ClearPlays();
    }
    GameManager& game() { return *GameManager::instance.get(); }
    UIManager& hud() { return *UIManager::instance.get(); }
};

// credited is what the wallet gains from earnings: all of it on a win, half without the remainder
// on a loss, so 25 gives 12 and 7 gives 3.
struct TimelineCase {
    const char* name;
    bool win;
    int32_t earnings;
    int32_t credited;
    // Both outcomes are triggered with 2.0 seconds. A win changes state after 120 frames, exactly
    // that delay; a game over takes 180, one second more.
    int framesToState;  // frames after the trigger until the state changes
    GameManager::GameState state;
    int32_t attemptsAfter;  // stored attempt counter, which starts at 3 here
    const char* sound;
};

TEST_F(OutcomeTest, EachOutcomeFollowsItsTimelineToTheFrame) {
    const TimelineCase cases[] = {
        {"level complete", true, 25, 25, 120, GameManager::GameState::LevelComplete, 1, "win"},
        {"level complete, odd earnings", true, 7, 7, 120, GameManager::GameState::LevelComplete, 1, "win"},
        {"game over pays half, rounded down", false, 25, 12, 180, GameManager::GameState::GameOver, 4, "level_fail"},
        {"game over with odd earnings", false, 7, 3, 180, GameManager::GameState::GameOver, 4, "level_fail"},
        {"game over with no earnings", false, 0, 0, 180, GameManager::GameState::GameOver, 4, "level_fail"},
    };
    for (const TimelineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Non-zero on purpose: a win must clear it to 0 and a loss must leave the 2 alone.
        GameManager::AttemptToRetry = 2;
        NewSession();
        StoreProgressAt(3);
        store().SetInt("Coins", 100);
        store().SetInt("LevelAttemptRate", 3);
        StartFight(c.earnings);
        const int32_t before = store().GetInt("Coins");
        EXPECT_EQ(before, 115);  // the scene's 15-coin credit

        if (c.win)
            game().levelCompleteManager->LevelComplete(2.0f);
        else
            game().gameOverManager->GameOver(2.0f);
        // At once: the fight stops and the earnings are paid.
        EXPECT_TRUE(game().isGameOver);
        EXPECT_EQ(store().GetInt("Coins"), before + c.credited);
        EXPECT_EQ(GameCurrencyHandler::instance->Coins, before + c.credited);

        // Stops one frame short, so that the single Frame() below pins the change to an exact
        // frame: 119 and then 120 for a win.
        engine().RunFrames(c.framesToState - 1);
        EXPECT_EQ(game().gamestate, GameManager::GameState::GamePlay);
        EXPECT_FALSE(Shown(hud().LevelCompleteDialogue) || Shown(hud().GameOverDialogue));
        EXPECT_TRUE(PlayedSounds().empty());
        EXPECT_EQ(GameManager::AttemptToRetry, 2);
        engine().Frame();
        EXPECT_EQ(game().gamestate, c.state);
        EXPECT_EQ(store().GetInt("LevelAttemptRate"), c.attemptsAfter);
        EXPECT_EQ(GameManager::AttemptToRetry, c.win ? 0 : 2);
        EXPECT_EQ(Shown(hud().LevelCompleteDialogue), c.win);
        EXPECT_EQ(Shown(hud().GameOverDialogue), !c.win);
        EXPECT_TRUE(Shown(hud().TowerPurchaseDialog));
        EXPECT_FALSE(Shown(hud().MainMenuDialogue) || Shown(hud().GamePlayDialogue));
        EXPECT_EQ(PlayedSounds(), std::vector<std::string>{c.sound});
        // Back where the level began.
        EXPECT_NEAR(glm::distance(game().mainCamera->transform().position(), game().cameraInitialPosition), 0.0f, 1e-4f);
        // The coin animation has refreshed the counter by now (1.16 s after the trigger).
        EXPECT_EQ(hud().CoinText->text, std::to_string(before + c.credited));
    }
}

TEST_F(OutcomeTest, AGameOverAtTheTopOfTheAttemptCounterKeepsItThere) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // One step below the maximum may still count up; at the maximum another increment would
    // overflow, so the value has to stay.
    for (const int32_t stored : {kMax - 1, kMax}) {
        SCOPED_TRACE(stored);
        NewSession();
        store().SetInt("LevelAttemptRate", stored);
        StartFight(0);
        game().gameOverManager->GameOver(0.0f);
        // With a delay of 0 only the extra second remains, about 60 frames, so 70 is past the
        // change.
        engine().RunFrames(70);
        EXPECT_EQ(game().gamestate, GameManager::GameState::GameOver);
        EXPECT_EQ(store().GetInt("LevelAttemptRate"), kMax);
        EXPECT_TRUE(Shown(hud().GameOverDialogue));
    }
}

TEST_F(OutcomeTest, TheCoinCounterShowsThePayoutOnlyAfterTheCoinsArrive) {
    StartFight(25);
    const std::string shown = hud().CoinText->text;
    game().gameOverManager->GameOver(2.0f);
    engine().RunFrames(69);  // 1.15 s
    EXPECT_EQ(hud().CoinText->text, shown);
    engine().Frame();  // 1.166 s: after the last coin's flight
    // 15 is the scene's credit on a fresh store and 12 is half of 25.
    EXPECT_EQ(hud().CoinText->text, std::to_string(15 + 12));
}

TEST_F(OutcomeTest, NextButtonIsHiddenAfterLevelOneOnly) {
    for (int32_t level : {1, 2}) {
        SCOPED_TRACE(level);
        NewSession();
        store().SetInt("GameVersion1", 1);
        store().SetInt("Level", level);
        StartFight(0);
        game().levelCompleteManager->LevelComplete(2.0f);
        // Ten frames past the 120 that a win with this delay takes.
        engine().RunFrames(130);
        EXPECT_EQ(hud().NextButton->activeSelf(), level != 1);
    }
}

TEST_F(OutcomeTest, AnOutcomeThatFindsTheOtherOneAlreadyDecidedOnlyPays) {
    // Game over after the level was won: paid again, state and counter untouched.
    StartFight(10);
    game().levelCompleteManager->LevelComplete(2.0f);
    engine().RunFrames(130);
    ASSERT_EQ(game().gamestate, GameManager::GameState::LevelComplete);
    const int32_t coins = store().GetInt("Coins");
    game().gameOverManager->GameOver(2.0f);
    // Half of the 10 earned, on top of the full amount already paid for the win.
    EXPECT_EQ(store().GetInt("Coins"), coins + 5);
    engine().RunFrames(240);
    EXPECT_EQ(game().gamestate, GameManager::GameState::LevelComplete);
    // A loss would have raised the counter; it still holds the 1 written by the win.
    EXPECT_EQ(store().GetInt("LevelAttemptRate"), 1);

    // Level complete before the fight: paid and the retry counter cleared, nothing shown.
    GameManager::AttemptToRetry = 4;
    NewSession();
    ASSERT_TRUE(session->StartGameScene());
    engine().Frame();
    game().totalLevelCurrency = 9;
    game().levelCompleteManager->LevelComplete(2.0f);
    EXPECT_EQ(store().GetInt("Coins"), 15 + 9);
    engine().RunFrames(200);
    EXPECT_EQ(game().gamestate, GameManager::GameState::MainMenu);
    EXPECT_EQ(GameManager::AttemptToRetry, 0);
    EXPECT_FALSE(Shown(hud().LevelCompleteDialogue));
}

// The state change and the attempt count, 1 to 2, come before the dialog event and survive its
// exception, while the sound comes after it and is lost.
TEST_F(OutcomeTest, AFailingDialogSubscriberIsLoggedAndSkipsTheSound) {
    StartFight(0);
    game().gameOverManager->gameOverFuncEvent.Add([] { throw std::runtime_error("dialog exploded"); });
    game().gameOverManager->GameOver(2.0f);
    engine().RunFrames(181);
    EXPECT_EQ(game().gamestate, GameManager::GameState::GameOver);
    EXPECT_EQ(store().GetInt("LevelAttemptRate"), 2);
    EXPECT_TRUE(engine().log().Contains("dialog exploded", LogLevel::Error));
    EXPECT_TRUE(PlayedSounds().empty());
}

TEST_F(OutcomeTest, ARetryBeforeTheDelayEndsDropsTheRestOfTheSequence) {
    StartFight(0);
    game().gameOverManager->GameOver(2.0f);
    engine().RunFrames(30);
    game().RetryBtn();
    engine().Frame();
    // Well beyond the 180 frames the game over would have needed, so a leftover sequence would
    // have shown itself by now.
    engine().RunFrames(240);
    EXPECT_EQ(game().gamestate, GameManager::GameState::MainMenu);
    // The second argument is the value returned when nothing is stored, so an unwritten counter
    // passes as 1.
    EXPECT_EQ(store().GetInt("LevelAttemptRate", 1), 1);
    EXPECT_TRUE(PlayedSounds().empty());
}

}  // namespace
}  // namespace mk::game
