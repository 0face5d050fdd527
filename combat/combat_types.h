#pragma once

namespace mk::game {
// Registers the tower combat's components: shot pools, missiles, turret and unit towers, tower damage.
void RegisterCombatTypes();
}  // namespace mk::game
