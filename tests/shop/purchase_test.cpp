// Purchases in the shop, tapped as a player taps: what is charged and stored, what each shop
// button shows afterwards, which buttons hide, the prompt, the next button and the sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shop/shop_scene.h"

namespace mk::game {
namespace {

using testing::ShopScene;
using T = TowerType;

class Purchase : public ShopScene {
protected:
    // Cannon is free from the first run at 30; Mage (50) and Wall (40) are locked.
    void StartShop(std::vector<int32_t> offer, int32_t coins) {
        Catalogue({{T::Cannon, 30, true}, {T::Mage, 50}, {T::Wall, 40}});
        LevelShop(std::move(offer));
        Start();
        OpenShop();
        Coins(coins);
    }
};

struct OneBuy {
    const char* name;
    int32_t offer;  // catalogue index of the single button
    int32_t coins;
    bool bought;
    int32_t coinsAfter;
    int32_t priceAfter;  // the kind's stored price
    int32_t owned;       // the kind's stored count (the free kind's hand gave it one)
    int32_t unlockedKinds;
};

TEST_F(Purchase, OnePurchase) {
    const OneBuy cases[] = {
        {"a locked kind at its start price", 1, 100, true, 50, 70, 1, 2},
        {"coins equal to the price are enough", 1, 50, true, 0, 70, 1, 2},
        {"one coin short", 1, 49, false, 49, -1, 0, 1},
        {"an unlocked kind raises its stored price and count", 0, 100, true, 70, 50, 2, 1},
    };
    for (const OneBuy& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        StartShop({c.offer}, c.coins);
        const std::string kind = TowerTypeName(shop->AllTowerTypes[static_cast<size_t>(c.offer)].towerType);
        const auto before = store().Entries();
        TowerPurchaseButton& button = Button(0);
        Tap(button);

        EXPECT_EQ(button.checkingPrice, c.coins) << "the coins read at the press";
        EXPECT_EQ(Coins(), c.coinsAfter);
        EXPECT_EQ(Visible(button), !c.bought);
        EXPECT_EQ(Shown(prompt), !c.bought);
        EXPECT_EQ(Logged("No Coins"), c.bought ? 0 : 1);
        EXPECT_EQ(Logged("Purchase Button Disabled"), c.bought ? 1 : 0);
        EXPECT_EQ(Played(), c.bought ? std::vector<std::string>{"buy_tower"} : std::vector<std::string>{});
        EXPECT_EQ(store().GetInt("TotalTowersUnlocked"), c.unlockedKinds);
        if (!c.bought) {
            EXPECT_EQ(store().Entries().size(), before.size()) << "a refused purchase stores nothing";
            for (size_t i = 0; i < before.size() && i < store().Entries().size(); ++i) {
                EXPECT_EQ(store().Entries()[i].key, before[i].key);
                EXPECT_TRUE(store().Entries()[i].value == before[i].value) << before[i].key;
            }
            EXPECT_EQ(Price(button), std::to_string(button.price));
            continue;
        }
        EXPECT_EQ(store().GetInt(kind + "Price"), c.priceAfter);
        EXPECT_EQ(store().GetInt(kind), c.owned);
        EXPECT_EQ(store().GetString(kind + "Lock"), "Unlocked");
        EXPECT_EQ(Logged(kind + "'s no. of Towers are: " + std::to_string(c.owned)), 1);
        EXPECT_EQ(coinLabel->text, std::to_string(c.coinsAfter));
        const PurchaseableTowers& entry = shop->AllTowerTypes[static_cast<size_t>(c.offer)];
        EXPECT_FALSE(entry.isLock);
        EXPECT_TRUE(Shown(entry.towerButton.get())) << "the kind's hand button shows";
        EXPECT_EQ(entry.price, c.priceAfter);
    }
}

// The hand follows the shop: the free kind is in it with one tower from the first run, and a
// kind bought for the first time joins it with the one tower bought.
TEST_F(Purchase, BoughtKindJoinsTheHandWithItsCount) {
    StartShop({1, 0}, 100);
    engine->Frame();
    EXPECT_EQ(store().GetString("CannonLock"), "Unlocked") << "the free kind was unlocked before its hand counted it";
    EXPECT_EQ(HandButton(0).noOfTowersText->text, "1");
    EXPECT_FALSE(Shown(&HandButton(1).object()));
    Tap(Button(0));
    EXPECT_TRUE(Shown(&HandButton(1).object()));
    EXPECT_EQ(HandButton(1).noOfTowersText->text, "1");
    Tap(Button(1));  // a second Cannon shows in the hand from the next level on
    EXPECT_EQ(store().GetInt("Cannon"), 2);
    engine->Frame();
    EXPECT_EQ(HandButton(0).noOfTowersText->text, "1");
}

// Two buttons of a locked kind: the first purchase unlocks it and raises its price, and the
// second button shows the raised price, charges it, and stays when it cannot be paid.
TEST_F(Purchase, ASecondButtonOfAJustUnlockedKindShowsAndChargesTheNewPrice) {
    struct Case {
        int32_t coins;  // before the first tap
        bool secondBought;
        int32_t coinsAfter;
        int32_t priceAfter;
    };
    // 50 + 70 = 120 buys both; 110 leaves 60, enough for the old price 50 but not for 70.
    for (const Case c : {Case{120, true, 0, 90}, Case{110, false, 60, 70}}) {
        SCOPED_TRACE(c.coins);
        SetUp();
        StartShop({1, 1}, c.coins);
        TowerPurchaseButton& first = Button(0);
        TowerPurchaseButton& second = Button(1);
        Tap(first);
        EXPECT_FALSE(Visible(first));
        EXPECT_EQ(second.price, 70);
        EXPECT_EQ(Price(second), "70");

        Tap(second);
        EXPECT_EQ(Visible(second), !c.secondBought);
        EXPECT_EQ(Shown(prompt), !c.secondBought);
        EXPECT_EQ(Coins(), c.coinsAfter);
        EXPECT_EQ(store().GetInt("MagePrice"), c.priceAfter);
        EXPECT_EQ(store().GetInt("Mage"), c.secondBought ? 2 : 1);
        EXPECT_EQ(store().GetInt("TotalTowersUnlocked"), 2) << "unlocked once";
        if (!c.secondBought) {
            EXPECT_EQ(Price(second), "70");
        }
    }
}

// Each purchase raises the stored price by the increment, also for a kind that was unlocked
// before: two purchases of it in one shop leave it two increments higher.
TEST_F(Purchase, EveryPurchaseRaisesThePriceByTheIncrement) {
    struct Case {
        const char* name;
        bool random;
        int32_t increment;
    };
    const Case cases[] = {
        {"level shop listing the kind twice", false, 20},
        {"random shop drawing the kind twice", true, 20},
        {"level shop with another increment", false, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Catalogue({{T::Cannon, 30, true}});
        shop->coinForPurchaseIncrement = c.increment;
        if (c.random)
            RandomShop(2);
        else
            LevelShop({0, 0});
        Start();
        OpenShop();
        Coins(500);
        Tap(Button(0));
        EXPECT_EQ(Price(Button(1)), std::to_string(30 + c.increment));
        Tap(Button(1));
        EXPECT_EQ(Coins(), 500 - 30 - (30 + c.increment));
        EXPECT_EQ(store().GetInt("CannonPrice"), 30 + 2 * c.increment);
        EXPECT_EQ(store().GetInt("Cannon"), 3) << "the free one and two bought";
        EXPECT_EQ(shop->AllTowerTypes[0].price, 30 + 2 * c.increment);
        EXPECT_FALSE(Visible(Button(0)) || Visible(Button(1)));
    }
}

// A refused purchase leaves every button as it was; paying with enough coins afterwards works.
TEST_F(Purchase, ARefusedButtonCanBeBoughtOnceTheCoinsAreThere) {
    StartShop({2}, 39);
    TowerPurchaseButton& wall = Button(0);
    Tap(wall);
    Tap(wall);
    EXPECT_TRUE(Visible(wall));
    EXPECT_EQ(Logged("No Coins"), 2);
    EXPECT_FALSE(store().HasKey("Wall"));
    Coins(40);
    Tap(wall);
    EXPECT_FALSE(Visible(wall));
    EXPECT_EQ(store().GetInt("Wall"), 1);
    EXPECT_EQ(Coins(), 0);
}

TEST_F(Purchase, FirstLevelsNextButtonReturnsAfterALevelShopPurchase) {
    struct Case {
        const char* name;
        bool random;
        int32_t level;
        bool nextShown;
    };
    const Case cases[] = {
        {"level shop in level 1", false, 1, true},
        {"random shop in level 1", true, 1, false},
        {"level shop in level 2", false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Catalogue({{T::Cannon, 30, true}});
        if (c.random)
            RandomShop(1);
        else
            LevelShop({0});
        Start();
        store().SetInt("Level", c.level);
        nextButton->SetActive(false);  // as level 1's complete screen leaves it
        OpenShop();
        Coins(100);
        Tap(Button(0));
        ASSERT_FALSE(Visible(Button(0)));
        EXPECT_EQ(Shown(nextButton), c.nextShown);
    }
}

// The price label tells the player whether the stored coins pay it, as the coins change.
TEST_F(Purchase, PriceLabelShowsWhetherTheCoinsPayIt) {
    StartShop({0, 1}, 60);
    TowerPurchaseButton& cannon = Button(0);
    TowerPurchaseButton& mage = Button(1);
    engine->Frame();
    const vec4 canPay{1, 1, 1, 1};
    EXPECT_EQ(cannon.priceText->color, canPay);
    EXPECT_EQ(mage.priceText->color, canPay);
    Tap(cannon);  // 30 left: the mage's 50 is out of reach
    EXPECT_EQ(mage.priceText->color, mage.unaffordablePriceColor);
    Coins(50);
    engine->Frame();
    EXPECT_EQ(mage.priceText->color, canPay);
}

TEST_F(Purchase, PromptHidesItselfAfterItsTime) {
    StartShop({1}, 0);
    hud->notEnoughCoinsShowTime = 1.0f;
    Tap(Button(0));
    ASSERT_TRUE(Shown(prompt));
    engine->RunSeconds(0.5);
    Tap(Button(0));  // refused again: the prompt's time starts again
    engine->RunSeconds(0.8);
    EXPECT_TRUE(Shown(prompt));
    engine->RunSeconds(0.3);
    EXPECT_FALSE(Shown(prompt));

    hud->notEnoughCoinsShowTime = 0.0f;  // stays until it is closed
    Tap(Button(0));
    engine->RunSeconds(5);
    EXPECT_TRUE(Shown(prompt));
    hud->NotEnoughCoinsPrompt(false);
    EXPECT_FALSE(Shown(prompt));

    hud->notEnoughCoinsShowTime = 1.0f;  // closed early: a later show gets its whole time
    Tap(Button(0));
    hud->NotEnoughCoinsPrompt(false);
    engine->RunSeconds(0.5);
    Tap(Button(0));
    engine->RunSeconds(0.8);
    EXPECT_TRUE(Shown(prompt));
}

}  // namespace
}  // namespace mk::game
