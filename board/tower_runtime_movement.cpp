/*
 * Moves its own tower along the tile layer from a press on a tower until the release. drag carries
 * the state between frames, and the press, the move and the release are handled in that order
 * within one OnFrame. The tower therefore already moves in the frame of the press, and once more
 * in the frame of the release if the cast hits.
 */
#include "board/tower_runtime_movement.h"

#include "board/board_ray.h"
#include "board/tower_info.h"
#include "flow/game_manager.h"
#include "flow/tags.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/reflect.h"

namespace mk::game {

void TowerRuntimeMovement::Reflect(TypeBuilder<TowerRuntimeMovement>& b) {
    using R = TowerRuntimeMovement;
    b.Field("towerLayer", &R::towerLayer)
        .Field("dragLayer", &R::dragLayer)
        .Field("tempVector", &R::tempVector)
        .Field("drag", &R::drag)
        .Field("MyTowerInfo", &R::MyTowerInfo);
}

void TowerRuntimeMovement::OnCreate() { MyTowerInfo = object().GetComponent<TowerInfo>(); }

// Both casts share hit_, so the press must be judged before the drag cast overwrites it.
bool TowerRuntimeMovement::Cast(uint32_t mask) {
    const InputModule* input = engine().module<InputModule>();
    return input && CastIntoBoard(engine(), input->pointerPoint(), mask, ray_, hit_);
}

void TowerRuntimeMovement::OnFrame() {
    const InputModule* input = engine().module<InputModule>();
    if (!input) return;
    if (input->pointerPressed() && Cast(static_cast<uint32_t>(towerLayer))) {
        engine().log().Error(hit_.object->name());
        // Any tower pressed starts the drag, not only its own.
        if (hit_.object->CompareTag(Tags::Tower)) drag = true;
    }
    // A miss leaves the tower where it was without ending the drag.
    if (drag && Cast(static_cast<uint32_t>(dragLayer))) {
        if (TowerInfo* tower = MyTowerInfo.get()) tower->ispicked = true;
        tempVector = vec3(hit_.point.x, 0.0f, hit_.point.z);
        transform().SetPosition(tempVector);
    }
    if (input->pointerReleased()) drag = false;
}

}  // namespace mk::game
