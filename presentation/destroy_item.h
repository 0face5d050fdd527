#pragma once
// An effect that removes itself: its object is destroyed two seconds after its first frame.
#include "platform/component.h"

namespace mk::game {

class DestroyItem : public Component {
    MK_TYPE(DestroyItem)
public:
    static constexpr float kLifetime = 2.0f;  // seconds of game time
    void OnFirstFrame() override;
};

}  // namespace mk::game
