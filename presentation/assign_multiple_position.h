#pragma once
// Slides a list of UI elements from their start to their end anchored positions, one after
// another, whenever its object is shown: the outcome screens bring their lines in with it.
#include <vector>

#include "platform/component.h"
#include "platform/fwd.h"
#include "platform/tween.h"
#include "platform/ui_rect.h"

namespace mk::game {

class AssignMultiplePosition : public Component {
    MK_TYPE(AssignMultiplePosition)
public:
    std::vector<Ref<UIRect>> ObjToPosition;
    std::vector<vec3> PositionsStart;  // anchored positions (x, y), by the element's index
    std::vector<vec3> PositionsEnd;
    float speed = 0.0f;  // seconds each slide takes
    bool OnEnableBool = false;
    float DelayFactor = 0.0f;  // each element starts this much after the one before it
    float initialDelay = 0.0f;
    Ease SpeedType = Ease::Linear;

    void OnEnable() override;
    void OnDisable() override;

    // Every element jumps to its start and slides to its end.
    void AssignPosition();
    // Every element slides from where it is back to its start.
    void CloseEverything();

    void CheckContent(ContentCheck& check) const;

private:
    void SlideAll(const std::vector<vec3>& to, bool fromStart);
};

}  // namespace mk::game
