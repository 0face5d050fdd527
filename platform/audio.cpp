/*
 * Turns play calls on scene sources into requests for an audio backend, and supplies the silent
 * backend that only simulates and records them. A source finds the module through its engine; the
 * module resolves the clip to a path and length, builds a request and passes it on, so a clip that
 * fails to resolve never reaches a backend. The source's instance id ties together the module's
 * map, the backend's voices and its reserved slots. Once per frame Advance forwards volume and
 * mute differences, then moves the backend's clock. Stopping ends voices, while releasing also
 * gives up the source's slot.
 */
#include "platform/audio.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <limits>
#include "platform/reflect.h"

namespace mk {

namespace {
// Played time is a sum of frame steps and can land just short of the length: ten steps of 0.1 add
// up to slightly under 1.0. Without this slack such a voice would last one more frame.
constexpr double kTimeEpsilon = 1e-9;

// Built byte by byte, so the host's byte order does not matter: 10 B1 02 00 in hex gives 176400.
// The casts come before the shifts because a top byte of 128 or more would not fit a signed int.
uint32_t ReadLe32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Null when the engine has no audio module, so callers test the result.
AudioModule* ModuleOf(const Component& c) { return c.engine().module<AudioModule>(); }
}  // namespace

// Walks the chunks until "data" and returns -1 on any failure, which stays distinct from 0, the
// length of an empty data chunk.
double WavFileLength(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;
    unsigned char header[12];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return -1;
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return -1;
    uint32_t byteRate = 0;
    for (;;) {
        unsigned char chunk[8];
        if (!in.read(reinterpret_cast<char*>(chunk), sizeof chunk)) return -1;
        const uint32_t size = ReadLe32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Also keeps the unsigned size - 16 below from wrapping round.
            if (size < 16) return -1;
            std::array<unsigned char, 16> fmt{};
            if (!in.read(reinterpret_cast<char*>(fmt.data()), fmt.size())) return -1;
            byteRate = ReadLe32(fmt.data() + 8);
            // Skips what a longer format chunk holds beyond the 16 bytes read: a size of 18 skips
            // 2, a size of 17 skips 1 plus the padding byte.
            in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The rate is still zero if "data" comes before "fmt ", and dividing by it would give
            // no usable length.
            if (byteRate == 0) return -1;
            // Uses the size stated in the header without reading samples: 88200 bytes at 176400
            // bytes per second last 0.5 seconds.
            return static_cast<double>(size) / byteRate;
        } else {
            in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);  // chunks are padded to even sizes
        }
        if (!in) return -1;
    }
}

// ---- clip and source ----------------------------------------------------------------------

void AudioClip::Reflect(TypeBuilder<AudioClip>& b) {
    b.Field("file", &AudioClip::file).Media(MediaKind::Wav);
}

std::string AudioClip::name() const {
    const std::string& from = file.empty() ? contentPath() : file;
    return std::filesystem::path(from).stem().string();
}

void AudioSource::Reflect(TypeBuilder<AudioSource>& b) {
    b.Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume).Range(0, 1)
        .Field("mute", &AudioSource::mute)
        .Field("loop", &AudioSource::loop)
        .Field("playOnEnable", &AudioSource::playOnEnable)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop);
}

void AudioSource::PlayOneShot(AudioClip* oneShot, float volumeScale) {
    AudioModule* m = ModuleOf(*this);
    // An inactive or disabled source is ignored here, before the module could log a missing clip.
    if (!m || !isActiveAndEnabled()) return;
    m->Start(*this, oneShot, volumeScale, true);
}

void AudioSource::Play() {
    AudioModule* m = ModuleOf(*this);
    if (!m || !isActiveAndEnabled()) return;
    m->Start(*this, clip.get(), 1.0f, false);
}

void AudioSource::Stop() {
    if (AudioModule* m = ModuleOf(*this)) m->Stop(*this);
}

bool AudioSource::isPlaying() const {
    const AudioModule* m = ModuleOf(*this);
    return m && m->IsPlaying(*this);
}

void AudioSource::OnEnable() {
    if (playOnEnable) Play();
}

// The source keeps its reserved voice while disabled; only OnDestroy gives it back.
void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    if (AudioModule* m = ModuleOf(*this)) m->Release(*this);
}

// ---- silent backend -----------------------------------------------------------------------

void SilentAudio::Start(const AudioRequest& r) {
    AudioPlay play;
    play.clip = r.clip.name;
    play.file = r.clip.path;
    play.source = r.source;
    play.sourceName = r.sourceName;
    play.oneShot = r.oneShot;
    // The product is capped, so volume 0.5 with scale 3 is recorded as 1.
    play.volume = std::clamp(r.volume * r.scale, 0.0f, 1.0f);
    play.muted = r.muted;
    play.loop = r.loop;
    play.time = r.time;
    plays_.push_back(play);

    // The mixer's voices: one per source for Play (shared ones once those run out), a pool
    // for one-shots whose oldest voice is taken over when all are busy.
    bool pooled = r.oneShot;
    if (!pooled) {
        // Playing again replaces the source's own voice but leaves its pooled ones sounding.
        std::erase_if(voices_, [&](const Voice& v) { return v.source == r.source && !v.oneShot; });
        // A slot stays taken after its sound ends, until ReleaseSource. With 64 slots held, Play
        // from a 65th source goes to the pool.
        if (std::find(ownVoices_.begin(), ownVoices_.end(), r.source) == ownVoices_.end()) {
            if (ownVoices_.size() < static_cast<size_t>(kAudioSourceVoices)) ownVoices_.push_back(r.source);
            else pooled = true;
        }
    }
    if (pooled) {
        auto oldest = voices_.end();
        int busy = 0;
        for (auto it = voices_.begin(); it != voices_.end(); ++it) {
            if (!it->oneShot) continue;
            ++busy;
            // Compares the start counter, not the time, since several voices can start at the same
            // game time.
            if (oldest == voices_.end() || it->started < oldest->started) oldest = it;
        }
        if (busy >= kAudioOneShotVoices) voices_.erase(oldest);
    }
    // No played time reaches infinity, so a loop ends only by being stopped or replaced.
    const double length = r.loop ? std::numeric_limits<double>::infinity() : std::max(0.0, r.clip.length);
    // Stores pooled rather than r.oneShot, so a Play that found no slot counts towards the pool
    // limit and can be taken over.
    voices_.push_back({r.source, pooled, r.time, length, 0.0, ++started_});
}

void SilentAudio::Stop(uint64_t source) {
    std::erase_if(voices_, [&](const Voice& v) { return v.source == source; });
}

void SilentAudio::ReleaseSource(uint64_t source) {
    Stop(source);
    std::erase(ownVoices_, source);
}

bool SilentAudio::IsPlaying(uint64_t source) const {
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.source == source; });
}

void SilentAudio::Update(double time) {
    // A voice requested during this frame has been heard only since its request.
    if (!paused_)
        for (Voice& v : voices_) v.played += std::max(0.0, time - std::max(now_, v.start));
    // Moves on even while paused, so the paused time is not added on resuming.
    now_ = time;
    std::erase_if(voices_, [&](const Voice& v) { return v.played + kTimeEpsilon >= v.length; });
}

// ---- module -------------------------------------------------------------------------------

AudioModule::AudioModule(Engine& engine, std::unique_ptr<AudioBackend> backend, std::filesystem::path contentRoot)
    : backend_(std::move(backend)), contentRoot_(std::move(contentRoot)), engine_(engine) {
    // A non-owning view of backend_, null for any other backend; isSilent() relies on it.
    recorder_ = dynamic_cast<SilentAudio*>(backend_.get());
    backend_->Update(engine_.time());
}

void AudioModule::ErrorOnce(const std::string& text) {
    // The whole text is the key, so messages that differ in source id or path are each logged
    // once.
    if (reported_.insert(text).second) engine_.log().Error(text);
}

std::optional<AudioClipInfo> AudioModule::Resolve(const AudioClip& clip) {
    AudioClipInfo info;
    info.name = clip.name();
    if (clip.file.empty()) {
        const std::string where = clip.contentPath().empty() ? "" : " (" + clip.contentPath() + ")";
        ErrorOnce("audio clip '" + info.name + "'" + where + " has no file");
        return std::nullopt;
    }
    const std::filesystem::path file(clip.file);
    info.path = (file.is_absolute() || contentRoot_.empty() ? file : contentRoot_ / file).string();
    auto it = lengths_.find(info.path);
    // Failures are cached as -1 too, so a file is not opened again for later plays, even if it
    // changes on disk.
    if (it == lengths_.end()) it = lengths_.emplace(info.path, WavFileLength(info.path)).first;
    if (it->second < 0) {
        ErrorOnce("audio clip '" + info.name + "': cannot read the WAV file '" + info.path + "'");
        return std::nullopt;
    }
    info.length = it->second;
    return info;
}

void AudioModule::Start(AudioSource& source, const AudioClip* clip, float scale, bool oneShot) {
    const std::string who = "audio source on '" + source.object().name() + "'";
    if (!clip) {
        // Once per source and call, so a sound asked for every frame does not flood the log.
        ErrorOnce(who + " (" + std::to_string(source.InstanceId()) + "): " +
                  (oneShot ? "PlayOneShot was given no clip" : "Play with no clip set"));
        return;
    }
    std::optional<AudioClipInfo> info = Resolve(*clip);
    if (!info) return;
    AudioRequest r;
    r.source = source.InstanceId();
    r.sourceName = source.object().name();
    r.clip = std::move(*info);
    r.volume = std::clamp(source.volume, 0.0f, 1.0f);
    // Only negative scales are cut here; values above 1 pass through and can make up for a low
    // source volume.
    r.scale = oneShot ? std::max(0.0f, scale) : 1.0f;
    r.muted = source.mute;
    r.loop = !oneShot && source.loop;
    r.oneShot = oneShot;
    r.time = engine_.time();
    // Advance visits only sources entered here, so one that has never started a sound costs
    // nothing per frame.
    sources_[r.source] = {Ref<AudioSource>(&source), r.volume, r.muted};
    backend_->Start(r);
}

void AudioModule::Stop(const AudioSource& source) { backend_->Stop(source.InstanceId()); }

bool AudioModule::IsPlaying(const AudioSource& source) const { return backend_->IsPlaying(source.InstanceId()); }

void AudioModule::Release(const AudioSource& source) {
    backend_->ReleaseSource(source.InstanceId());
    sources_.erase(source.InstanceId());
}

void AudioModule::Advance(Engine& engine, double) {
    // Volume and mute are plain fields: pass on what changed since the last frame.
    for (auto it = sources_.begin(); it != sources_.end();) {
        AudioSource* s = it->second.source.get();
        // The map key still holds the id when the reference is empty, so the backend can free the
        // voices of a source that is gone.
        if (!s) {
            backend_->ReleaseSource(it->first);
            it = sources_.erase(it);
            continue;
        }
        // Clamped before comparing, so a change from 1.5 to 2 sends nothing.
        const float volume = std::clamp(s->volume, 0.0f, 1.0f);
        if (volume != it->second.volume || s->mute != it->second.muted) {
            it->second.volume = volume;
            it->second.muted = s->mute;
            backend_->SetSourceVolume(it->first, volume, s->mute);
        }
        ++it;
    }
    backend_->Update(engine.time());
}

AudioModule& AddAudio(Engine& engine, bool realDevice, std::filesystem::path contentRoot) {
    // An existing module is returned as it is; realDevice and contentRoot are then ignored.
    if (auto* m = engine.module<AudioModule>()) return *m;
    std::unique_ptr<AudioBackend> backend;
    if (realDevice) {
        std::string whyNot;
        backend = OpenMixerAudio(engine.log(), whyNot);
        if (!backend) engine.log().Info("no audio device: the game runs silent (" + whyNot + ")");
    }
    // Reached both when no device was asked for and when opening one failed, so the module always
    // has a backend to call.
    if (!backend) backend = std::make_unique<SilentAudio>();
    return engine.AddModule(std::make_unique<AudioModule>(engine, std::move(backend), std::move(contentRoot)));
}

}  // namespace mk
