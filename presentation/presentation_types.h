#pragma once

namespace mk::game {
// Registers the presentation's components: HUD, reward animations, tween and layout
// components, the tutorial, sounds.
void RegisterPresentationTypes();
}  // namespace mk::game
