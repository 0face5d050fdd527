#pragma once

namespace mk::game {
// Registers the presentation's components: HUD, reward animations, sounds.
void RegisterPresentationTypes();
}  // namespace mk::game
