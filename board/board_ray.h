#pragma once
// The board's rays: from the level camera through a point on the screen into the board, with
// no distance limit.
#include <cstdint>

#include "platform/camera.h"
#include "platform/physics.h"

namespace mk::game {

// Casts from the game manager's level camera through `screenPoint` (screen pixels, origin
// bottom-left) against the layers of `mask`; `ray` is the ray cast. False, with nothing cast,
// while there is no level camera or no physics.
bool CastIntoBoard(Engine& engine, const vec3& screenPoint, uint32_t mask, Ray& ray, RaycastHit& hit);

}  // namespace mk::game
