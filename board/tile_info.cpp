/*
 * Derives a tile's occupied flag by scanning the level manager's list of spawned towers, so that
 * list must be up to date before a recount.
 */
#include "board/tile_info.h"

#include "board/tower_info.h"
#include "flow/level_manager.h"
#include "platform/reflect.h"

namespace mk::game {

void TileInfo::Reflect(TypeBuilder<TileInfo>& b) { b.Field("ispicked", &TileInfo::ispicked); }

void RecountTile(TileInfo* tile) {
    if (!tile) return;
    LevelManager* levels = LevelManager::instance.get();
    if (!levels) return;
    bool occupied = false;
    // Emptied references in the list are passed over.
    for (const Ref<TowerInfo>& tower : levels->spawnedTowers)
        if (const TowerInfo* t = tower.get(); t && t->connectedTile.get() == tile) occupied = true;
    tile->ispicked = occupied;
}

}  // namespace mk::game
