/*
 * Registers the combat components in one call, in an order that puts each base before its heirs. A
 * component added to the combat code needs its own line here, after the base it inherits from.
 */
#include "combat/combat_types.h"

#include "combat/missile_impacts.h"
#include "combat/shooting_base.h"
#include "combat/tower_detection.h"
#include "combat/turret_shooting.h"
#include "combat/unit_towers.h"
#include "flow/execution_order.h"
#include "platform/reflect.h"

namespace mk::game {

// Each component of this folder registers here with RegisterGameComponent<T>(); a base class
// before the classes that take over its fields.
void RegisterCombatTypes() {
    // RockMissileDetection looks this component up by the text "TowerDetection", so renaming the
    // class means changing that text too.
    RegisterGameComponent<TowerDetection>();
    RegisterGameComponent<EnemyDetectArea>();
    RegisterGameComponent<WallAeraDetector>();
    RegisterGameComponent<ShootingBaseClass>();
    RegisterGameComponent<ExplosionParticlePooling>();
    // Must stay ahead of the cannon, arrow, area and rock detections, whose Reflect calls inherit
    // its fields.
    RegisterGameComponent<MissilesBaseInfoClass>();
    RegisterGameComponent<TowerShootingHandler>();
    RegisterGameComponent<ArcherShootingHandler>();
    RegisterGameComponent<Projectile>();
    RegisterGameComponent<CannonMissileDetection>();
    RegisterGameComponent<ArrowDetection>();
    RegisterGameComponent<AreaMissileDetection>();
    RegisterGameComponent<RockMissileDetection>();
    RegisterGameComponent<UnitAreaDetector>();
    RegisterGameComponent<TowerUnitShootEventHandler>();
    RegisterGameComponent<KnightSwordEventHandler>();
    RegisterGameComponent<KnightSwordSlashDetection>();
}

}  // namespace mk::game
