#pragma once
// Moves, turns and scales its own object whenever it is shown (or when asked), each motion with
// its own duration, easing, start delay and loops; hiding the object pauses them. The HUD's
// hints tap and point with it.
#include <cstdint>

#include "platform/component.h"
#include "platform/tween.h"

namespace mk::game {

class TweenAnimationSystem : public Component {
    MK_TYPE(TweenAnimationSystem)
public:
    // A "speed" is a duration in seconds; a loop count of -1 repeats forever.
    vec3 Movement{0.0f};   // world position, or local with localPosition
    vec3 Rotation_{0.0f};  // Euler degrees, world or local with localRotation
    vec3 Scale{0.0f};      // local scale
    Ease easePosition = Ease::Linear;
    bool playOnEnable = true;
    bool enablePositionAnimation = false;
    bool localPosition = false;
    float positionSpeed = 1.0f;
    int32_t positionLoop = 0;
    LoopType positionLoopType = LoopType::Yoyo;
    float positionDelay = 0.0f;
    bool enableRotationAnimation = false;
    Ease easeRotation = Ease::Linear;
    bool localRotation = false;
    int32_t rotationLoop = 0;
    float rotationSpeed = 1.0f;
    LoopType rotationLoopType = LoopType::Yoyo;
    float rotationDelay = 0.0f;
    bool enableScaleAnimation = false;
    Ease easeScale = Ease::Linear;
    LoopType scaleLoopType = LoopType::Yoyo;
    float scaleDelay = 0.0f;
    float scaleSpeed = 1.0f;
    int32_t scaleLoop = 0;

    void OnEnable() override;
    void OnDisable() override { StopAnimation(); }
    void OnDestroy() override { StopAnimation(); }

    void PlayAnimation();
    // Pauses every tween of its object (they stay where they are).
    void StopAnimation();
};

}  // namespace mk::game
