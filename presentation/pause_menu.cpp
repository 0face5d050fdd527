#include "presentation/pause_menu.h"

#include <algorithm>
#include <string>

#include "flow/game_manager.h"
#include "flow/game_over_manager.h"
#include "flow/game_player_pref_keys.h"
#include "flow/level_complete_manager.h"
#include "flow/reference_manager.h"
#include "platform/engine.h"
#include "platform/reflect.h"
#include "presentation/game_settings.h"

namespace mk::game {

Ref<PauseMenu> PauseMenu::instance;

namespace {

void Show(const Ref<SceneObject>& o, bool shown) {
    if (SceneObject* obj = o.get()) obj->SetActive(shown);
}

GameManager* Manager() {
    ReferenceManager* registry = ReferenceManager::instance.get();
    return registry ? registry->gameManager.get() : nullptr;
}

}  // namespace

void PauseMenu::Reflect(TypeBuilder<PauseMenu>& b) {
    using P = PauseMenu;
    b.Field("pauseButton", &P::pauseButton)
        .Field("pauseDialog", &P::pauseDialog)
        .Field("settingsDialog", &P::settingsDialog)
        .Field("speedButton", &P::speedButton)
        .Field("speedLabel", &P::speedLabel)
        .Method("Pause", &P::Pause)
        .Method("Resume", &P::Resume)
        .Method("RestartLevel", &P::RestartLevel)
        .Method("OpenSettings", &P::OpenSettings)
        .Method("CloseSettings", &P::CloseSettings)
        .Method("ToggleSpeed", &P::ToggleSpeed)
        .Method("PauseForWindow", &P::PauseForWindow);
}

void PauseMenu::OnCreate() {
    instance = this;
    speed_ = std::clamp(engine().store().GetInt(StoredKeys::GameSpeed, 1), 1, 2);
}

void PauseMenu::OnFirstFrame() {
    ShowSpeed();
    Show(speedButton, false);
    GameManager* manager = Manager();
    if (!manager) return;
    manager->gameStarFuncEvent.Add(this, &PauseMenu::OnFightStarted);
    if (LevelCompleteManager* won = manager->levelCompleteManager.get())
        won->levelCompleteFuncEvent.Add(this, &PauseMenu::OnOutcome);
    if (GameOverManager* lost = manager->gameOverManager.get())
        lost->gameOverFuncEvent.Add(this, &PauseMenu::OnOutcome);
}

void PauseMenu::Pause() {
    if (paused_) return;
    paused_ = true;
    Show(settingsDialog, false);
    Show(pauseDialog, true);
    engine().log().Info("paused");
}

void PauseMenu::Resume() {
    if (!paused_) return;
    paused_ = false;
    Show(pauseDialog, false);
    Show(settingsDialog, false);
    engine().log().Info("resumed");
}

void PauseMenu::RestartLevel() {
    GameManager* manager = Manager();
    if (!manager) return;
    // The new load happens at the end of a game frame, so the game must run again.
    Resume();
    GameManager::RestartWithoutStartCoins = true;
    manager->RetryBtn();
}

void PauseMenu::OpenSettings() {
    Show(pauseDialog, false);
    Show(settingsDialog, true);
}

void PauseMenu::CloseSettings() {
    Show(settingsDialog, false);
    Show(pauseDialog, paused_);
}

void PauseMenu::ToggleSpeed() {
    speed_ = speed_ == 1 ? 2 : 1;
    engine().store().SetInt(StoredKeys::GameSpeed, speed_);
    ShowSpeed();
}

void PauseMenu::PauseForWindow(bool focusOnly) {
    if (focusOnly && !GameSettings::IsOn(engine().store(), StoredKeys::PauseOnFocusLoss)) return;
    // At the outcome there is no game to stop; the outcome panel stays as it is.
    if (pauseButton && !pauseButton->activeInHierarchy()) return;
    Pause();
}

int PauseMenu::GameFramesPerShownFrame() const {
    if (paused_) return 0;
    return fighting_ ? speed_ : 1;
}

void PauseMenu::OnFightStarted() {
    fighting_ = true;
    Show(speedButton, true);
}

void PauseMenu::OnOutcome() {
    fighting_ = false;
    Show(speedButton, false);
    Show(pauseButton, false);
}

void PauseMenu::ShowSpeed() {
    if (UIText* label = speedLabel.get()) label->text = std::to_string(speed_) + "x";
}

}  // namespace mk::game
