/*
 * Runs the won outcome as a timed sequence. LevelComplete notes the first frame, asks BeginOutcome
 * whether it may go on and starts LevelCompleteDelayed. After the wait that clears the retry
 * count, reports the win and, if the fight is still on, sets the LevelComplete state, resets the
 * attempt count, raises the event and plays the sound.
 */
#include "flow/level_complete_manager.h"

#include <stdexcept>

#include "flow/custom_analytics.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/outcome_sequence.h"
#include "flow/reference_manager.h"
#include "platform/engine.h"
#include "presentation/sounds_manager.h"
#include "platform/reflect.h"

namespace mk::game {

void LevelCompleteManager::Reflect(TypeBuilder<LevelCompleteManager>& b) {
    b.Method("LevelComplete", &LevelCompleteManager::LevelComplete);
}

void LevelCompleteManager::LevelComplete(float time) {
    if (!beganAtFrame_) beganAtFrame_ = engine().frameCount();
    if (!BeginOutcome(1)) return;
    StopSequence(LevelCompleteCor);
    LevelCompleteCor = StartSequence(LevelCompleteDelayed(time), "LevelCompleteDelayed");
}

Sequence LevelCompleteManager::LevelCompleteDelayed(float time) {
    co_await Seconds(time);
    // Cleared before the lookups, so the next level's retries count from 1 even when analytics or
    // data is missing.
    GameManager::AttemptToRetry = 0;
    CustomAnaltyics* analytics = CustomAnaltyics::instance.get();
    GameData* data = GameData::instance.get();
    if (!analytics || !data) co_return;
    analytics->LevelCompleteAnaltyics(data->GetLevelNumber(), data->GetLevelAttemptRate());

    ReferenceManager* registry = ReferenceManager::instance.get();
    GameManager* manager = registry ? registry->gameManager.get() : nullptr;
    // Only a running fight can be won: a game over set during the wait ends the sequence here.
    if (!manager || !manager->IsGamePlayState()) co_return;
    manager->SetLevelCompleteState();

    RunGuarded(*this, "level complete", [&] {
        // The report above has already read the old value: a win on attempt 3 reports 3, then the
        // next level starts at 1.
        data->SetLevelAttemptRate(1);
        levelCompleteFuncEvent.Raise();
        SoundsManager* sounds = registry->soundManager.get();
        if (!sounds) throw std::runtime_error("the sound manager is missing");
        sounds->PlayLevelWinSound(sounds->AS.get());
    });
}

}  // namespace mk::game
