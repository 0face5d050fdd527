#pragma once
// The balance rules the content can be checked against without playing a level: a level's
// enemies can all spawn, its shop offers what the catalogue sells, and every kind the catalogue
// sells can be merged all the way up. A level that breaks one could never be won, or a tower
// bought for it never placed or merged.
#include "platform/fwd.h"

namespace mk::game {

class LevelInfo;
class TowerPurchaseManager;

// Every enemy entry names an enemy template with a count of 0 or more, and the level has a
// usable spawn tile for every enemy it counts.
void CheckLevelLineUp(const LevelInfo& level, ContentCheck& check);

// A level shop lists catalogue indexes that every shop of the scenes holds.
void CheckLevelShopIndexes(const LevelInfo& level, ContentCheck& check);

// Every kind the catalogue sells has the level-0 tower its hand button places, and that
// tower's merges climb one level at a time to level 2 and stop there. Steps that a tower's own
// rule refuses (a missing or wrong upgradedTower below the top) are left to it.
void CheckUpgradeChains(const TowerPurchaseManager& shop, ContentCheck& check);

}  // namespace mk::game
