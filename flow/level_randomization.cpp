/*
 * Registers the single field of the stored level order under its JSON name.
 */
#include "flow/level_randomization.h"
#include "platform/reflect.h"

namespace mk::game {

void LevelRandomization::Reflect(TypeBuilder<LevelRandomization>& b) { b.Field("order", &LevelRandomization::order); }

}  // namespace mk::game
