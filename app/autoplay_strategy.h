#pragma once
// The autoplayer's strategy: a simple, fixed way to play that a new player could follow.
//
// Board, before READY, one move at a time:
//   1. Merge first: when two live towers of one kind and one level (below 2) stand on the
//      board, the one farther from the enemies' path is dragged onto the nearer one.
//   2. Otherwise place: the first hand button (in the hand's order) that still has towers puts
//      one on the free tile nearest the enemies' path. The path is the straight line from each
//      enemy's spawn tile to the princess; a tile's distance is the least over all enemies, and
//      ties go to the tile nearer the princess (the towers there see every enemy go by).
//   3. When the hand is empty and nothing merges, press READY.
// Shop, after the outcome, one purchase at a time while the coins last:
//   - only buttons still shown whose price the stored coins can pay;
//   - a shooting kind before the wall (the wall kills nothing), then a kind whose owned count
//     is odd (one more makes a pair, and pairs merge), then the cheapest, then the first built.
// The content gives enemies no weaknesses to tower kinds, so the strategy does not guess any.
#include <set>
#include <string>
#include <utility>

#include "app/autoplay_view.h"

namespace mk::app::autoplay {

struct BoardMove {
    enum class Kind { None, Place, Merge } kind = Kind::None;
    std::string towerKind;  // Place: the hand button's kind
    std::string fromTile;   // Merge: the tile of the tower dragged
    std::string toTile;     // Place: the free tile; Merge: the tile of the tower it joins
};

// What the game refused earlier in this level, so the strategy does not ask again.
struct Refusals {
    std::set<std::string> tiles;                             // free tiles a drop did not take
    std::set<std::pair<std::string, std::string>> merges;    // (from, to) pairs that did not merge
};

// How far a point is from the enemies' path, in the ground plane.
float PathDistance(const LevelView& view, const vec3& point);

BoardMove NextBoardMove(const LevelView& view, const Refusals& refused);

// The position in view.shop of the button to buy next, or -1 to stop buying. `skipped` holds
// positions whose purchase was refused.
int NextPurchase(const LevelView& view, const std::set<int>& skipped);

}  // namespace mk::app::autoplay
