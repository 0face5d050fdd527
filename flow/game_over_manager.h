#pragma once
// The game-over sequence, started when the princess dies.
#include <cstdint>
#include <optional>

#include "platform/component.h"
#include "platform/event.h"
#include "platform/sequence.h"

namespace mk::game {

class GameOverManager : public Component {
    MK_TYPE(GameOverManager)
public:
    using GameOverFunc = Event<>;

    GameOverFunc gameOverFuncEvent;

    // `time`: seconds before the delayed part looks at the state. Callers check isGameOver.
    void GameOver(float time);

    // The frame this outcome first began on (nothing while it has not): reports and tests
    // read which outcome came first.
    std::optional<uint64_t> beganAtFrame() const { return beganAtFrame_; }

private:
    std::optional<uint64_t> beganAtFrame_;
    Sequence GameOverDelayed(float time);
    SequenceHandle GameOverCor;
};

}  // namespace mk::game
