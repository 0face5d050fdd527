#pragma once
// The level-complete sequence, started when the last enemy dies.
#include <cstdint>
#include <optional>

#include "platform/component.h"
#include "platform/event.h"
#include "platform/sequence.h"

namespace mk::game {

class LevelCompleteManager : public Component {
    MK_TYPE(LevelCompleteManager)
public:
    using LevelCompleteFunc = Event<>;

    LevelCompleteFunc levelCompleteFuncEvent;

    // `time`: seconds before the delayed part looks at the state. Callers check isGameOver.
    void LevelComplete(float time);

    // The frame this outcome first began on (nothing while it has not): reports and tests
    // read which outcome came first.
    std::optional<uint64_t> beganAtFrame() const { return beganAtFrame_; }

private:
    std::optional<uint64_t> beganAtFrame_;
    Sequence LevelCompleteDelayed(float time);
    SequenceHandle LevelCompleteCor;
};

}  // namespace mk::game
