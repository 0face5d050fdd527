/*
 * Staggers scale tweens over a list of objects. Showing the component's object runs AssignScales
 * if OnEnableBool is set, and hiding it pauses the tweens. The delay builds up along the list, and
 * can begin later according to how many active siblings come first.
 */
#include "presentation/assign_multiple_scale_on_start.h"

#include "platform/engine.h"
#include "platform/reflect.h"

namespace mk::game {

void AssignMultipleScaleOnStart::Reflect(TypeBuilder<AssignMultipleScaleOnStart>& b) {
    using A = AssignMultipleScaleOnStart;
    b.Field("ScaleStart", &A::ScaleStart)
        .Field("ScaleEnd", &A::ScaleEnd)
        .Field("ObjToScale", &A::ObjToScale)
        .Field("speed", &A::speed)
        .Field("OnEnableBool", &A::OnEnableBool)
        .Field("DelayFactor", &A::DelayFactor)
        .Field("initialDelay", &A::initialDelay)
        .Field("SpeedType", &A::SpeedType)
        .Field("cascadeWithSiblings", &A::cascadeWithSiblings)
        .Method("AssignScales", &A::AssignScales);
}

void AssignMultipleScaleOnStart::OnEnable() {
    if (!ObjToScale.empty() && OnEnableBool) AssignScales();
}

void AssignMultipleScaleOnStart::OnDisable() {
    for (const Ref<SceneObject>& o : ObjToScale)
        if (SceneObject* target = o.get()) engine().tweens().Pause(*target);
}

void AssignMultipleScaleOnStart::AssignScales() {
    TweenManager& tweens = engine().tweens();
    float delay = initialDelay;
    // Skips the time taken by the earlier copies, assuming their lists are as long as this one.
    // With 3 objects, DelayFactor 0.1 and 2 shown siblings before, 0.6 seconds are added.
    if (cascadeWithSiblings)
        delay += DelayFactor * static_cast<float>(ObjToScale.size()) * static_cast<float>(ShownSiblingsBefore());
    for (const Ref<SceneObject>& o : ObjToScale) {
        if (SceneObject* target = o.get()) {
            tweens.Pause(*target);
            // Set before the delay starts, so waiting objects already have their start scale.
            target->transform().SetLocalScale(ScaleStart);
            tweens.Scale(*target, ScaleEnd, speed).SetEase(SpeedType).SetDelay(delay);
        }
        delay += DelayFactor;
    }
}

int AssignMultipleScaleOnStart::ShownSiblingsBefore() const {
    const Transform* parent = transform().parent();
    if (!parent) return 0;
    int before = 0;
    for (const Transform* sibling : parent->children()) {
        // Children are walked in order, so stopping at this object leaves only those before it
        // counted. Inactive ones take no turn.
        if (&sibling->object() == &object()) break;
        if (sibling->object().activeSelf()) ++before;
    }
    return before;
}

}  // namespace mk::game
