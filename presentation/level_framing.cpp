/*
 * Recomputes the main camera's field of view each frame from the value it had when first seen,
 * never from the last result, so the widening cannot build up.
 */
#include "presentation/level_framing.h"

#include <algorithm>
#include <cmath>

#include "flow/game_manager.h"
#include "platform/camera.h"
#include "platform/reflect.h"

namespace mk::game {

void LevelFraming::Reflect(TypeBuilder<LevelFraming>& b) { b.Field("referenceAspect", &LevelFraming::referenceAspect); }

float LevelFraming::FittedFieldOfView(float fieldOfView, float aspect, float referenceAspect) {
    if (aspect <= 0.0f || aspect >= referenceAspect) return fieldOfView;
    // The width seen grows with tan(half the field) times aspect, so the tangent is scaled by the
    // ratio of aspects: 60 degrees at 0.45 against 0.5625 becomes about 71.6.
    const float halfTan = std::tan(glm::radians(fieldOfView) * 0.5f) * referenceAspect / aspect;
    return std::min(glm::degrees(2.0f * std::atan(halfTan)), 170.0f);
}

void LevelFraming::OnFrame() {
    const GameManager* manager = GameManager::instance.get();
    Camera* camera = manager ? manager->mainCamera.get() : nullptr;
    if (!camera) return;
    if (camera != camera_.get()) {
        camera_ = camera;
        levelFieldOfView_ = camera->fieldOfView;
    }
    camera->fieldOfView = FittedFieldOfView(levelFieldOfView_, camera->aspect(), referenceAspect);
}

}  // namespace mk::game
