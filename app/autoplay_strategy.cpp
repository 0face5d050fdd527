/*
 * Picks the autoplayer's next board move and next purchase from a LevelView snapshot, which it
 * never changes. NextBoardMove asks MergeMove first and PlaceMove only when that gives Kind::None,
 * so None from both means the board has nothing left to do. Both rank places with TileRank, built
 * on PathDistance, and pass over what Refusals lists. The caller must record a refused move there,
 * because the same view and refusals give the same move again.
 */
#include "app/autoplay_strategy.h"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>

namespace mk::app::autoplay {

namespace {

constexpr const char* kWall = "Wall";

// Projects p on the line through a and b, then clamps to the segment: with a (0,0), b (4,0) and p
// (6,3), t is 1.5 and becomes 1, so the distance is the one to b, about 3.6. When a equals b, t
// stays 0 and nothing is divided by zero.
float SegmentDistance(vec2 p, vec2 a, vec2 b) {
    const vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + t * ab));
}

vec2 Ground(const vec3& v) { return vec2(v.x, v.z); }

const TileView* TileNamed(const LevelView& view, const std::string& name) {
    for (const TileView& t : view.tiles)
        if (t.name == name) return &t;
    return nullptr;
}

// Smaller is better: near the path, then near the princess.
std::pair<float, float> TileRank(const LevelView& view, const TileView& tile) {
    return {PathDistance(view, tile.position), glm::length(Ground(tile.position) - Ground(view.princess))};
}

std::pair<float, float> TowerRank(const LevelView& view, const TowerView& tower) {
    const TileView* tile = TileNamed(view, tower.tile);
    // A tower whose tile is not in the view ranks behind those with a known tile, so MergeMove
    // tries to drag it first.
    if (!tile) return {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    return TileRank(view, *tile);
}

BoardMove MergeMove(const LevelView& view, const Refusals& refused) {
    std::map<std::pair<std::string, int>, std::vector<const TowerView*>> groups;
    for (const TowerView& t : view.towers)
        if (t.level < 2 && !t.tile.empty()) groups[{t.kind, t.level}].push_back(&t);
    for (auto& [key, towers] : groups) {
        if (towers.size() < 2) continue;
        std::stable_sort(towers.begin(), towers.end(), [&](const TowerView* a, const TowerView* b) {
            return TowerRank(view, *a) < TowerRank(view, *b);
        });
        // The nearest stays; the farthest that has not been refused joins it.
        for (size_t i = towers.size(); i-- > 1;) {
            // With three ranked towers 0, 1 and 2, the pairs are tried as 2 onto 0, 2 onto 1, then
            // 1 onto 0. Keeping j below i means a tower is never dragged onto one ranked behind
            // it.
            for (size_t j = 0; j < i; ++j) {
                if (refused.merges.count({towers[i]->tile, towers[j]->tile})) continue;
                BoardMove m;
                m.kind = BoardMove::Kind::Merge;
                m.towerKind = key.first;
                m.fromTile = towers[i]->tile;
                m.toTile = towers[j]->tile;
                return m;
            }
        }
    }
    return {};
}

BoardMove PlaceMove(const LevelView& view, const Refusals& refused) {
    const TileView* best = nullptr;
    for (const TileView& t : view.tiles) {
        if (t.occupied || refused.tiles.count(t.name)) continue;
        // The strict comparison keeps the earlier tile of the view when two rank the same.
        if (!best || TileRank(view, t) < TileRank(view, *best)) best = &t;
    }
    if (!best) return {};
    for (const HandView& h : view.hand) {
        if (h.count < 1) continue;
        BoardMove m;
        m.kind = BoardMove::Kind::Place;
        m.towerKind = h.kind;
        m.toTile = best->name;
        return m;
    }
    return {};
}

}  // namespace

float PathDistance(const LevelView& view, const vec3& point) {
    if (view.enemies.empty()) return glm::length(Ground(point) - Ground(view.princess));
    float best = std::numeric_limits<float>::max();
    for (const EnemyView& e : view.enemies)
        best = std::min(best, SegmentDistance(Ground(point), Ground(e.spawnPosition), Ground(view.princess)));
    return best;
}

BoardMove NextBoardMove(const LevelView& view, const Refusals& refused) {
    BoardMove merge = MergeMove(view, refused);
    if (merge.kind != BoardMove::Kind::None) return merge;
    return PlaceMove(view, refused);
}

int NextPurchase(const LevelView& view, const std::set<int>& skipped) {
    int best = -1;
    auto rank = [&](int i) {
        const ShopView& s = view.shop[static_cast<size_t>(i)];
        const auto owned = view.owned.find(s.kind);
        const bool makesPair = owned != view.owned.end() && owned->second % 2 == 1;
        // Tuples compare from left to right and false sorts before true, hence !makesPair: a kind
        // owned 3 times beats one owned twice even at a higher price. The index comes last, so no
        // two buttons tie.
        return std::make_tuple(s.kind == kWall, !makesPair, s.price, i);
    };
    for (int i = 0; i < static_cast<int>(view.shop.size()); ++i) {
        const ShopView& s = view.shop[static_cast<size_t>(i)];
        if (!s.visible || s.price > view.storedCoins || skipped.count(i)) continue;
        if (best < 0 || rank(i) < rank(best)) best = i;
    }
    return best;
}

}  // namespace mk::app::autoplay
