#include "flow/level_randomization.h"

namespace mk::game {

void LevelRandomization::Reflect(TypeBuilder<LevelRandomization>& b) { b.Field("order", &LevelRandomization::order); }

}  // namespace mk::game
