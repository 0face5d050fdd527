// The shop on the real game scene and levels: a fresh player's first shop, a purchase tapped on
// the real shop button after level 1, and what the next level shows for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flow/game_manager.h"
#include "flow/level_info.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "presentation/ui_manager.h"
#include "shop/button_handler.h"
#include "shop/tower_purchase_button.h"
#include "shop/tower_purchase_manager.h"
#include "support/game_fixture.h"

namespace mk::game {
namespace {

using testing::GameFixture;

// Checks the shop in the game's own scene by reading the catalogue entries, the store and the
// on-screen buttons side by side and expecting them to agree. Both tests start a level before
// using the accessors, which dereference the managers' static instances. The accessors look the
// managers up at each call, so after a level change they reach the current ones. Prices, counts
// and increments are read from the running game, so the checks follow its data instead of fixed
// numbers.
class RealShop : public GameFixture {
protected:
    TowerPurchaseManager& shop() { return *ReferenceManager::instance->towerPurchaseManager.get(); }
    UIManager& hud() { return *UIManager::instance.get(); }
    std::vector<TowerPurchaseButton*> Buttons() { return shop().ShopButtons(); }
    // Taps the centre of the object's screen rectangle, then runs three frames so the input is
    // processed before the caller checks the result.
    void Tap(SceneObject& o) {
        engine().module<InputModule>()->scripted()->Tap(ScreenRectOf(o).center());
        engine().RunFrames(3);
    }
    // Whether the kind's hand button is switched on (the hand itself hides with the outcome).
    bool HandOn(TowerType kind) {
        // The first entry of the kind decides. An entry without a hand button counts as off, and a
        // kind missing from the catalogue also fails the test.
        for (const PurchaseableTowers& e : shop().AllTowerTypes)
            if (e.towerType == kind) return e.towerButton && e.towerButton->activeSelf();
        ADD_FAILURE() << "no catalogue entry for " << TowerTypeName(kind);
        return false;
    }
};

TEST_F(RealShop, AFreshPlayersFirstShopAndHand) {
    StartLevel();
    engine().Frame();
    ASSERT_NE(ReferenceManager::instance->towerPurchaseManager.get(), nullptr);
    int32_t free = 0;
    for (const PurchaseableTowers& e : shop().AllTowerTypes) {
        const std::string kind = TowerTypeName(e.towerType);
        SCOPED_TRACE(kind);
        EXPECT_EQ(Shown(e.towerButton), !e.isLock);
        EXPECT_EQ(store().GetString(kind + "Lock") == "Unlocked", !e.isLock);
        if (e.isLock) continue;
        ++free;
        EXPECT_EQ(store().GetInt(kind), 1) << "one tower of a free kind";
        EXPECT_EQ(e.towerButton->GetComponent<ButtonHandler>()->noOfTowers, 1);
    }
    // Without a free kind, the ownership checks in the loop would have been skipped for each
    // entry.
    EXPECT_GE(free, 1);
    EXPECT_EQ(store().GetInt("TotalTowersUnlocked"), free);

    // The first level's shop lists its towers; each button shows and offers its catalogue entry.
    const LevelInfo& level = *LevelManager::instance->CurrentLevel.get();
    // The comparison by position below holds only for a shop built from the level's index list.
    ASSERT_FALSE(level.isRandomShop);
    const auto buttons = Buttons();
    ASSERT_EQ(buttons.size(), level.purchaseableTowerIndexes.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
        // The list maps button position to catalogue index: with {3, 0}, button 0 must match entry
        // 3. An index outside the catalogue makes at() throw.
        const PurchaseableTowers& entry = shop().AllTowerTypes.at(static_cast<size_t>(level.purchaseableTowerIndexes[i]));
        EXPECT_EQ(buttons[i]->towerType, entry.towerType);
        EXPECT_EQ(buttons[i]->priceText->text, std::to_string(entry.price));
        EXPECT_EQ(buttons[i]->towerImage->sprite, entry.towerImage);
        EXPECT_FALSE(Shown(&buttons[i]->object())) << "the shop opens with the outcome";
    }
}

TEST_F(RealShop, BuyingAfterLevelOneBringsBackTheNextButtonAndRaisesThePrice) {
    StartLevel();
    ASSERT_NE(ReferenceManager::instance->towerPurchaseManager.get(), nullptr);
    // Brings up the outcome screen without playing the level; the shop buttons are hidden until
    // then and could not be tapped.
    hud().SetLevelCompleteUI();
    engine().Frame();
    EXPECT_FALSE(Shown(hud().NextButton)) << "level 1's next button waits for a purchase";
    ASSERT_FALSE(Buttons().empty());
    TowerPurchaseButton& button = *Buttons().front();
    ASSERT_TRUE(Shown(&button.object()));
    // Copied before buying, because the purchase changes the stored price and count that later
    // checks compare against.
    const TowerType kind = button.towerType;
    const std::string name = TowerTypeName(kind);
    const int32_t price = button.price;
    const int32_t owned = store().GetInt(name);

    store().SetInt("Coins", price - 1);
    Tap(button.object());
    EXPECT_TRUE(Shown(hud().NotEnoughCoins));
    EXPECT_TRUE(Shown(&button.object()));
    EXPECT_FALSE(Shown(hud().NextButton));
    EXPECT_EQ(store().GetInt("Coins"), price - 1);
    hud().NotEnoughCoinsPrompt(false);

    // Five coins over the price tell charging apart from emptying the purse: at a price of 50, 55
    // must become 5, not 0.
    store().SetInt("Coins", price + 5);
    Tap(button.object());
    EXPECT_FALSE(Shown(&button.object()));
    EXPECT_TRUE(Shown(hud().NextButton));
    EXPECT_EQ(store().GetInt("Coins"), 5);
    EXPECT_EQ(hud().CoinText->text, "5");
    EXPECT_EQ(store().GetInt(name + "Price"), price + shop().coinForPurchaseIncrement);
    EXPECT_EQ(store().GetInt(name), owned + 1);
    EXPECT_TRUE(HandOn(kind));
    const auto played = PlayedSounds();
    EXPECT_NE(std::find(played.begin(), played.end(), "buy_tower"), played.end());

    // The next level reads the raised price and the count from the store.
    Tap(*hud().NextButton);
    engine().Frame();
    EXPECT_EQ(store().GetInt("Level"), 2);
    engine().Frame();
    // Fetches the shop again, since the button reference above belongs to the previous level's
    // shop.
    for (const PurchaseableTowers& e : shop().AllTowerTypes)
        if (e.towerType == kind) {
            EXPECT_EQ(e.price, price + shop().coinForPurchaseIncrement);
            // A further tower of a kind already in the hand shows there only from the next level,
            // so the count is checked here.
            EXPECT_EQ(e.towerButton->GetComponent<ButtonHandler>()->noOfTowers, owned + 1);
        }
    // The next shop need not offer this kind; only buttons that do are checked.
    for (TowerPurchaseButton* b : Buttons())
        if (b->towerType == kind) {
            EXPECT_EQ(b->priceText->text, std::to_string(price + shop().coinForPurchaseIncrement));
        }
}

}  // namespace
}  // namespace mk::game
