#pragma once
// The enemies-left counter of the fight: its label shows how many of the level's enemies are
// still to be killed, "Enemies left: N".
#include <cstdint>

#include "platform/component.h"
#include "platform/fwd.h"

namespace mk::game {

class EnemiesLeftCounter : public Component {
    MK_TYPE(EnemiesLeftCounter)
public:
    Ref<UIText> label;
    int32_t left = 0;  // as the label shows it

    void OnEnable() override { Refresh(); }
    void OnFrame() override { Refresh(); }

private:
    void Refresh();
};

}  // namespace mk::game
