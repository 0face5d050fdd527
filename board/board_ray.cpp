/*
 * Turns a screen point into a physics ray query along the level camera's view, looking up camera
 * and physics on each call.
 */
#include "board/board_ray.h"

#include <limits>

#include "flow/game_manager.h"
#include "platform/engine.h"

namespace mk::game {

bool CastIntoBoard(Engine& engine, const vec3& screenPoint, uint32_t mask, Ray& ray, RaycastHit& hit) {
    GameManager* game = GameManager::instance.get();
    Camera* camera = game ? game->mainCamera.get() : nullptr;
    PhysicsWorld* physics = engine.module<PhysicsWorld>();
    if (!camera || !physics) return false;
    // Written before the cast, so the caller has the ray even when nothing is hit.
    ray = camera->ScreenPointToRay(screenPoint);
    return physics->Raycast(ray.origin, ray.direction, hit, std::numeric_limits<float>::infinity(), mask);
}

}  // namespace mk::game
