#pragma once
// The level-complete sequence, started when the last enemy dies.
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

private:
    Sequence LevelCompleteDelayed(float time);
    SequenceHandle LevelCompleteCor;
};

}  // namespace mk::game
