/*
 * Registers the enemies' components and data assets with the type system in a single call, so that
 * their reflected fields and methods become known to it. Component types go first, then the
 * assets, then the plain records.
 */
#include "enemies/enemy_types.h"

#include "enemies/ai_area_detector.h"
#include "enemies/ai_controller.h"
#include "enemies/ai_detection.h"
#include "enemies/ai_info.h"
#include "enemies/ai_spawn_manager.h"
#include "enemies/ai_spawn_values.h"
#include "enemies/ai_weapon_info.h"
#include "enemies/enemy_info.h"
#include "enemies/knight_animation_event_handler.h"
#include "enemies/princess_detection.h"
#include "enemies/ragdoll_components_handler.h"
#include "enemies/rock_man_attack_detection.h"
#include "enemies/rock_man_event_handlers.h"
#include "flow/execution_order.h"
#include "platform/data_asset.h"
#include "platform/reflect.h"

namespace mk::game {

// RockManAttackDetection takes fields from the shooters' base, which is not registered in this
// function, so that registration has to run before this one is called.
void RegisterEnemyTypes() {
    RegisterGameComponent<AiSpawnManager>();
    RegisterGameComponent<EnemySpawnTileInfo>();
    RegisterGameComponent<AiInfo>();
    RegisterGameComponent<AiController>();
    RegisterGameComponent<RagdollComponentsHandler>();
    RegisterGameComponent<AiAreaDetector>();
    RegisterGameComponent<AiDetection>();
    RegisterGameComponent<KnightAnimationEventHandler>();
    RegisterGameComponent<AiWeaponInfo>();
    RegisterGameComponent<PrincessDetection>();
    RegisterGameComponent<RockManAttackDetection>();  // after the shooters' base, whose fields it takes
    RegisterGameComponent<RockManGaintEventHandler>();
    RegisterGameComponent<GaintManWalkingDustEventHandler>();
    // Assets have their own registration call. AiSpawnValues and AiInformation are neither
    // components nor assets, so only their descriptors are requested, and the results are
    // discarded.
    RegisterAsset<EnemyInfoScriptableObj>();
    RegisterAsset<AllAiContainerScriptableObj>();
    (void)DescOf<AiSpawnValues>();
    (void)DescOf<AiInformation>();
}

}  // namespace mk::game
