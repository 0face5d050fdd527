#pragma once
// The enemies' tests run in the shared game scene of tests/support/game_scene.h.
#include "support/game_scene.h"

namespace mk::game::testing {
using EnemyScene = GameScene;
}  // namespace mk::game::testing
