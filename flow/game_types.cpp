#include "flow/game_types.h"

#include "board/board_types.h"
#include "combat/combat_types.h"
#include "enemies/enemy_types.h"
#include "flow/flow_types.h"
#include "presentation/presentation_types.h"
#include "shop/shop_types.h"

namespace mk::game {

// Each folder registers its own types; the execution order of all of them is the one table
// of flow/execution_order.h.
void RegisterGameTypes() {
    RegisterFlowTypes();
    RegisterShopTypes();
    RegisterBoardTypes();
    RegisterCombatTypes();
    RegisterEnemyTypes();
    RegisterPresentationTypes();
}

}  // namespace mk::game
