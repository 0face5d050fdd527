// Audio: one-shots that overlap against plays that restart, mute and volume, sounds that are
// missing, the fall-back to silence without a device, and real WAV files, on the silent
// backend and on SDL_mixer (the dummy driver; the disk driver where the output itself is
// checked).
#include "platform/audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/content.h"
#include "platform/engine.h"

namespace mk {
namespace {

namespace fs = std::filesystem;

// Plays generated tones through the audio module and checks which voices sound, for how long and
// how loudly. WriteWav builds the files, AudioRig joins an engine, a backend and a temporary
// folder, and the tests ask sources to play, run frames and look at the voices. The silent backend
// counts game time and records its plays, so its tests are exact to the frame; the mixer needs
// real time, so its tests poll or read the disk driver's output. SDL's environment variables must
// be set before AddAudio, and the engine must be gone before the clip files are.
constexpr float kToneAmplitude = 0.5f;

// A folder of its own for one test, removed at the end of its scope.
class TempDir {
public:
    TempDir() {
        // The process id keeps parallel test processes apart; the counter keeps apart several
        // folders within one process.
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() / ("mk-audio-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids are reused, so a folder left behind by an earlier run could have the same
        // name; its files must not be found by this test.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // The overload with an error code reports a failure without throwing, which a destructor
        // must not do.
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Sets environment variables for one scope (SDL reads them when its audio starts).
class ScopedEnv {
public:
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        // The old value is copied before the variable is changed, since the pointer from getenv
        // may not outlive that. An empty optional marks a variable that was not set, as opposed to
        // one set to nothing.
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // Undone from last to first, so a variable set twice ends at its first value: after "a" to
        // "b" to "c", the steps restore "b" and then "a".
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The format of a generated file. WriteWav handles 8 bits as a special case and writes everything
// else as 16-bit samples.
struct WavShape {
    int rate = 44100;
    int channels = 1;
    int bits = 16;
    bool oddChunkBeforeData = false;  // a 3-byte chunk (padded to 4) between "fmt " and "data"
};

// Low byte first, as WAV requires, whatever the machine's own order: 0x1234 becomes 34 12. Bits
// above the 16th are dropped.
void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}
// Low half first, for the same byte order across four bytes.
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// A PCM WAV file holding a 440 Hz tone of kToneAmplitude.
void WriteWav(const fs::path& path, double seconds, const WavShape& shape = {}) {
    // The length is rounded to whole sample frames, so a file can differ from the requested time
    // by a fraction of one frame.
    const uint32_t frames = static_cast<uint32_t>(std::lround(seconds * shape.rate));
    const uint32_t bytesPerSample = static_cast<uint32_t>(shape.bits / 8);
    std::string data;
    for (uint32_t i = 0; i < frames; ++i) {
        const double v = kToneAmplitude * std::sin(2 * std::numbers::pi * 440.0 * i / shape.rate);
        // Channels are interleaved, one sample for each within a frame, and here they carry the
        // same value.
        for (int c = 0; c < shape.channels; ++c) {
            // 8-bit WAV samples are unsigned with silence at 128, so this tone swings between
            // about 64 and 192. 16-bit ones are signed around 0.
            if (shape.bits == 8) data += static_cast<char>(static_cast<uint8_t>(std::lround(128 + v * 127)));
            else Put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767))));
        }
    }
    std::string fmt;
    Put16(fmt, 1);  // PCM
    Put16(fmt, static_cast<uint32_t>(shape.channels));
    Put32(fmt, static_cast<uint32_t>(shape.rate));
    // Bytes per second: at 22050 Hz in 16-bit stereo this is 22050 * 2 * 2 = 88200.
    Put32(fmt, static_cast<uint32_t>(shape.rate) * static_cast<uint32_t>(shape.channels) * bytesPerSample);
    // Bytes in one sample frame over all channels, 4 for 16-bit stereo.
    Put16(fmt, static_cast<uint32_t>(shape.channels) * bytesPerSample);
    Put16(fmt, static_cast<uint32_t>(shape.bits));

    // The space after "fmt" belongs to the chunk's four-letter name.
    std::string body = "WAVEfmt ";
    Put32(body, static_cast<uint32_t>(fmt.size()));
    body += fmt;
    if (shape.oddChunkBeforeData) {
        body += "note";
        // The size says 3 while four bytes follow: RIFF pads chunks to an even length and leaves
        // the pad byte out of the size. A reader that skips just 3 bytes would look for "data" one
        // byte too early.
        Put32(body, 3);
        body += std::string("abc") + '\0';
    }
    body += "data";
    Put32(body, static_cast<uint32_t>(data.size()));
    body += data;
    std::string file = "RIFF";
    // The RIFF size counts what comes after this field, which is the whole of body including
    // "WAVE".
    Put32(file, static_cast<uint32_t>(body.size()));
    file += body;
    // A clip may lie in a subfolder, such as sounds/tap.wav, that does not exist yet.
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary) << file;
}

// Counts lines that match in both level and text, so the same words at another level are left out.
int CountLines(const Log& log, const std::string& part, LogLevel level) {
    int n = 0;
    for (const auto& line : log.Lines()) n += line.level == level && line.text.find(part) != std::string::npos;
    return n;
}

// Runs frames (and lets real time pass for the mixer's thread) until `done` or `limit`.
template <class F>
bool FrameUntil(Engine& engine, F done, std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
    // A steady clock, so a change of the system time can neither cut the wait short nor stretch
    // it.
    const auto until = std::chrono::steady_clock::now() + limit;
    // The condition is tested first: if it already holds, no frame is run. Running out of time
    // gives false, which callers turn into a failure.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        engine.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

enum class Backend { Silent, Mixer };

// GoogleTest finds this by overload and prints the name in place of raw bytes when a test fails.
void PrintTo(Backend b, std::ostream* os) { *os << (b == Backend::Silent ? "silent" : "mixer"); }

// An engine with the audio module, clips written to a temporary content folder, and sources.
struct AudioRig {
    explicit AudioRig(Backend backend) : engine(std::make_unique<Engine>()) {
        engine->log().SetEcho(false);
        // Must come before AddAudio, which opens the device. The dummy driver lets the mixer run
        // on a machine without sound hardware.
        if (backend == Backend::Mixer) env.Set("SDL_AUDIODRIVER", "dummy");
        // Asking for the mixer is a request: without a device the module falls back to silence, so
        // tests that need the mixer check isSilent first.
        audio = &AddAudio(*engine, backend == Backend::Mixer, dir.path());
    }
    ~AudioRig() { engine.reset(); }  // the mixer closes before the clips' files go

    // With 0 seconds no file is written, which gives the tests of missing sounds a clip whose file
    // is absent.
    AudioClip* Clip(const std::string& name, double seconds, const WavShape& shape = {}) {
        if (seconds > 0) WriteWav(dir.path() / (name + ".wav"), seconds, shape);
        auto clip = std::make_unique<AudioClip>();
        clip->file = name + ".wav";
        // The rig owns the clips through pointers, so the addresses it hands out stay valid when
        // the vector grows.
        clips.push_back(std::move(clip));
        return clips.back().get();
    }
    AudioSource* Source(const std::string& name, AudioClip* clip = nullptr) {
        AudioSource* s = engine->CreateObject(name)->AddComponent<AudioSource>();
        s->clip = clip;
        return s;
    }
    int Voices() const { return audio->backend().VoiceCount(); }

    // Members are destroyed from last to first. The destructor resets the engine before that, so
    // the clips, the folder and the variables outlast it.
    ScopedEnv env;
    TempDir dir;
    std::unique_ptr<Engine> engine;
    AudioModule* audio = nullptr;
    std::vector<std::unique_ptr<AudioClip>> clips;
};

std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Silent ? "Silent" : "Mixer";
}

// Runs the same test body once per backend, with a fresh rig each time.
class AudioOnBothBackends : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        rig_ = std::make_unique<AudioRig>(GetParam());
        if (GetParam() == Backend::Mixer) {
            // Without this check a failed mixer would fall back to silence, and the mixer's half
            // of the tests would pass without having tested it.
            ASSERT_FALSE(rig_->audio->isSilent()) << "the mixer did not open on the dummy driver";
        }
    }
    void TearDown() override { rig_.reset(); }
    AudioRig& rig() { return *rig_; }

private:
    std::unique_ptr<AudioRig> rig_;
};

INSTANTIATE_TEST_SUITE_P(Backends, AudioOnBothBackends, ::testing::Values(Backend::Silent, Backend::Mixer),
                         BackendName);

// ---- one-shots against plays ------------------------------------------------------------------

TEST_P(AudioOnBothBackends, OneShotsOverlapWhilePlayRestartsTheSourcesOwnVoice) {
    // Two seconds are far longer than the few frames run here, so no voice ends by itself and
    // changes the counts.
    AudioClip* drone = rig().Clip("drone", 2.0);
    AudioSource* general = rig().Source("general", drone);
    AudioSource* cannon = rig().Source("cannon", drone);

    general->PlayOneShot(drone);
    general->PlayOneShot(drone);
    rig().engine->Frame();
    EXPECT_EQ(rig().Voices(), 2);  // the second one-shot did not cut the first

    // Play uses the source's single own voice, so three calls add one voice to the two one-shots:
    // 3, not 5.
    for (int i = 0; i < 3; ++i) general->Play();
    rig().engine->Frame();
    EXPECT_EQ(rig().Voices(), 3);  // one own voice, started over twice; the one-shots go on

    cannon->Play();
    rig().engine->Frame();
    EXPECT_EQ(rig().Voices(), 4);

    general->Stop();  // every voice of the source, one-shots too
    // Read right after Stop, without a frame in between: stopping takes effect at once.
    EXPECT_FALSE(general->isPlaying());
    EXPECT_TRUE(cannon->isPlaying());
    EXPECT_EQ(rig().Voices(), 1);
    EXPECT_TRUE(rig().engine->log().Lines().empty()) << rig().engine->log().Lines()[0].text;
}

TEST_P(AudioOnBothBackends, WhenEveryOneShotVoiceIsBusyTheOldestIsTakenOver) {
    AudioClip* drone = rig().Clip("drone", 2.0);
    AudioSource* general = rig().Source("general");
    AudioSource* music = rig().Source("music", drone);
    music->Play();
    // Five requests more than there are one-shot voices, so five of them must take over a voice
    // that is still sounding.
    for (int i = 0; i < kAudioOneShotVoices + 5; ++i) general->PlayOneShot(drone);
    rig().engine->Frame();
    // The one-shot voices are full and the music's own voice comes on top.
    EXPECT_EQ(rig().Voices(), kAudioOneShotVoices + 1);
    EXPECT_TRUE(music->isPlaying());  // a source's own voice is never taken for a one-shot
    // There is a recorder on the silent backend and null on the mixer, so this part runs for one
    // of the two.
    if (SilentAudio* rec = rig().audio->recorder()) {
        // The record counts requests, including those whose voice was taken over later: one Play
        // and kAudioOneShotVoices + 5 one-shots.
        EXPECT_EQ(rec->plays().size(), static_cast<size_t>(kAudioOneShotVoices + 6));
    }
}

// The silent backend keeps game time: a 1 s clip sounds for 60 frames from its request.
TEST(AudioSilent, VoicesLastTheirClipFromTheirOwnStartAndPausesDoNotCount) {
    AudioRig rig(Backend::Silent);
    AudioClip* second = rig.Clip("second", 1.0);
    AudioSource* s = rig.Source("general", second);
    Engine& e = *rig.engine;

    // Play restarts: a second Play half-way makes the clip end 1 s after it.
    s->Play();
    e.RunFrames(30);
    s->Play();
    // The restart came at frame 30, so the clip ends at frame 90. Frame 89 must still sound,
    // although 1 s after the first Play has long passed.
    e.RunFrames(59);
    EXPECT_TRUE(s->isPlaying());
    e.Frame();
    EXPECT_FALSE(s->isPlaying());

    // One-shots overlap: each ends 1 s after its own start.
    s->PlayOneShot(second);
    e.RunFrames(30);
    s->PlayOneShot(second);
    std::vector<int> voices;
    // The one-shots begin at frames 0 and 30, and the looks are at frames 59, 60, 89 and 90. That
    // gives 2, 1, 1 and 0 voices, just before and just after each end.
    for (int f : {29, 1, 29, 1}) {
        e.RunFrames(f);
        voices.push_back(rig.Voices());
    }
    EXPECT_EQ(voices, (std::vector<int>{2, 1, 1, 0}));

    // A pause (the app in the background) holds every voice where it is.
    s->Play();
    e.RunFrames(20);
    rig.audio->SetPaused(true);
    // Far more frames than the clip has left. If they counted, it would be over; instead 20 + 39 =
    // 59 frames have sounded by the later check, and the next one ends it.
    e.RunFrames(200);
    EXPECT_TRUE(s->isPlaying());
    rig.audio->SetPaused(false);
    e.RunFrames(39);
    EXPECT_TRUE(s->isPlaying());
    e.Frame();
    EXPECT_FALSE(s->isPlaying());
}

TEST(AudioSilent, ALoopingPlayGoesOnUntilStoppedAndEndsWithItsSource) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*end)(AudioSource&);
    };
    const Case cases[] = {
        {"Stop", [](AudioSource& s) { s.Stop(); }},
        {"DisableTheSource", [](AudioSource& s) { s.SetEnabled(false); }},
        {"DeactivateTheObject", [](AudioSource& s) { s.object().SetActive(false); }},
        {"DestroyTheObject", [](AudioSource& s) { s.engine().Destroy(&s.object()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRig rig(Backend::Silent);
        AudioClip* hum = rig.Clip("hum", 0.1);
        AudioSource* s = rig.Source("engine room", hum);
        s->loop = true;
        s->Play();
        // The loop setting applies to the source's own voice; a one-shot of the same clip still
        // plays once.
        s->PlayOneShot(hum);
        // 10 s, or a hundred rounds of the 0.1 s clip.
        rig.engine->RunFrames(600);
        EXPECT_EQ(rig.Voices(), 1);  // the one-shot ended, the loop did not
        // The source is not touched after this, because one of the cases destroys its object. The
        // check goes through the rig's voice count instead.
        c.end(*s);
        rig.engine->Frame();
        EXPECT_EQ(rig.Voices(), 0);
    }
}

// ---- mute and volume -------------------------------------------------------------------------

struct LevelCase {
    std::string name;
    bool oneShot;
    float volume;
    bool mute;
    float scale;  // one-shots only
    float heard;  // the level that reaches the speaker, 0..1
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

const std::vector<LevelCase> kLevels = {
    {"Play", false, 1.0f, false, 1.0f, 1.0f},
    {"HalfVolume", false, 0.5f, false, 1.0f, 0.5f},
    {"OneShotAtHalfScale", true, 1.0f, false, 0.5f, 0.5f},
    {"MutedPlay", false, 1.0f, true, 1.0f, 0.0f},
    {"MutedOneShot", true, 0.8f, true, 1.0f, 0.0f},
    {"VolumeZero", true, 0.0f, false, 1.0f, 0.0f},
};

// Volume and mute are set before the request, so they already apply when the play begins.
void Start(AudioSource& s, AudioClip& clip, const LevelCase& c) {
    s.volume = c.volume;
    s.mute = c.mute;
    if (c.oneShot) s.PlayOneShot(&clip, c.scale);
    else s.Play();
}

class AudioLevels : public ::testing::TestWithParam<LevelCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, AudioLevels, ::testing::ValuesIn(kLevels),
                         [](const auto& info) { return info.param.name; });

// A muted source still plays: the record says muted, so a test can tell "muted" from "never
// asked for", and its volume is kept for when the mute is lifted.
TEST_P(AudioLevels, TheSilentBackendRecordsWhatWouldBeHeard) {
    const LevelCase& c = GetParam();
    AudioRig rig(Backend::Silent);
    AudioClip* tap = rig.Clip("tap", 0.2);
    AudioSource* s = rig.Source("general", tap);
    Start(*s, *tap, c);
    // Asserted because the next line takes a reference to the first entry.
    ASSERT_EQ(rig.audio->recorder()->plays().size(), 1u);
    const AudioPlay& play = rig.audio->recorder()->plays()[0];
    EXPECT_EQ(play.clip, "tap");
    EXPECT_EQ(play.sourceName, "general");
    EXPECT_EQ(play.oneShot, c.oneShot);
    EXPECT_EQ(play.muted, c.mute);
    // Not audible covers both ways to be unheard, the mute and a volume of 0.
    EXPECT_EQ(play.audible(), c.heard > 0);
    // A muted play still records its volume, 0.8 in one row, so the number counts as heard only
    // when the play is audible.
    EXPECT_FLOAT_EQ(play.audible() ? play.volume : 0.0f, c.heard);
    EXPECT_TRUE(s->isPlaying());
}

// The disk driver writes the mixed output to a file faster than real time; the loudest
// sample shows what the speaker would have played.
struct DiskCapture {
    DiskCapture() {
        env.Set("SDL_AUDIODRIVER", "disk");
        // The raw output goes into the temporary folder and disappears with it.
        env.Set("SDL_DISKAUDIOFILE", (dir.path() / "out.raw").string());
        // Keeps the driver's pause between buffers tiny, so that a capture takes little real time.
        env.Set("SDL_DISKAUDIODELAY", "1");
        engine = std::make_unique<Engine>();
        engine->log().SetEcho(false);
        audio = &AddAudio(*engine, true, dir.path());
    }
    // Close may have reset the engine already; resetting an empty pointer does nothing.
    ~DiskCapture() { engine.reset(); }

    // Closes the device (which flushes the file) and returns the loudest sample, 0..1.
    float Close() {
        // The file must be finished before it is read. After this call the engine and its sources
        // are gone, so a test can use them no more.
        engine.reset();
        std::ifstream in(dir.path() / "out.raw", std::ios::binary);
        int peak = 0;
        int16_t sample = 0;
        size_t count = 0;
        // Reads whole 16-bit samples; a single byte left at the end would not be counted.
        while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) {
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
            ++count;
        }
        // An empty file would look like perfect silence and let the muted cases pass, so the
        // capture must contain something.
        EXPECT_GT(count, 0u) << "the disk driver wrote nothing";
        return static_cast<float>(peak) / 32767.0f;
    }

    ScopedEnv env;
    TempDir dir;
    std::unique_ptr<Engine> engine;
    AudioModule* audio = nullptr;
};

TEST_P(AudioLevels, TheMixerSendsThatLevelToTheDevice) {
    const LevelCase& c = GetParam();
    DiskCapture disk;
    ASSERT_FALSE(disk.audio->isSilent()) << "the disk audio driver did not open";
    WriteWav(disk.dir.path() / "tap.wav", 0.1);
    AudioClip tap;
    tap.file = "tap.wav";
    AudioSource* s = disk.engine->CreateObject("general")->AddComponent<AudioSource>();
    s->clip = &tap;
    Start(*s, tap, c);
    EXPECT_TRUE(s->isPlaying());
    // The mixer plays on its own thread, so the end is polled for; a fixed number of frames would
    // not tell when it comes.
    ASSERT_TRUE(FrameUntil(*disk.engine, [&] { return !s->isPlaying(); })) << "the clip never finished";
    EXPECT_FALSE(disk.engine->log().Contains("audio", LogLevel::Error));
    // Half volume gives 0.5 * 0.5 = 0.25. The margin allows for conversion and mixing, and is
    // small against the gaps between the expected levels.
    EXPECT_NEAR(disk.Close(), c.heard * kToneAmplitude, 0.02);
}

TEST(AudioMixer, LiftingTheMuteWhilePlayingIsHeard) {
    DiskCapture disk;
    ASSERT_FALSE(disk.audio->isSilent());
    // A short clip on a loop, so there is sound to capture however the waits below fall against
    // it.
    WriteWav(disk.dir.path() / "hum.wav", 0.05);
    AudioClip hum;
    hum.file = "hum.wav";
    AudioSource* s = disk.engine->CreateObject("engine room")->AddComponent<AudioSource>();
    s->clip = &hum;
    s->loop = true;
    s->mute = true;
    // The volume is set while the source is muted and must be kept, as it decides the level heard
    // afterwards.
    s->volume = 0.5f;
    s->Play();
    disk.engine->Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s->mute = false;
    disk.engine->Frame();  // the audio step passes the change on
    // Gives the mixer real time to write the sound after the mute is lifted; closing at once could
    // leave just the muted part in the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(s->isPlaying());
    // The peak is taken over the whole capture, so the silent start does not lower it: 0.5 * 0.5 =
    // 0.25.
    EXPECT_NEAR(disk.Close(), 0.5f * kToneAmplitude, 0.02);
}

// ---- missing sounds ------------------------------------------------------------------------

struct MissingCase {
    std::string name;
    std::string expected;  // part of the one error line
    // Makes the faulty request. It runs several times in one test, so it must be repeatable.
    void (*play)(AudioRig&, AudioSource&);
};

// The "cannot read" rows differ in their cause: one file is absent, the other exists but holds
// plain text. Passing 0 seconds to Clip keeps it from writing a proper WAV in either row.
const std::vector<MissingCase> kMissing = {
    {"FileNotThere", "cannot read the WAV file", [](AudioRig& r, AudioSource& s) { s.PlayOneShot(r.Clip("gone", 0)); }},
    {"NotAWavFile", "cannot read the WAV file",
     [](AudioRig& r, AudioSource& s) {
         std::ofstream(r.dir.path() / "notes.wav") << "these are not samples";
         s.clip = r.Clip("notes", 0);
         s.Play();
     }},
    {"ClipWithoutAFile", "has no file",
     [](AudioRig& r, AudioSource& s) {
         AudioClip* c = r.Clip("blank", 0);
         c->file.clear();
         s.PlayOneShot(c);
     }},
    {"PlayWithNoClipSet", "Play with no clip set", [](AudioRig&, AudioSource& s) { s.Play(); }},
    {"OneShotOfNoClip", "PlayOneShot was given no clip", [](AudioRig&, AudioSource& s) { s.PlayOneShot(nullptr); }},
};

struct MissingParam {
    Backend backend;
    MissingCase c;
};

void PrintTo(const MissingParam& p, std::ostream* os) {
    PrintTo(p.backend, os);
    *os << " " << p.c.name;
}

class AudioMissing : public ::testing::TestWithParam<MissingParam> {};

// Pairs both backends with the five cases, ten tests in all, since the errors must be the same
// with and without a device.
std::vector<MissingParam> MissingParams() {
    std::vector<MissingParam> out;
    for (Backend b : {Backend::Silent, Backend::Mixer})
        for (const auto& c : kMissing) out.push_back({b, c});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioMissing, ::testing::ValuesIn(MissingParams()), [](const auto& info) {
    return std::string(info.param.backend == Backend::Silent ? "Silent" : "Mixer") + "_" + info.param.c.name;
});

TEST_P(AudioMissing, IsOneErrorLineAndNothingSounds) {
    const MissingParam& p = GetParam();
    AudioRig rig(p.backend);
    if (p.backend == Backend::Mixer) {
        ASSERT_FALSE(rig.audio->isSilent());
    }
    AudioSource* s = rig.Source("general");
    // The rows that call Clip make a new clip object in each round. One error line is still
    // expected, so a repeated complaint must be held back even for a different object with the
    // same fault.
    for (int i = 0; i < 3; ++i) {
        p.c.play(rig, *s);
        rig.engine->Frame();
    }
    EXPECT_EQ(CountLines(rig.engine->log(), p.c.expected, LogLevel::Error), 1);
    // Together with the check above, this shows that the expected error is the one line in the
    // whole log.
    EXPECT_EQ(rig.engine->log().Lines().size(), 1u);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(rig.Voices(), 0);
    if (SilentAudio* rec = rig.audio->recorder()) {
        // A request that failed is not recorded as a play, unlike a muted one.
        EXPECT_TRUE(rec->plays().empty());
    }

    // The source itself is fine: a clip that exists plays.
    s->PlayOneShot(rig.Clip("tap", 0.5));
    EXPECT_TRUE(s->isPlaying());
}

// ---- no device -------------------------------------------------------------------------------

TEST(AudioDevice, WithoutOneTheGameRunsSilentAndSaysSoOnce) {
    struct Case {
        const char* name;
        const char* driver;
        // The holder takes the device first, so the engine under test finds it in use although the
        // driver itself works.
        bool deviceHeldElsewhere;  // another engine of this process has the device
    };
    for (const Case c : {Case{"UnknownDriver", "mk-no-such-driver", false}, Case{"DeviceInUse", "dummy", true}}) {
        SCOPED_TRACE(c.name);
        ScopedEnv env;
        env.Set("SDL_AUDIODRIVER", c.driver);
        // Declared after env, so it lets go of the device before the variables are restored.
        std::unique_ptr<Engine> holder;
        if (c.deviceHeldElsewhere) {
            holder = std::make_unique<Engine>();
            holder->log().SetEcho(false);
            // If the holder itself ran silent, the device would be free and the case would show
            // nothing.
            ASSERT_FALSE(AddAudio(*holder, true).isSilent());
        }
        TempDir dir;
        WriteWav(dir.path() / "tap.wav", 0.1);
        AudioClip tap;
        tap.file = "tap.wav";
        Engine engine;
        engine.log().SetEcho(false);
        AudioModule& audio = AddAudio(engine, true, dir.path());
        // Adding audio a second time returns the same module, and must not log the message about
        // the missing device again.
        EXPECT_EQ(&AddAudio(engine, true, dir.path()), &audio);
        ASSERT_TRUE(audio.isSilent());

        AudioSource* s = engine.CreateObject("general")->AddComponent<AudioSource>();
        s->clip = &tap;
        for (int i = 0; i < 3; ++i) {
            s->Play();
            engine.Frame();
        }
        // Running without sound is a normal condition, so it is logged as information and not as
        // an error.
        EXPECT_EQ(CountLines(engine.log(), "no audio device: the game runs silent", LogLevel::Info), 1);
        EXPECT_EQ(engine.log().Lines().size(), 1u);
        // The fallback still resolves clips and records plays, so game code behaves the same
        // without a device.
        EXPECT_EQ(audio.recorder()->plays().size(), 3u);
    }
}

// ---- WAV files -------------------------------------------------------------------------------

TEST_P(AudioOnBothBackends, AClipFromContentPlaysARealWavFile) {
    // A format other than the default, stereo at 22050 Hz, in a subfolder, so that neither the
    // path nor the shape matches by accident.
    WriteWav(rig().dir.path() / "sounds/tap.wav", 0.2, {22050, 2, 16, false});
    std::vector<ContentProblem> problems;
    auto lib = ContentLibrary::LoadFiles(
        *rig().engine,
        {{"sounds/tap.json", R"({"asset": "AudioClip", "fields": {"file": "sounds/tap.wav"}})"},
         {"ui/button.json", R"({"template": {"id": "root", "name": "button", "components": [
             {"type": "AudioSource", "clip": "sounds/tap.json", "volume": 0.5, "playOnEnable": true}]}})"}},
        problems);
    for (const auto& p : problems) ADD_FAILURE() << p.ToString();
    auto* clip = lib->AssetAs<AudioClip>("sounds/tap.json");
    ASSERT_NE(clip, nullptr);
    // The name comes from the asset's file name without folder and extension.
    EXPECT_EQ(clip->name(), "tap");
    const std::optional<AudioClipInfo> info = rig().audio->Resolve(*clip);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(fs::path(info->path), rig().dir.path() / "sounds/tap.wav");
    EXPECT_NEAR(info->length, 0.2, 1e-9);

    SceneObject* button = rig().engine->Clone(*lib->Template("ui/button.json"));
    auto* source = button->GetComponent<AudioSource>();
    // No frame has run since the clone was made, so playOnEnable must have started the sound
    // during cloning.
    EXPECT_TRUE(source->isPlaying());  // playOnEnable
    EXPECT_TRUE(rig().engine->log().Lines().empty()) << rig().engine->log().Lines()[0].text;
    if (SilentAudio* rec = rig().audio->recorder()) {
        ASSERT_EQ(rec->plays().size(), 1u);
        EXPECT_EQ(rec->plays()[0].clip, "tap");
        EXPECT_EQ(fs::path(rec->plays()[0].file), rig().dir.path() / "sounds/tap.wav");
        EXPECT_FLOAT_EQ(rec->plays()[0].volume, 0.5f);
        // 0.2 s is 12 frames. After 11 it must still sound, and the next frame ends it.
        rig().engine->RunFrames(11);
        EXPECT_TRUE(source->isPlaying());
        rig().engine->Frame();  // 12 frames: 0.2 s
        EXPECT_FALSE(source->isPlaying());
    } else {
        // The mixer goes by real time, so the end cannot be tied to a frame number.
        EXPECT_TRUE(FrameUntil(*rig().engine, [&] { return !source->isPlaying(); })) << "the clip never finished";
    }
    // The library goes to the engine, because the button still refers to the clip that the library
    // loaded.
    rig().engine->SetContent(std::move(lib));
}

struct WavCase {
    std::string name;
    WavShape shape;
    double seconds;
};

// The formats vary in bytes per second, from 8000 for 8-bit mono to 176400 for 16-bit stereo, so a
// length worked out with a fixed format would fail. The padded file also needs the extra chunk to
// be skipped correctly.
TEST(AudioWav, TheLengthComesFromTheHeader) {
    const WavCase cases[] = {
        {"Mono16", {22050, 1, 16, false}, 0.5},
        {"Stereo16", {44100, 2, 16, false}, 1.25},
        {"Mono8", {8000, 1, 8, false}, 0.3},
        {"PaddedChunkBeforeTheData", {11025, 1, 16, true}, 0.2},
    };
    TempDir dir;
    for (const WavCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path() / (c.name + ".wav");
        WriteWav(file, c.seconds, c.shape);
        // One sample frame of tolerance, since the writer rounds to whole frames.
        EXPECT_NEAR(WavFileLength(file), c.seconds, 1.0 / c.shape.rate);
    }
}

TEST(AudioWav, FilesThatAreNotWavsHaveNoLength) {
    TempDir dir;
    // A valid file is the starting point, so that the damaged copies have just the fault they are
    // meant to have.
    WriteWav(dir.path() / "good.wav", 0.5);
    std::ifstream in(dir.path() / "good.wav", std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string bigEndian = good;
    bigEndian[3] = 'X';  // "RIFX"
    // 12 bytes of RIFF header, 8 of chunk header and 16 of format make 36, so the cut falls
    // exactly before "data".
    std::string noData = good.substr(0, 36);  // the header and "fmt ", then nothing
    const std::pair<std::string, std::string> cases[] = {
        {"empty", ""}, {"text", "hello"}, {"rifx", bigEndian}, {"no-data", noData}};
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::ofstream(dir.path() / (name + ".wav"), std::ios::binary) << bytes;
        // A negative length means that the file cannot be used, which keeps it apart from a clip
        // of length 0.
        EXPECT_LT(WavFileLength(dir.path() / (name + ".wav")), 0);
    }
    // An absent file gives the same answer as an unreadable one, so callers have one check to
    // make.
    EXPECT_LT(WavFileLength(dir.path() / "absent.wav"), 0);
}

}  // namespace
}  // namespace mk
