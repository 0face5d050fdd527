// The autoplayer's choices on small boards: which move comes next before READY, and which shop
// button it buys.
#include <gtest/gtest.h>

#include "app/autoplay_strategy.h"

namespace mk::app::autoplay {
namespace {

// Enemies come from z = 10 straight down to the princess at the origin; "Near" lies on their
// path halfway, "Front" on it close to the princess, "Side" two units off it.
LevelView Board() {
    LevelView v;
    v.princess = vec3(0, 0, 0);
    v.enemies = {{"Defander", vec3(0, 0, 10)}};
    v.tiles = {{"Side", vec3(2, 0, 5), false}, {"Near", vec3(0, 0, 5), false}, {"Front", vec3(0, 0, 1), false}};
    return v;
}

TEST(AutoplayBoard, PlacesOnTheFreeTileNearestThePathThenNearestThePrincess) {
    LevelView v = Board();
    v.hand = {{"Archers", 0}, {"Cannon", 2}};
    BoardMove m = NextBoardMove(v, {});
    EXPECT_EQ(m.kind, BoardMove::Kind::Place);
    EXPECT_EQ(m.towerKind, "Cannon");  // the first kind with towers left
    EXPECT_EQ(m.toTile, "Front");      // on the path, and nearer the princess than "Near"

    v.tiles[2].occupied = true;
    EXPECT_EQ(NextBoardMove(v, {}).toTile, "Near");
    Refusals refused;
    refused.tiles.insert("Near");
    EXPECT_EQ(NextBoardMove(v, refused).toTile, "Side");
    refused.tiles.insert("Side");
    EXPECT_EQ(NextBoardMove(v, refused).kind, BoardMove::Kind::None);  // no tile left
}

TEST(AutoplayBoard, MergesEqualTowersBeforePlacingMore) {
    LevelView v = Board();
    v.hand = {{"Archers", 1}};
    v.tiles[0].occupied = v.tiles[1].occupied = true;
    v.towers = {{"Archers", 0, "Side"}, {"Archers", 0, "Near"}};
    const BoardMove m = NextBoardMove(v, {});
    EXPECT_EQ(m.kind, BoardMove::Kind::Merge);
    EXPECT_EQ(m.fromTile, "Side");  // the farther one joins the one on the path
    EXPECT_EQ(m.toTile, "Near");

    Refusals refused;
    refused.merges.insert({"Side", "Near"});
    EXPECT_EQ(NextBoardMove(v, refused).kind, BoardMove::Kind::Place);
}

TEST(AutoplayBoard, NoMergeOfOtherKindsOtherLevelsOrLevelTwo) {
    struct Case {
        TowerView a, b;
    };
    for (const Case& c : {Case{{"Archers", 0, "Side"}, {"Cannon", 0, "Near"}},
                          Case{{"Archers", 0, "Side"}, {"Archers", 1, "Near"}},
                          Case{{"Archers", 2, "Side"}, {"Archers", 2, "Near"}}}) {
        LevelView v = Board();
        v.towers = {c.a, c.b};
        v.tiles[0].occupied = v.tiles[1].occupied = true;
        EXPECT_EQ(NextBoardMove(v, {}).kind, BoardMove::Kind::None) << c.a.kind << c.a.level << c.b.kind << c.b.level;
    }
}

TEST(AutoplayShop, BuysShootersFirstThenPairsThenTheCheapest) {
    LevelView v;
    v.storedCoins = 100;
    v.owned = {{"Archers", 2}, {"Cannon", 1}};
    v.shop = {{"Wall", 10, true}, {"Mage", 50, true}, {"Archers", 30, true}, {"Cannon", 60, true}};
    EXPECT_EQ(NextPurchase(v, {}), 3);      // a second cannon makes a pair
    EXPECT_EQ(NextPurchase(v, {3}), 2);     // then the cheapest shooter
    v.shop[2].visible = false;              // bought
    EXPECT_EQ(NextPurchase(v, {3}), 1);
    v.storedCoins = 40;                     // the mage is too dear now
    EXPECT_EQ(NextPurchase(v, {3}), 0);     // the wall only when no shooter is affordable
    v.storedCoins = 9;
    EXPECT_EQ(NextPurchase(v, {}), -1);
}

}  // namespace
}  // namespace mk::app::autoplay
