#include "presentation/music_player.h"

#include "flow/game_manager.h"
#include "flow/game_over_manager.h"
#include "flow/game_player_pref_keys.h"
#include "flow/level_complete_manager.h"
#include "flow/reference_manager.h"
#include "platform/engine.h"
#include "platform/reflect.h"
#include "presentation/game_settings.h"
#include "presentation/sounds_manager.h"

namespace mk::game {

void MusicPlayer::Reflect(TypeBuilder<MusicPlayer>& b) {
    using M = MusicPlayer;
    b.Field("source", &M::source)
        .Field("volume", &M::volume)
        .Field("duckedVolume", &M::duckedVolume)
        .Field("duckExtraSeconds", &M::duckExtraSeconds)
        .Method("SetOn", &M::SetOn)
        .Method("Duck", &M::Duck);
}

void MusicPlayer::OnFirstFrame() {
    SetOn(GameSettings::IsOn(engine().store(), StoredKeys::MusicOn));
    ReferenceManager* registry = ReferenceManager::instance.get();
    GameManager* manager = registry ? registry->gameManager.get() : nullptr;
    if (!manager) return;
    if (LevelCompleteManager* won = manager->levelCompleteManager.get())
        won->levelCompleteFuncEvent.Add(this, &MusicPlayer::OnLevelComplete);
    if (GameOverManager* lost = manager->gameOverManager.get())
        lost->gameOverFuncEvent.Add(this, &MusicPlayer::OnGameOver);
}

void MusicPlayer::SetOn(bool on) {
    AudioSource* s = source.get();
    if (!s) return;
    if (!on) {
        s->Stop();
        return;
    }
    s->loop = true;
    s->volume = ducked_ ? duckedVolume : volume;
    if (!s->isPlaying()) s->Play();
}

void MusicPlayer::Duck(float seconds) {
    ducked_ = true;
    if (AudioSource* s = source.get()) s->volume = duckedVolume;
    StopSequence("ComeBackAfter");
    StartSequence(ComeBackAfter(seconds), "ComeBackAfter");
}

Sequence MusicPlayer::ComeBackAfter(float seconds) {
    co_await Seconds(seconds);
    ducked_ = false;
    if (AudioSource* s = source.get()) s->volume = volume;
}

void MusicPlayer::OnLevelComplete() {
    SoundsManager* sounds = ReferenceManager::instance ? ReferenceManager::instance->soundManager.get() : nullptr;
    DuckUnder(sounds ? &sounds->WinNew : nullptr);
}

void MusicPlayer::OnGameOver() {
    SoundsManager* sounds = ReferenceManager::instance ? ReferenceManager::instance->soundManager.get() : nullptr;
    DuckUnder(sounds ? &sounds->levelFailSoundNew : nullptr);
}

void MusicPlayer::DuckUnder(const Ref<AudioClip>* jingle) {
    double length = 0;
    if (AudioModule* audio = engine().module<AudioModule>(); audio && jingle && jingle->get())
        if (auto info = audio->Resolve(**jingle)) length = info->length;
    Duck(static_cast<float>(length) + duckExtraSeconds);
}

}  // namespace mk::game
