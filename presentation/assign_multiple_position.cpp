/*
 * Staggers anchored-position tweens over a list of UI elements. AssignPosition and CloseEverything
 * both go through SlideAll, which differs only in its destination list and in whether the elements
 * first jump to their start. Showing the object runs the opening slide if OnEnableBool is set, and
 * hiding it pauses the tweens.
 */
#include "presentation/assign_multiple_position.h"

#include <string>

#include "platform/content.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace mk::game {

void AssignMultiplePosition::Reflect(TypeBuilder<AssignMultiplePosition>& b) {
    using A = AssignMultiplePosition;
    b.Field("ObjToPosition", &A::ObjToPosition)
        .Field("PositionsStart", &A::PositionsStart)
        .Field("PositionsEnd", &A::PositionsEnd)
        .Field("speed", &A::speed)
        .Field("OnEnableBool", &A::OnEnableBool)
        .Field("DelayFactor", &A::DelayFactor)
        .Field("initialDelay", &A::initialDelay)
        .Field("SpeedType", &A::SpeedType)
        .Method("AssignPosition", &A::AssignPosition)
        .Method("CloseEverything", &A::CloseEverything)
        .ContentRule(&A::CheckContent);
}

void AssignMultiplePosition::CheckContent(ContentCheck& check) const {
    const size_t n = ObjToPosition.size();
    // Only a shortage is a problem; surplus positions are accepted and never read.
    if (PositionsStart.size() < n)
        check.Problem("/PositionsStart", "has " + std::to_string(PositionsStart.size()) + " positions for " +
                                             std::to_string(n) + " elements; each element needs its start");
    if (PositionsEnd.size() < n)
        check.Problem("/PositionsEnd", "has " + std::to_string(PositionsEnd.size()) + " positions for " +
                                           std::to_string(n) + " elements; each element needs its end");
}

void AssignMultiplePosition::OnEnable() {
    if (!ObjToPosition.empty() && OnEnableBool) AssignPosition();
}

void AssignMultiplePosition::OnDisable() {
    for (const Ref<UIRect>& element : ObjToPosition)
        if (UIRect* rect = element.get()) engine().tweens().Pause(*rect);
}

void AssignMultiplePosition::AssignPosition() { SlideAll(PositionsEnd, true); }

void AssignMultiplePosition::CloseEverything() { SlideAll(PositionsStart, false); }

void AssignMultiplePosition::SlideAll(const std::vector<vec3>& to, bool fromStart) {
    TweenManager& tweens = engine().tweens();
    float delay = initialDelay;
    for (size_t i = 0; i < ObjToPosition.size(); ++i) {
        UIRect* rect = ObjToPosition[i].get();
        // An element without its positions (content the checks refused) is left where it is.
        if (rect && i < to.size() && (!fromStart || i < PositionsStart.size())) {
            // Stops a slide still under way, so that two tweens do not pull the same element.
            tweens.Pause(*rect);
            // The jump happens at once, not after the delay, so elements waiting their turn
            // already sit at their start.
            if (fromStart) rect->anchoredPosition = vec2(PositionsStart[i]);
            tweens.AnchorPos(*rect, vec2(to[i]), speed).SetEase(SpeedType).SetDelay(delay);
        }
        // Grows for skipped elements too, so the others keep their time slots. With initialDelay
        // 0.5 and DelayFactor 0.1, the element at index 2 starts at 0.7 seconds.
        delay += DelayFactor;
    }
}

}  // namespace mk::game
