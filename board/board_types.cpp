/*
 * Makes the board's types known to the reflection system in one call. The tower data goes in as an
 * asset, everything that sits on a scene object as a game component, and each type describes its
 * own fields through its Reflect.
 */
#include "board/board_types.h"

#include "board/merge_effect.h"
#include "board/tile_info.h"
#include "board/tile_material_handler_with_raycast.h"
#include "board/tower_info.h"
#include "board/tower_info_scriptable_obj.h"
#include "board/tower_merge_handler.h"
#include "board/tower_picker_manager.h"
#include "board/tower_placement_raycast_controller.h"
#include "board/tower_runtime_movement.h"
#include "flow/execution_order.h"
#include "platform/reflect.h"
#include "shop/button_handler.h"

namespace mk::game {

// A board component added later needs its line here as well as its Reflect.
void RegisterBoardTypes() {
    RegisterAsset<TowerInfoScriptableObj>();
    RegisterGameComponent<TowerInfo>();
    RegisterGameComponent<TileInfo>();
    RegisterGameComponent<TileMaterialHandlerWithRaycast>();
    RegisterGameComponent<TowerPlacementRaycastController>();
    RegisterGameComponent<TowerPickerManager>();
    RegisterGameComponent<TowerRuntimeMovement>();
    RegisterGameComponent<TowerMergeHandler>();
    RegisterGameComponent<MergeEffect>();
    // The hand's buttons live with the shop, but they are the placement's other half.
    RegisterGameComponent<ButtonHandler>();
}

}  // namespace mk::game
