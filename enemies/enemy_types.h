#pragma once

namespace mk::game {
// Registers the enemies' components, data assets and records: spawning, spawn tiles,
// characters, locomotion, ragdolls.
void RegisterEnemyTypes();
}  // namespace mk::game
