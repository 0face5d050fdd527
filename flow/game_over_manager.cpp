/*
 * Runs the lost outcome as a timed sequence. GameOver notes the frame, asks BeginOutcome whether
 * it may go on and starts GameOverDelayed. That waits, reports the failed attempt, stops if an
 * outcome state is already set, waits one more second and then sets the GameOver state. The stored
 * attempt count, the event and the sound follow in that order.
 */
#include "flow/game_over_manager.h"

#include <stdexcept>

#include "flow/custom_analytics.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/outcome_sequence.h"
#include "flow/reference_manager.h"
#include "flow/saturating.h"
#include "platform/engine.h"
#include "presentation/sounds_manager.h"
#include "platform/reflect.h"

namespace mk::game {

void GameOverManager::Reflect(TypeBuilder<GameOverManager>& b) {
    b.Method("GameOver", &GameOverManager::GameOver);
}

void GameOverManager::GameOver(float time) {
    // Later calls keep the first frame, and it is noted even when BeginOutcome turns the call
    // down.
    if (!beganAtFrame_) beganAtFrame_ = engine().frameCount();
    if (!BeginOutcome(2)) return;
    // Stopping the earlier run keeps a single sequence alive, so one defeat is not reported and
    // counted twice.
    StopSequence(GameOverCor);
    GameOverCor = StartSequence(GameOverDelayed(time), "GameOverDelayed");
}

Sequence GameOverManager::GameOverDelayed(float time) {
    co_await Seconds(time);
    CustomAnaltyics* analytics = CustomAnaltyics::instance.get();
    GameData* data = GameData::instance.get();
    if (!analytics || !data) co_return;
    // Sent before the count is raised below, so a defeat on attempt 2 reports 2 and then stores 3.
    analytics->LevelFailedAnaltyics(data->GetLevelNumber(), data->GetLevelAttemptRate());

    ReferenceManager* registry = ReferenceManager::instance.get();
    GameManager* manager = registry ? registry->gameManager.get() : nullptr;
    if (!manager || manager->IsGameOverState() || manager->IsLevelCompleteState()) co_return;
    co_await Seconds(1.0f);
    // A second has passed: look the managers up again rather than trust what was held.
    registry = ReferenceManager::instance.get();
    manager = registry ? registry->gameManager.get() : nullptr;
    if (!manager) co_return;
    // Set ahead of the guarded block, so an exception in there leaves the state at GameOver.
    manager->SetGameOverState();

    RunGuarded(*this, "game over", [&] {
        GameData* store = GameData::instance.get();
        if (!store) throw std::runtime_error("the progress store is gone");
        // Stored before the listeners and the sound, so a failure in either cannot lose the
        // attempt.
        store->SetLevelAttemptRate(SaturatingAdd(store->GetLevelAttemptRate(), 1));
        gameOverFuncEvent.Raise();
        SoundsManager* sounds = registry->soundManager.get();
        if (!sounds) throw std::runtime_error("the sound manager is missing");
        sounds->PlayLevelFailSound(sounds->AS.get());
    });
}

}  // namespace mk::game
