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

namespace {

constexpr const char* kKeptName = "Music";

bool SameClip(const AudioClip* a, const AudioClip* b) { return a == b || (a && b && a->file == b->file); }

// The source kept across scene loads, once a player has made it.
AudioSource* KeptSource(Engine& engine) {
    for (SceneObject* root : engine.RootObjects())
        if (root->keepsAcrossLoads() && root->name() == kKeptName)
            if (AudioSource* s = root->GetComponent<AudioSource>()) return s;
    return nullptr;
}

}  // namespace

AudioSource* MusicPlayer::Loop() {
    AudioSource* own = source.get();
    if (!own || own->object().keepsAcrossLoads()) return own;
    AudioSource* kept = KeptSource(engine());
    if (!kept) {
        SceneObject* carrier = engine().CreateObject(kKeptName);
        engine().KeepAcrossLoads(*carrier);
        kept = carrier->AddComponent<AudioSource>();
    }
    if (!SameClip(kept->clip.get(), own->clip.get())) {
        kept->Stop();
        kept->clip = own->clip;
    }
    kept->mute = own->mute;
    kept->loop = true;
    source = kept;
    return kept;
}

// Taken over at once, so whatever asks before the first frame (the settings) finds the loop.
void MusicPlayer::OnCreate() { Loop(); }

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
    AudioSource* s = Loop();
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
    if (AudioSource* s = Loop()) s->volume = duckedVolume;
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
