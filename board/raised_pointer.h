#pragma once
// The point a tower picked in the hand is aimed through: the picture hangs 80 pixels of the
// HUD's 1080 x 1920 layout above the finger, so the finger never hides it, and the placement
// looks into the board through the picture, not through the finger. On a window of another
// size the 80 layout pixels scale with the HUD.
#include "platform/math.h"

namespace mk {
class Engine;
class SceneObject;
}  // namespace mk

namespace mk::game {

inline constexpr float kPickedTowerRaise = 80.0f;  // HUD layout pixels

// The pointer's screen position (screen pixels, origin bottom-left, z 0) raised by the HUD's
// 80 pixels. `hudElement` names the canvas whose scale counts (any element under it); without
// one, the game's reference layout scaled to the screen.
vec3 RaisedPointerPoint(Engine& engine, const SceneObject* hudElement);

}  // namespace mk::game
