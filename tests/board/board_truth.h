#pragma once
// The check that the board's records tell the truth, for any board: every live tower stands
// at the centre of the tile its record names and is not held, a tile is marked occupied
// exactly when a live tower's record names it, and the level's list of live towers holds
// exactly the live towers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/tile_info.h"
#include "board/tower_info.h"
#include "flow/level_manager.h"
#include "platform/engine.h"

namespace mk::game::testing {

inline void ExpectBoardTruth(const Engine& engine, const std::vector<TileInfo*>& tiles, const LevelManager& levels,
                             const std::string& when) {
    SCOPED_TRACE(when);
    const std::vector<TowerInfo*> live = engine.FindComponents<TowerInfo>();
    for (TowerInfo* t : live) {
        SCOPED_TRACE(t->object().name());
        TileInfo* tile = t->connectedTile.get();
        ASSERT_NE(tile, nullptr) << "a live tower names no tile";
        const vec3 at = t->transform().position();
        const vec3 centre = tile->transform().position();
        EXPECT_LT(glm::distance(vec2(at.x, at.z), vec2(centre.x, centre.z)), 1e-3f)
            << "the tower stands at (" << at.x << ", " << at.z << "), its record names " << tile->object().name();
        EXPECT_FALSE(t->ispicked);
    }
    for (TileInfo* tile : tiles) {
        bool named = false;
        for (TowerInfo* t : live) named = named || t->connectedTile.get() == tile;
        EXPECT_EQ(tile->ispicked, named) << tile->object().name();
    }
    std::vector<TowerInfo*> listed;
    for (const Ref<TowerInfo>& t : levels.spawnedTowers)
        if (t) listed.push_back(t.get());
    std::vector<TowerInfo*> sorted = live;
    std::sort(listed.begin(), listed.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(listed, sorted) << "spawnedTowers is not the list of live towers";
}

}  // namespace mk::game::testing
