#pragma once
// A hint for a button that is still locked: a press on it while it cannot be used shows the
// hint (READY's "Place a tower first") for a moment and shakes the button sideways. It sits on
// the button's object.
#include "platform/component.h"
#include "platform/fwd.h"
#include "platform/sequence.h"

namespace mk::game {

class LockedButtonHint : public Component {
    MK_TYPE(LockedButtonHint)
public:
    Ref<SceneObject> hint;      // inactive until shown
    float showSeconds = 1.6f;
    float shakeDistance = 18.0f;  // canvas pixels at the first swing
    float shakeSeconds = 0.3f;

    void OnPointerPress() override;
    void OnDisable() override;

    bool hintShown() const;
    bool shaking() const { return shaking_; }

private:
    Sequence HideHintAfter(float seconds);
    Sequence Shake();
    void EndShake();

    bool shaking_ = false;
    float restX_ = 0.0f;  // the button's anchored x before the shake
};

}  // namespace mk::game
