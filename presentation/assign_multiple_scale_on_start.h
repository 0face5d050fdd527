#pragma once
// Grows a list of objects from a start to an end scale, one after another, whenever its object
// is shown: the shop's buttons pop in with it.
#include <vector>

#include "platform/component.h"
#include "platform/tween.h"

namespace mk::game {

class AssignMultipleScaleOnStart : public Component {
    MK_TYPE(AssignMultipleScaleOnStart)
public:
    vec3 ScaleStart{0.0f};  // local scale each object jumps to first
    vec3 ScaleEnd{1.0f};
    std::vector<Ref<SceneObject>> ObjToScale;
    float speed = 0.0f;  // seconds each scaling takes
    bool OnEnableBool = false;
    float DelayFactor = 0.0f;  // each object starts this much after the one before it
    float initialDelay = 0.0f;
    Ease SpeedType = Ease::Linear;
    // For copies of one template shown together (the shop's buttons are clones of one button):
    // the copies take turns as if their lists were one list in hierarchy order, so each waits
    // for the lists of the shown siblings before it.
    bool cascadeWithSiblings = false;

    void OnEnable() override;
    void OnDisable() override;

    void AssignScales();

private:
    int ShownSiblingsBefore() const;
};

}  // namespace mk::game
