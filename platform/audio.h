#pragma once
// Audio: clips (WAV files under content/), audio sources on scene objects, and the module that
// plays them through one of two backends:
//   - silent: no device; it keeps the same voices and limits as the mixer with game-time
//     lengths, and records every play (tests, headless runs, machines without sound);
//   - mixer: SDL_mixer on the real device.
// AddAudio(engine, true) opens the device, and when there is none the game runs silent and
// says so once in the log; it never fails for lack of a device.
//
// A source has voices of two kinds:
//   - Play(): its own clip on its own voice; playing again restarts it from the start.
//   - PlayOneShot(clip, scale): a voice from a shared pool that overlaps whatever the source
//     plays already; when every pooled voice is busy, the oldest one is taken over.
// Volume and mute apply to every voice of the source, also while they play (changes reach
// the backend in the frame's audio step); mute keeps the volume and only silences. A muted
// source still plays: the silent backend records the play with `muted` set, the mixer plays it
// at level 0, so unmuting mid-clip is heard. Stop() ends every voice of the source, and so
// does disabling or destroying it.
//
// Nothing about a missing sound crashes or plays: a Play() without a clip, a PlayOneShot()
// without one, and a clip whose file is missing or is not a readable WAV each give one error
// line (per source and call, or per file) and sound nothing, on both backends alike.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/data_asset.h"
#include "platform/engine.h"

namespace mk {

class AudioClip : public DataAsset {
    MK_TYPE(AudioClip)
public:
    std::string file;  // WAV file, relative to the content folder (or an absolute path)
    // The file name without folder and extension ("tap" for "sounds/tap.wav").
    std::string name() const;
};

class AudioSource : public Component {
    MK_TYPE(AudioSource)
public:
    Ref<AudioClip> clip;
    float volume = 1;  // 0..1
    bool mute = false;
    bool loop = false;          // for Play()
    bool playOnEnable = false;  // Play() each time the source becomes active and enabled

    // Plays `clip` once over whatever the source is playing, at volume * volumeScale.
    void PlayOneShot(AudioClip* oneShot, float volumeScale = 1.0f);
    // Plays the source's own clip from the start (looping if `loop`).
    void Play();
    void Stop();
    // Any voice of this source sounds (its own clip or a one-shot).
    bool isPlaying() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

// Limits shared by both backends, so a headless run hears what a phone would.
inline constexpr int kAudioSourceVoices = 64;   // sources with a voice of their own (Play)
inline constexpr int kAudioOneShotVoices = 32;  // overlapping one-shots, all sources together

struct AudioClipInfo {
    std::string name;  // AudioClip::name()
    std::string path;  // resolved file path
    double length = 0;  // seconds, from the file's header
};

// One request to sound a clip.
struct AudioRequest {
    uint64_t source = 0;     // AudioSource instance id
    std::string sourceName;  // its object's name
    AudioClipInfo clip;
    float volume = 1;  // the source's volume, 0..1
    float scale = 1;   // one-shot volume scale (1 for Play)
    bool muted = false;
    bool loop = false;
    bool oneShot = false;
    double time = 0;  // game time of the request
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    virtual void Start(const AudioRequest& request) = 0;
    virtual void Stop(uint64_t source) = 0;
    virtual void SetSourceVolume(uint64_t source, float volume, bool muted) = 0;
    virtual bool IsPlaying(uint64_t source) const = 0;
    virtual int VoiceCount() const = 0;  // voices sounding now, every source together
    // The source is gone: its voices stop and its own voice is free for another.
    virtual void ReleaseSource(uint64_t source) = 0;
    virtual void SetPaused(bool paused) = 0;
    // Once per frame, with the game time.
    virtual void Update(double time) = 0;
};

// What the silent backend heard.
struct AudioPlay {
    std::string clip;  // clip name
    std::string file;
    uint64_t source = 0;
    std::string sourceName;
    bool oneShot = false;
    float volume = 1;  // what would be heard unmuted: source volume * one-shot scale
    bool muted = false;
    bool loop = false;
    double time = 0;
    bool audible() const { return !muted && volume > 0; }
};

class SilentAudio : public AudioBackend {
public:
    const char* name() const override { return "silent"; }
    void Start(const AudioRequest& request) override;
    void Stop(uint64_t source) override;
    void SetSourceVolume(uint64_t, float, bool) override {}
    bool IsPlaying(uint64_t source) const override;
    int VoiceCount() const override { return static_cast<int>(voices_.size()); }
    void ReleaseSource(uint64_t source) override;
    void SetPaused(bool paused) override { paused_ = paused; }
    void Update(double time) override;

    const std::vector<AudioPlay>& plays() const { return plays_; }
    void ClearPlays() { plays_.clear(); }

private:
    struct Voice {
        uint64_t source;
        bool oneShot;  // from the pool
        double start;  // game time of the request
        double length;  // seconds; infinite when looping
        double played;  // seconds heard so far (pauses do not count)
        uint64_t started;  // order of starting, for taking over the oldest one-shot
    };
    std::vector<AudioPlay> plays_;
    std::vector<Voice> voices_;
    std::vector<uint64_t> ownVoices_;  // sources holding a voice of their own
    double now_ = 0;  // game time of the last Update
    bool paused_ = false;
    uint64_t started_ = 0;
};

// The SDL_mixer backend on the default device; null (with the reason) when it cannot open.
std::unique_ptr<AudioBackend> OpenMixerAudio(Log& log, std::string& whyNot);

class AudioModule : public EngineModule {
public:
    AudioModule(Engine& engine, std::unique_ptr<AudioBackend> backend, std::filesystem::path contentRoot);

    AudioBackend& backend() { return *backend_; }
    const AudioBackend& backend() const { return *backend_; }
    bool isSilent() const { return recorder_ != nullptr; }
    // The silent backend's record of plays; null with a real device.
    SilentAudio* recorder() { return recorder_; }

    const std::filesystem::path& contentRoot() const { return contentRoot_; }
    void SetContentRoot(std::filesystem::path root) { contentRoot_ = std::move(root); }
    // Where the clip's file is and how long it lasts (the header is read once per file);
    // nothing, after one error line per file, when the file cannot be read as a WAV.
    std::optional<AudioClipInfo> Resolve(const AudioClip& clip);

    // Used by AudioSource.
    void Start(AudioSource& source, const AudioClip* clip, float scale, bool oneShot);
    void Stop(const AudioSource& source);
    bool IsPlaying(const AudioSource& source) const;
    void Release(const AudioSource& source);

    // All sound stops (the app went to the background) or goes on.
    void SetPaused(bool paused) { backend_->SetPaused(paused); }

    void Advance(Engine& engine, double dt) override;

private:
    struct Known {
        Ref<AudioSource> source;
        float volume;
        bool muted;
    };
    std::unique_ptr<AudioBackend> backend_;
    SilentAudio* recorder_ = nullptr;
    std::filesystem::path contentRoot_;
    std::map<uint64_t, Known> sources_;  // sources that have played, by instance id
    void ErrorOnce(const std::string& text);

    std::map<std::string, double> lengths_;  // WAV lengths by path (-1: unreadable)
    std::set<std::string> reported_;
    Engine& engine_;
};

// Adds the audio module (once; later calls return the same module). With `realDevice` it
// opens the device and falls back to silent when there is none.
AudioModule& AddAudio(Engine& engine, bool realDevice, std::filesystem::path contentRoot = {});

// The length in seconds of a PCM WAV file, or a negative number when it cannot be read.
double WavFileLength(const std::filesystem::path& path);

}  // namespace mk
