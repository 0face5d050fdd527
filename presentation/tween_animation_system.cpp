/*
 * Starts up to three independent tweens on the component's own object, for position, rotation and
 * scale, from values set in content. Enabling the object starts them when playOnEnable is set, and
 * PlayAnimation can also be called directly or by name. Disabling or destroying the component goes
 * through StopAnimation, which pauses by object and not by single tween.
 */
#include "presentation/tween_animation_system.h"

#include "platform/engine.h"
#include "platform/reflect.h"

namespace mk::game {

void TweenAnimationSystem::Reflect(TypeBuilder<TweenAnimationSystem>& b) {
    using T = TweenAnimationSystem;
    b.Field("Movement", &T::Movement)
        .Field("Rotation_", &T::Rotation_)
        .Field("Scale", &T::Scale)
        .Field("easePosition", &T::easePosition)
        .Field("playOnEnable", &T::playOnEnable)
        .Field("enablePositionAnimation", &T::enablePositionAnimation)
        .Field("localPosition", &T::localPosition)
        .Field("positionSpeed", &T::positionSpeed)
        .Field("positionLoop", &T::positionLoop)
        .Field("positionLoopType", &T::positionLoopType)
        .Field("positionDelay", &T::positionDelay)
        .Field("enableRotationAnimation", &T::enableRotationAnimation)
        .Field("easeRotation", &T::easeRotation)
        .Field("localRotation", &T::localRotation)
        .Field("rotationLoop", &T::rotationLoop)
        .Field("rotationSpeed", &T::rotationSpeed)
        .Field("rotationLoopType", &T::rotationLoopType)
        .Field("rotationDelay", &T::rotationDelay)
        .Field("enableScaleAnimation", &T::enableScaleAnimation)
        .Field("easeScale", &T::easeScale)
        .Field("scaleLoopType", &T::scaleLoopType)
        .Field("scaleDelay", &T::scaleDelay)
        .Field("scaleSpeed", &T::scaleSpeed)
        .Field("scaleLoop", &T::scaleLoop)
        .Method("PlayAnimation", &T::PlayAnimation)
        .Method("StopAnimation", &T::StopAnimation);
}

void TweenAnimationSystem::OnEnable() {
    if (playOnEnable) PlayAnimation();
}

// The enabled motions run side by side, since each has its own tween and none waits for another.
// With positionSpeed 1, positionLoop -1 and Yoyo, the object takes one second to reach Movement,
// one second to return, and repeats that without end.
void TweenAnimationSystem::PlayAnimation() {
    TweenManager& tweens = engine().tweens();
    SceneObject& self = object();
    if (enablePositionAnimation) {
        // The flag decides how Movement is read: as a position relative to the parent, or as a
        // point in the world that ignores where the parent stands.
        Tween& move = localPosition ? tweens.MoveLocal(self, Movement, positionSpeed)
                                    : tweens.Move(self, Movement, positionSpeed);
        move.SetEase(easePosition).SetLoops(positionLoop, positionLoopType).SetDelay(positionDelay);
    }
    if (enableRotationAnimation) {
        Tween& turn = localRotation ? tweens.RotateLocal(self, Rotation_, rotationSpeed)
                                    : tweens.Rotate(self, Rotation_, rotationSpeed);
        turn.SetEase(easeRotation).SetLoops(rotationLoop, rotationLoopType).SetDelay(rotationDelay);
    }
    if (enableScaleAnimation)
        tweens.Scale(self, Scale, scaleSpeed).SetEase(easeScale).SetLoops(scaleLoop, scaleLoopType).SetDelay(scaleDelay);
}

// Because the pause covers the whole object, tweens that other code started on it are halted as
// well.
void TweenAnimationSystem::StopAnimation() { engine().tweens().Pause(object()); }

}  // namespace mk::game
