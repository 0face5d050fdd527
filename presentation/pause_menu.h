#pragma once
// Pausing and the fight's speed. The pause button opens the pause dialog (resume, restart the
// level, settings); the window going to the background, or losing focus when the player
// wants that, opens it too. While paused no game frame runs: the loop that shows the frames
// asks GameFramesPerShownFrame() how many to run, and runs only the pointer and the HUD while
// it answers 0. The speed button (shown during the fight) switches between 1x and 2x; the
// choice is stored and kept for the next fights.
#include <cstdint>

#include "platform/component.h"
#include "platform/ui.h"

namespace mk::game {

class PauseMenu : public Component {
    MK_TYPE(PauseMenu)
public:
    static Ref<PauseMenu> instance;

    Ref<SceneObject> pauseButton;
    Ref<SceneObject> pauseDialog;
    Ref<SceneObject> settingsDialog;
    Ref<SceneObject> speedButton;
    Ref<UIText> speedLabel;

    void OnCreate() override;
    void OnFirstFrame() override;

    void Pause();
    void Resume();
    // Starts the level again, as a retry does.
    void RestartLevel();
    void OpenSettings();
    void CloseSettings();
    void ToggleSpeed();
    // The window went to the background (always pauses) or only lost the focus (pauses when
    // the stored setting says so).
    void PauseForWindow(bool focusOnly);

    bool paused() const { return paused_; }
    int32_t gameSpeed() const { return speed_; }
    bool fighting() const { return fighting_; }
    // Game frames one shown frame runs: 0 while paused, the chosen speed during the fight,
    // 1 otherwise.
    int GameFramesPerShownFrame() const;

private:
    void OnFightStarted();
    void OnOutcome();
    void ShowSpeed();
    bool paused_ = false;
    bool fighting_ = false;
    int32_t speed_ = 1;
};

}  // namespace mk::game
