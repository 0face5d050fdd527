#pragma once
// The player's settings, kept in the store with the progress and applied the moment they
// change: sound effects, music, vibration and pausing when the window loses focus. Each is a
// toggle button of the settings dialog whose label says its state.
#include <string>

#include "platform/component.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace mk::game {

class SoundsManager;
class MusicPlayer;

class GameSettings : public Component {
    MK_TYPE(GameSettings)
public:
    static Ref<GameSettings> instance;

    Ref<SoundsManager> sounds;  // its three sources are muted while effects are off
    Ref<MusicPlayer> music;
    Ref<UIText> soundEffectsLabel;
    Ref<UIText> musicLabel;
    Ref<UIText> vibrationLabel;
    Ref<UIText> pauseOnFocusLossLabel;

    // A setting's stored state; a key never stored reads as on.
    static bool IsOn(KeyValueStore& store, const std::string& key);

    void OnCreate() override { instance = this; }
    void OnFirstFrame() override { Apply(); }

    void ToggleSoundEffects() { Toggle(soundEffectsKey()); }
    void ToggleMusic() { Toggle(musicKey()); }
    void ToggleVibration() { Toggle(vibrationKey()); }
    void TogglePauseOnFocusLoss() { Toggle(focusKey()); }
    // Brings the sources, the music and the labels in line with the stored settings.
    void Apply();

private:
    void Toggle(const std::string& key);
    static const std::string& soundEffectsKey();
    static const std::string& musicKey();
    static const std::string& vibrationKey();
    static const std::string& focusKey();
};

}  // namespace mk::game
