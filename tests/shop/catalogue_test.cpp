// The catalogue's opening step and the two ways a level builds its shop, on the code-built
// scene: what the store holds afterwards, which hand buttons show, and what each shop button
// offers, shows and charges.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "shop/shop_scene.h"

namespace mk::game {
namespace {

using testing::ShopScene;
using T = TowerType;

class ShopCatalogue : public ShopScene {};

struct EntryAfter {
    T kind;
    const char* lock;  // the stored "Lock" string
    int32_t storedPrice;  // -1: no "Price" key
    int32_t price;  // the entry's price after the opening step
    bool unlocked;  // the entry's isLock is false and its hand button shows
};

struct OpeningCase {
    const char* name;
    std::function<void(KeyValueStore&)> stored;  // progress before the scene starts
    std::vector<EntryAfter> after;
    int32_t unlockedKinds;  // "TotalTowersUnlocked" afterwards
};

TEST_F(ShopCatalogue, OpeningStepFollowsTheStoredUnlocksAndPrices) {
    const OpeningCase cases[] = {
        {"first run: the free kind is unlocked at its scene price",
         [](KeyValueStore&) {},
         {{T::Cannon, "Unlocked", 30, 30, true}, {T::Mage, "", -1, 50, false}},
         1},
        {"a later run reads the free kind's price from the store",
         [](KeyValueStore& s) {
             s.SetInt("Cannon", 1);
             s.SetString("CannonLock", "Unlocked");
             s.SetInt("CannonPrice", 70);
             s.SetInt("TotalTowersUnlocked", 1);
         },
         {{T::Cannon, "Unlocked", 70, 70, true}, {T::Mage, "", -1, 50, false}},
         1},
        {"an unlocked kind without a stored price costs nothing",
         [](KeyValueStore& s) {
             s.SetString("MageLock", "Unlocked");
             s.SetInt("TotalTowersUnlocked", 5);
         },
         {{T::Cannon, "Unlocked", 30, 30, true}, {T::Mage, "Unlocked", -1, 0, true}},
         5},
        {"a Lock key that is not exactly Unlocked keeps the kind locked",
         [](KeyValueStore& s) { s.SetString("MageLock", "unlocked"); },
         {{T::Cannon, "Unlocked", 30, 30, true}, {T::Mage, "unlocked", -1, 50, false}},
         1},
    };
    for (const OpeningCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Catalogue({{T::Cannon, 30, true}, {T::Mage, 50}});
        LevelShop({});
        c.stored(store());
        Start();
        ASSERT_EQ(shop->AllTowerTypes.size(), c.after.size());
        for (size_t i = 0; i < c.after.size(); ++i) {
            const EntryAfter& want = c.after[i];
            const PurchaseableTowers& entry = shop->AllTowerTypes[i];
            const std::string kind = TowerTypeName(want.kind);
            SCOPED_TRACE(kind);
            EXPECT_EQ(store().GetString(kind + "Lock"), want.lock);
            EXPECT_EQ(store().HasKey(kind + "Price"), want.storedPrice >= 0);
            if (want.storedPrice >= 0) {
                EXPECT_EQ(store().GetInt(kind + "Price"), want.storedPrice);
            }
            EXPECT_EQ(entry.price, want.price);
            EXPECT_EQ(entry.isLock, !want.unlocked);
            EXPECT_EQ(Shown(entry.towerButton.get()), want.unlocked);
        }
        EXPECT_EQ(store().GetInt("TotalTowersUnlocked", -1), c.unlockedKinds);
    }
}

// The stored count of unlocked kinds starts as the number of kinds the first run unlocks, so
// a catalogue with two free kinds counts two (the hand is laid out for what it shows).
TEST_F(ShopCatalogue, FirstRunCountsEveryFreeKindAsUnlocked) {
    Catalogue({{T::Archers, 20, true}, {T::Cannon, 30, true}, {T::Mage, 50}});
    LevelShop({});
    Start();
    EXPECT_EQ(store().GetInt("TotalTowersUnlocked"), 2);
    EXPECT_EQ(store().GetString("ArchersLock"), "Unlocked");
    EXPECT_EQ(store().GetString("CannonLock"), "Unlocked");
}

TEST_F(ShopCatalogue, LevelShopOffersTheListedEntriesInListOrder) {
    Catalogue({{T::Archers, 10, true}, {T::Cannon, 20}, {T::Mage, 30}, {T::Wall, 40}});
    LevelShop({3, 0, 3});
    Start();
    EXPECT_EQ(shop->totalNoOFButtons, 3);
    const std::vector<std::pair<T, int32_t>> offered = {{T::Wall, 40}, {T::Archers, 10}, {T::Wall, 40}};
    ASSERT_EQ(Buttons().size(), offered.size());
    ASSERT_EQ(shop->currentTowerTypesToSpawn.size(), offered.size());
    for (size_t i = 0; i < offered.size(); ++i) {
        SCOPED_TRACE(i);
        TowerPurchaseButton& b = Button(i);
        EXPECT_EQ(b.towerType, offered[i].first);
        EXPECT_EQ(b.price, offered[i].second);
        EXPECT_EQ(Price(b), std::to_string(offered[i].second));
        EXPECT_EQ(b.towerImage->sprite, "sprites/" + TowerTypeName(offered[i].first) + ".png");
        EXPECT_EQ(&b.object().transform().parent()->object(), container);
        EXPECT_EQ(shop->currentTowerTypesToSpawn[i].towerType, offered[i].first);
    }
}

// A level-shop handler's value is the button's position in the offer, not a catalogue index.
TEST_F(ShopCatalogue, LevelShopHandlerTakesThePositionInTheOffer) {
    Catalogue({{T::Archers, 10, true}, {T::Cannon, 20}, {T::Mage, 30}, {T::Wall, 40}});
    LevelShop({3, 0});
    Start();
    Coins(100);
    shop->TowerPurchaseButtonClickHandler(0);
    EXPECT_EQ(store().GetInt("Wall"), 1);
    EXPECT_EQ(Coins(), 60);
    shop->TowerPurchaseButtonClickHandler(1);  // position 1 offers Archers, catalogue index 1 is Cannon
    EXPECT_EQ(store().GetInt("Archers"), 2) << "the free tower and the bought one";
    EXPECT_FALSE(store().HasKey("Cannon"));
    EXPECT_EQ(Coins(), 50);
    shop->TowerPurchaseButtonClickHandler(2);  // past the offer: nothing happens
    EXPECT_EQ(Coins(), 50);
}

TEST_F(ShopCatalogue, ShopsThatBuildNoButton) {
    struct Case {
        const char* name;
        bool random;
        int32_t total, spawned;
        bool logsRandom;
    };
    const Case cases[] = {
        {"a level shop listing nothing", false, 0, 0, false},
        {"a random shop of no buttons", true, 0, 0, true},
        {"a random shop whose spawned count is already the total", true, 4, 4, true},
        {"a random shop whose spawned count is past the total", true, 2, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Catalogue({{T::Archers, 10, true}, {T::Cannon, 20}});
        if (c.random)
            RandomShop(c.total, c.spawned);
        else
            LevelShop({});
        Start();
        EXPECT_TRUE(Buttons().empty());
        EXPECT_EQ(container->transform().children().size(), 0u);
        EXPECT_EQ(Logged("Tower Button spawned random"), c.logsRandom ? 1 : 0);
    }
}

TEST_F(ShopCatalogue, LevelShopWithSpawnedCountAtTheTotalBuildsNothing) {
    Catalogue({{T::Archers, 10, true}, {T::Cannon, 20}});
    LevelShop({0, 1});
    shop->spawnedTowerButtons = 2;
    Start();
    EXPECT_TRUE(Buttons().empty());
}

TEST_F(ShopCatalogue, RandomShopDrawsFromTheWholeCatalogue) {
    Catalogue({{T::Archers, 10, true}, {T::Cannon, 20}, {T::Mage, 30}, {T::Wall, 40}});
    RandomShop(40);
    engine->random().Seed(7);
    Start();
    ASSERT_EQ(Buttons().size(), 40u);
    EXPECT_EQ(Logged("Tower Button spawned random"), 1);
    std::set<T> kinds;
    for (TowerPurchaseButton* b : Buttons()) {
        kinds.insert(b->towerType);
        // A button shows and charges its own entry's price.
        const auto it = std::find_if(shop->AllTowerTypes.begin(), shop->AllTowerTypes.end(),
                                     [&](const PurchaseableTowers& e) { return e.towerType == b->towerType; });
        ASSERT_NE(it, shop->AllTowerTypes.end());
        EXPECT_EQ(b->price, it->price);
    }
    // Locked and unlocked kinds are drawn alike.
    EXPECT_EQ(kinds, (std::set<T>{T::Archers, T::Cannon, T::Mage, T::Wall}));
}

TEST_F(ShopCatalogue, RandomShopOfOneEntryOffersItOnEveryButton) {
    Catalogue({{T::Fireball, 25}});
    RandomShop(3);
    Start();
    ASSERT_EQ(Buttons().size(), 3u);
    for (TowerPurchaseButton* b : Buttons()) EXPECT_EQ(b->towerType, T::Fireball);
    Coins(100);
    shop->RandomShopTowerPurchaseButtonClickHandler(0);
    EXPECT_EQ(store().GetInt("Fireball"), 1);
    shop->RandomShopTowerPurchaseButtonClickHandler(1);  // no catalogue entry 1
    EXPECT_EQ(store().GetInt("Fireball"), 1);
}

// However many buttons a shop builds, each lies inside the container and none covers another,
// so every one can be read and tapped; they keep their size while they fit.
TEST_F(ShopCatalogue, ButtonsAreLaidOutInsideTheContainerWithoutOverlap) {
    struct Case {
        int32_t buttons;
        bool fullSize;
    };
    for (const Case c : {Case{1, true}, Case{3, true}, Case{4, true}, Case{9, false}, Case{20, false}}) {
        SCOPED_TRACE(c.buttons);
        SetUp();
        Catalogue({{T::Archers, 10, true}, {T::Cannon, 20}});
        RandomShop(c.buttons);
        Start();
        OpenShop();
        const PixelRect area = ScreenRectOf(*container);
        std::vector<PixelRect> rects;
        for (TowerPurchaseButton* b : Buttons()) rects.push_back(ScreenRectOf(b->object()));
        ASSERT_EQ(rects.size(), static_cast<size_t>(c.buttons));
        for (size_t i = 0; i < rects.size(); ++i) {
            const PixelRect& r = rects[i];
            EXPECT_GE(r.min.x, area.min.x - 0.01f);
            EXPECT_GE(r.min.y, area.min.y - 0.01f);
            EXPECT_LE(r.max.x, area.max.x + 0.01f);
            EXPECT_LE(r.max.y, area.max.y + 0.01f);
            if (c.fullSize) {
                EXPECT_NEAR(r.width(), 200.0f, 0.01f);
                EXPECT_NEAR(r.height(), 260.0f, 0.01f);
            }
            for (size_t j = 0; j < i; ++j) {
                const PixelRect& o = rects[j];
                const bool apart = r.max.x <= o.min.x + 0.01f || o.max.x <= r.min.x + 0.01f ||
                                   r.max.y <= o.min.y + 0.01f || o.max.y <= r.min.y + 0.01f;
                EXPECT_TRUE(apart) << "buttons " << j << " and " << i << " overlap";
            }
            // A tap on the button's centre reaches that button.
            EXPECT_EQ(ui->EventTargetAt(r.center()), &Buttons()[i]->object());
        }
    }
}

}  // namespace
}  // namespace mk::game
