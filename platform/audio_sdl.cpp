// The SDL_mixer backend of the audio module.
//
// Channels: the first kAudioSourceVoices are reserved, one per source that plays its own
// clip (Mix_PlayChannel on a busy channel starts over, which is what Play means); the next
// kAudioOneShotVoices form a group for one-shots, where a free channel is taken or else the
// oldest is stolen. Mix_ChannelFinished runs on the audio thread (and inside our own halts and
// replacing plays), so it only raises a flag per channel that Update reads on the game thread.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>

#include "platform/audio.h"
#include "platform/audio_device.h"

namespace mk {

namespace {

constexpr int kFirstOneShot = kAudioSourceVoices;
constexpr int kChannels = kAudioSourceVoices + kAudioOneShotVoices;
constexpr int kOneShotGroup = 1;

std::array<std::atomic<bool>, kChannels> gFinished{};
std::atomic<bool> gOpen{false};  // the mixer is one per process

void ChannelFinished(int channel) {
    if (channel >= 0 && channel < kChannels) gFinished[channel].store(true);
}

int Level(float volume, bool muted) {
    if (muted) return 0;
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

class MixerAudio : public AudioBackend {
public:
    explicit MixerAudio(Log& log) : log_(log) {}

    ~MixerAudio() override {
        Mix_ChannelFinished(nullptr);
        Mix_HaltChannel(-1);
        for (auto& [path, chunk] : chunks_)
            if (chunk) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        gOpen.store(false);
    }

    const char* name() const override { return "mixer"; }

    void Start(const AudioRequest& r) override {
        Mix_Chunk* chunk = Chunk(r.clip);
        if (!chunk) return;
        int ch = r.oneShot ? -1 : OwnChannel(r.source);
        float scale = 1.0f;
        if (ch < 0) {
            ch = Mix_GroupAvailable(kOneShotGroup);
            if (ch < 0) ch = Mix_GroupOldest(kOneShotGroup);
            if (ch < 0) return;
            scale = r.scale;
        }
        channels_[ch] = {r.source, scale};
        Mix_Volume(ch, Level(r.volume * scale, r.muted));
        if (Mix_PlayChannel(ch, chunk, r.loop ? -1 : 0) < 0) {
            log_.Error("audio: cannot play '" + r.clip.path + "': " + Mix_GetError());
            if (ch >= kFirstOneShot) channels_[ch].owner = 0;
        }
        // The flag may be up for the sound this play replaced; it is not this one's end.
        gFinished[ch].store(false);
    }

    void Stop(uint64_t source) override {
        for (int ch = 0; ch < kChannels; ++ch) {
            if (channels_[ch].owner != source) continue;
            Mix_HaltChannel(ch);
            gFinished[ch].store(false);
            if (ch >= kFirstOneShot) channels_[ch].owner = 0;
        }
    }

    void SetSourceVolume(uint64_t source, float volume, bool muted) override {
        for (int ch = 0; ch < kChannels; ++ch)
            if (channels_[ch].owner == source) Mix_Volume(ch, Level(volume * channels_[ch].scale, muted));
    }

    bool IsPlaying(uint64_t source) const override {
        for (int ch = 0; ch < kChannels; ++ch)
            if (channels_[ch].owner == source && Mix_Playing(ch)) return true;
        return false;
    }

    int VoiceCount() const override { return Mix_Playing(-1); }

    void ReleaseSource(uint64_t source) override {
        Stop(source);
        auto it = own_.find(source);
        if (it == own_.end()) return;
        channels_[it->second].owner = 0;
        own_.erase(it);
    }

    void SetPaused(bool paused) override {
        if (paused) Mix_Pause(-1);
        else Mix_Resume(-1);
    }

    void Update(double) override {
        // A one-shot channel that finished belongs to no source any more.
        for (int ch = kFirstOneShot; ch < kChannels; ++ch)
            if (gFinished[ch].exchange(false)) channels_[ch].owner = 0;
    }

private:
    struct Channel {
        uint64_t owner = 0;
        float scale = 1.0f;
    };

    Mix_Chunk* Chunk(const AudioClipInfo& clip) {
        auto it = chunks_.find(clip.path);
        if (it != chunks_.end()) return it->second;
        Mix_Chunk* chunk = Mix_LoadWAV(clip.path.c_str());
        if (!chunk) log_.Error("audio clip '" + clip.name + "': cannot load '" + clip.path + "': " + Mix_GetError());
        chunks_.emplace(clip.path, chunk);  // a failure is remembered too, so it is reported once
        return chunk;
    }

    // The reserved channel of a source, taken on its first Play; -1 once all are taken.
    int OwnChannel(uint64_t source) {
        auto it = own_.find(source);
        if (it != own_.end()) return it->second;
        for (int ch = 0; ch < kFirstOneShot; ++ch) {
            if (channels_[ch].owner != 0) continue;
            channels_[ch].owner = source;
            own_.emplace(source, ch);
            return ch;
        }
        if (!warnedFull_) {
            warnedFull_ = true;
            log_.Error("audio: more than " + std::to_string(kAudioSourceVoices) +
                       " sources play their own clips; the rest share the one-shot voices");
        }
        return -1;
    }

    Log& log_;
    std::array<Channel, kChannels> channels_{};
    std::map<uint64_t, int> own_;
    std::map<std::string, Mix_Chunk*> chunks_;
    bool warnedFull_ = false;
};

std::unique_ptr<AudioBackend> OpenSdlMixer(Log& log, std::string& whyNot) {
    if (gOpen.exchange(true)) {
        whyNot = "the audio device is already open for another engine";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        whyNot = SDL_GetError();
        gOpen.store(false);
        return nullptr;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        whyNot = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        gOpen.store(false);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    Mix_ReserveChannels(kAudioSourceVoices);
    Mix_GroupChannels(kFirstOneShot, kChannels - 1, kOneShotGroup);
    for (auto& f : gFinished) f.store(false);
    Mix_ChannelFinished(&ChannelFinished);
    return std::make_unique<MixerAudio>(log);
}

// Wherever this code is present (the loaded media module, or a program linking it), the real
// device opens through it.
[[maybe_unused]] const bool kMixerNamed = (SetMixerOpener(&OpenSdlMixer), true);

}  // namespace

}  // namespace mk
