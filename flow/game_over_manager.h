#pragma once
// The game-over sequence, started when the princess dies.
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

private:
    Sequence GameOverDelayed(float time);
    SequenceHandle GameOverCor;
};

}  // namespace mk::game
