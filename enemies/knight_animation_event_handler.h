#pragma once
// The attack animation's two events: the hit window opens (the weapon's collider on, the
// enemy stands still) and closes.
#include "platform/component.h"
#include "platform/physics.h"

namespace mk::game {

class KnightAnimationEventHandler : public Component {
    MK_TYPE(KnightAnimationEventHandler)
public:
    Ref<Collider> weaponObj;

    void AttackEnable();
    void AttackDisable();

    bool hitWindowOpen() const { return onceHit; }

private:
    bool onceHit = false;
};

}  // namespace mk::game
