/*
 * Keeps the one static reference through which game code finds the scene's managers, and ties the
 * registry's references to the names that fill them.
 */
#include "flow/reference_manager.h"

#include "board/tower_picker_manager.h"
#include "board/tower_placement_raycast_controller.h"
#include "enemies/ai_spawn_manager.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/game_currency_handler.h"
#include "flow/level_manager.h"
#include "presentation/currency_animation_handler.h"
#include "presentation/sounds_manager.h"
#include "presentation/ui_manager.h"
#include "shop/tower_purchase_manager.h"
#include "platform/reflect.h"

namespace mk::game {

// OnCreate of a registry sets this, so a later registry replaces an earlier one. Readers test it
// for null before use, as BeginOutcome does.
Ref<ReferenceManager> ReferenceManager::instance;

void ReferenceManager::Reflect(TypeBuilder<ReferenceManager>& b) {
    // The quoted names are data keys: keep their uneven spelling and case, even when a member is
    // renamed.
    b.Field("gameManager", &ReferenceManager::gameManager)
        .Field("gameData", &ReferenceManager::gameData)
        .Field("uiManager", &ReferenceManager::uiManager)
        .Field("soundManager", &ReferenceManager::soundManager)
        .Field("towerpickerManager", &ReferenceManager::towerpickerManager)
        .Field("levelManager", &ReferenceManager::levelManager)
        .Field("TowerPlacementRaycastController", &ReferenceManager::TowerPlacementRaycastController)
        .Field("aiSpawnManager", &ReferenceManager::aiSpawnManager)
        .Field("gameCurrencyHandler", &ReferenceManager::gameCurrencyHandler)
        .Field("towerPurchaseManager", &ReferenceManager::towerPurchaseManager)
        .Field("CurrencyAnimationHandler", &ReferenceManager::CurrencyAnimationHandler);
}

}  // namespace mk::game
