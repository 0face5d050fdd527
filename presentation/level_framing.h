#pragma once
// Keeps the whole level in view on every phone shape. The level camera's field of view is
// vertical, so a screen narrower than `referenceAspect` would cut off the board's sides (in
// the fight, when the camera has moved in): there the vertical field widens until the
// horizontal one is as wide as at that shape. Wider screens keep the level's own field (they
// see more at the sides).
#include "platform/component.h"
#include "platform/fwd.h"

namespace mk::game {

class LevelFraming : public Component {
    MK_TYPE(LevelFraming)
public:
    float referenceAspect = 1080.0f / 1920.0f;  // width over height

    void OnFrame() override;

    // The vertical field of view (degrees) that shows at `aspect` at least the width that
    // `fieldOfView` shows at `referenceAspect`.
    static float FittedFieldOfView(float fieldOfView, float aspect, float referenceAspect);

private:
    Ref<Camera> camera_;
    float levelFieldOfView_ = 60.0f;  // the camera's own, as the level set it
};

}  // namespace mk::game
