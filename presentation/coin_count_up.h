#pragma once
// The coin counter the player sees: it counts up to the wallet's label instead of jumping,
// over `countSeconds`, and drops at once when coins are spent. The wallet's own label keeps the
// settled figure (and is not drawn); this one takes its look from it every frame.
#include <cstdint>

#include "platform/component.h"
#include "platform/fwd.h"

namespace mk::game {

class CoinCountUp : public Component {
    MK_TYPE(CoinCountUp)
public:
    Ref<UIText> source;  // the wallet's label
    Ref<UIText> label;   // the rolling figure
    float countSeconds = 0.6f;
    int32_t shown = 0;

    void OnFirstFrame() override;
    void OnFrame() override;

    // The figure a count from `from` up to `target` shows `elapsed` seconds into its `seconds`.
    static int32_t At(int32_t from, int32_t target, float elapsed, float seconds);

private:
    int32_t from_ = 0;    // where the running count started
    int32_t target_ = 0;  // where it goes
    float elapsed_ = 0.0f;
};

}  // namespace mk::game
