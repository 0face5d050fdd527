// The coin wallet on the real game scene.
#include <gtest/gtest.h>

#include "flow/game_currency_handler.h"
#include "flow/game_manager.h"
#include "presentation/ui_manager.h"
#include "support/game_fixture.h"

namespace mk::game {
namespace {

using testing::GameFixture;

class WalletTest : public GameFixture {
protected:
    // Looked up on each call, so after a scene reload the tests read whichever handler is current.
    GameCurrencyHandler& wallet() { return *GameCurrencyHandler::instance.get(); }
    std::string label() { return UIManager::instance->CoinText->text; }
};

// Three loads, by start, retry and next, each add 15: 15, 30, 45.
TEST_F(WalletTest, EveryLoadOfTheSceneCreditsFifteenAndTheCounterShowsIt) {
    StartLevel();
    EXPECT_EQ(store().GetInt("Coins"), 15);
    EXPECT_EQ(label(), "15");
    GameManager::instance->RetryBtn();
    engine().RunFrames(2);
    GameManager::instance->NextBtn();
    engine().RunFrames(2);
    EXPECT_EQ(store().GetInt("Coins"), 45);
    EXPECT_EQ(wallet().Coins, 45);
    EXPECT_EQ(label(), "45");
}

TEST_F(WalletTest, CreditsClampAtZeroAndLeaveTheLabelAlone) {
    store().SetInt("GameVersion1", 1);
    store().SetInt("Coins", 25);
    // The 25 stored beforehand plus the load's 15.
    StartLevel();  // 40 now
    ASSERT_EQ(label(), "40");
    // 40 - 100 would be -60; both the field and the store stop at 0.
    wallet().AddToCoins(-100);
    EXPECT_EQ(wallet().Coins, 0);
    EXPECT_EQ(store().GetInt("Coins"), 0);
    // The label keeps the old total until UpdateUI is called.
    EXPECT_EQ(label(), "40");
    wallet().UpdateUI();
    EXPECT_EQ(label(), "0");
}

TEST_F(WalletTest, ACreditAddsToWhatIsStoredSoAPurchaseIsNotUndone) {
    StartLevel();  // 15
    store().SetInt("Coins", 5);  // the shop spent 10 meanwhile
    // 5 + 20 = 25; adding to the earlier total of 15 would give 35 and bring back the spent coins.
    wallet().AddToCoins(20);
    EXPECT_EQ(store().GetInt("Coins"), 25);
    EXPECT_EQ(wallet().Coins, 25);
}

}  // namespace
}  // namespace mk::game
