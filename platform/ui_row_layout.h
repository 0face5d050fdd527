#pragma once
// Lays out the active children of a UI element in one row, left to right in hierarchy order,
// `spacing` reference pixels apart; inactive children take no room. With `fitWidth` the
// element's own width becomes the row's, so where it is anchored decides where the row sits
// (a centred element centres the row). Runs every frame, so a child shown or hidden is placed
// before the next frame's pointer events.
#include "platform/component.h"

namespace mk {

class UIRowLayout : public Component {
    MK_TYPE(UIRowLayout)
public:
    float spacing = 0.0f;
    bool fitWidth = true;

    void OnFrame() override { Arrange(); }
    void Arrange();
};

}  // namespace mk
