#pragma once
// The rectangle of a UI element on the canvas, in reference pixels (1080 x 1920, portrait).
// Anchors are fractions of the parent rect; the anchored position is the offset of the pivot
// from the anchor point.
#include "platform/component.h"

namespace mk {

class UIRect : public Component {
    MK_TYPE(UIRect)
public:
    vec2 anchorMin{0.5f, 0.5f};
    vec2 anchorMax{0.5f, 0.5f};
    vec2 pivot{0.5f, 0.5f};
    vec2 anchoredPosition{0.0f, 0.0f};
    vec2 sizeDelta{100.0f, 100.0f};
};

}  // namespace mk
