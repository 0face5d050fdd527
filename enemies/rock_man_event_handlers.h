#pragma once
// The giant's animation events besides the throw itself. RockManGaintEventHandler shows the
// rock in its hand and holds the giant still from the pick-up to the release;
// GaintManWalkingDustEventHandler raises dust under the foot that lands.
#include "platform/component.h"

namespace mk::game {

class RockManGaintEventHandler : public Component {
    MK_TYPE(RockManGaintEventHandler)
public:
    Ref<SceneObject> rockInHand;

    void EnableRockInHand();
    void DisableRockInHand();
};

class GaintManWalkingDustEventHandler : public Component {
    MK_TYPE(GaintManWalkingDustEventHandler)
public:
    Ref<SceneObject> rightFootDust;
    Ref<SceneObject> leftFootDust;

    void RightFootDustShow();
    void LeftFootDustShow();

private:
    static void Show(SceneObject* shown, SceneObject* hidden);
};

}  // namespace mk::game
