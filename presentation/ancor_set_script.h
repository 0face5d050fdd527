#pragma once
// Sets its UI element's anchored position, anchors and pivot once, on its first frame (the
// element sits inside another one, whose rect the anchors are fractions of).
#include "platform/component.h"
#include "platform/fwd.h"

namespace mk::game {

class AncorSetScript : public Component {
    MK_TYPE(AncorSetScript)
public:
    float x = 0.0f, y = 0.0f;          // anchored position
    float aminx = 0.0f, aminy = 0.0f;  // anchor min
    float amaxx = 0.0f, amaxy = 0.0f;  // anchor max
    float apivotx = 0.0f, apivoty = 0.0f;

    void OnFirstFrame() override;

    // Content rule: it sits on a UI element.
    void CheckContent(ContentCheck& check) const;
};

}  // namespace mk::game
