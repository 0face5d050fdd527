#pragma once
// The enemies-left counter of the fight: its label shows how many of the level's enemies are
// still to be killed, "Enemies left: N".
#include <cstdint>
#include <string>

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
    // The text last written and the count it shows: a label that still holds it while the
    // count is the same would get the very same text again, so it is not built anew.
    std::string shown_;
    int32_t shownLeft_ = 0;
};

}  // namespace mk::game
