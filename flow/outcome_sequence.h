#pragma once
// What both level outcomes do the moment they begin: stop the fight, bring the camera back,
// fly the coins to the counter and pay the level's earnings into the wallet.
#include <cstdint>
#include <functional>

#include "platform/component.h"

namespace mk::game {

class GameManager;

// Runs the immediate part with the earnings scaled by `share` (1: all, 2: half, rounded down).
// Returns the game manager when every step ran, null when one ended it early.
GameManager* BeginOutcome(int32_t share);

// The last steps of a delayed part: a failure in any of them is logged in full as an error
// and ends the sequence.
void RunGuarded(Component& self, const char* sequenceName, const std::function<void()>& steps);

}  // namespace mk::game
