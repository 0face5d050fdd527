/*
 * Turns the stored integers into muted or sounding sources, the music's state and the dialog's
 * labels. A toggle flips one key in the engine's store and then runs Apply, which reads all four
 * keys again, so the store alone holds the state and no copy can drift from it. Apply gives the
 * same result however often it runs.
 */
#include "presentation/game_settings.h"

#include "flow/game_player_pref_keys.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/reflect.h"
#include "presentation/music_player.h"
#include "presentation/sounds_manager.h"

namespace mk::game {

Ref<GameSettings> GameSettings::instance;

void GameSettings::Reflect(TypeBuilder<GameSettings>& b) {
    using G = GameSettings;
    b.Field("sounds", &G::sounds)
        .Field("music", &G::music)
        .Field("soundEffectsLabel", &G::soundEffectsLabel)
        .Field("musicLabel", &G::musicLabel)
        .Field("vibrationLabel", &G::vibrationLabel)
        .Field("pauseOnFocusLossLabel", &G::pauseOnFocusLossLabel)
        .Method("ToggleSoundEffects", &G::ToggleSoundEffects)
        .Method("ToggleMusic", &G::ToggleMusic)
        .Method("ToggleVibration", &G::ToggleVibration)
        .Method("TogglePauseOnFocusLoss", &G::TogglePauseOnFocusLoss)
        .Method("Apply", &G::Apply);
}

const std::string& GameSettings::soundEffectsKey() { return StoredKeys::SoundEffectsOn; }
const std::string& GameSettings::musicKey() { return StoredKeys::MusicOn; }
const std::string& GameSettings::vibrationKey() { return StoredKeys::VibrationOn; }
const std::string& GameSettings::focusKey() { return StoredKeys::PauseOnFocusLoss; }

bool GameSettings::IsOn(KeyValueStore& store, const std::string& key) { return store.GetInt(key, 1) != 0; }

void GameSettings::Toggle(const std::string& key) {
    KeyValueStore& store = engine().store();
    // A key never stored reads as 1, so the first toggle of a setting writes 0 and turns it off.
    store.SetInt(key, IsOn(store, key) ? 0 : 1);
    Apply();
}

namespace {

void Label(const Ref<UIText>& label, const char* what, bool on) {
    if (UIText* t = label.get()) t->text = std::string(what) + (on ? ": ON" : ": OFF");
}

}  // namespace

void GameSettings::Apply() {
    KeyValueStore& store = engine().store();
    const bool effects = IsOn(store, soundEffectsKey());
    // Each reference is checked on its own, so one missing source does not keep the others from
    // being muted.
    if (SoundsManager* s = sounds.get())
        for (const Ref<AudioSource>* source : {&s->AS, &s->MultipurposeAS, &s->cannnonMissileFire})
            if (AudioSource* a = source->get()) a->mute = !effects;
    const bool musicOn = IsOn(store, musicKey());
    if (MusicPlayer* m = music.get()) m->SetOn(musicOn);
    Label(soundEffectsLabel, "Sound effects", effects);
    Label(musicLabel, "Music", musicOn);
    // For these two only the labels change here; their state stays in the store for IsOn to read.
    Label(vibrationLabel, "Vibration", IsOn(store, vibrationKey()));
    Label(pauseOnFocusLossLabel, "Pause when away", IsOn(store, focusKey()));
}

}  // namespace mk::game
