#include "combat/combat_types.h"

#include "combat/tower_detection.h"
#include "flow/execution_order.h"
#include "platform/reflect.h"

namespace mk::game {

// Each component of this folder registers here with RegisterGameComponent<T>().
void RegisterCombatTypes() {
    RegisterGameComponent<TowerDetection>();
    RegisterGameComponent<EnemyDetectArea>();
    RegisterGameComponent<WallAeraDetector>();
}

}  // namespace mk::game
