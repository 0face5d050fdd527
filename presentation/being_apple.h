#pragma once
// A collectible in the level: once activated it drops, then turns into a screen icon that
// glides toward the coin counter.
#include "platform/camera.h"
#include "platform/component.h"
#include "platform/sequence.h"

namespace mk::game {

class BeingApple : public Component {
    MK_TYPE(BeingApple)
public:
    Ref<SceneObject> Prefb;  // template of the flying icon

    void OnFirstFrame() override;
    void OnFrame() override;
    void ActivateApple();

    SceneObject* icon() const { return clone.get(); }
    bool collected() const { return IsCollected; }
    bool moving() const { return startMoving; }

private:
    Sequence Apple();

    Ref<SceneObject> barParent;
    Ref<SceneObject> targetPos;
    Ref<SceneObject> clone;
    bool IsCollected = false;
    Ref<Camera> Cam;
    bool startMoving = false;
};

}  // namespace mk::game
