#pragma once
// The outcome panel's "+N coins": the coins the level pays, all of its earnings after a win
// (share 1), half after a loss (share 2).
#include <cstdint>

#include "platform/component.h"
#include "platform/fwd.h"

namespace mk::game {

class OutcomeCoinsLabel : public Component {
    MK_TYPE(OutcomeCoinsLabel)
public:
    Ref<UIText> label;
    int32_t share = 1;

    void OnEnable() override { Refresh(); }
    void OnFrame() override { Refresh(); }

    static std::string Text(int32_t earnings, int32_t share);

private:
    void Refresh();
};

}  // namespace mk::game
