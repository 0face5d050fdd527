#pragma once
// An enemy's weapon: the damage of one hit, taken from the enemy's kind.
#include "platform/component.h"

namespace mk::game {

class AiWeaponInfo : public Component {
    MK_TYPE(AiWeaponInfo)
public:
    float damage = 0.0f;

    void OnFirstFrame() override;
};

}  // namespace mk::game
