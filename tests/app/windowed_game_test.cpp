// The windowed game's pieces that run without a display: the screenshot run and the play
// loop's answer to the window going to the background and coming back.
#include "app/windowed_game.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/window.h"

namespace {

// Width and height from a PNG file's header, or (0, 0) when it is not a PNG.
std::pair<int, int> PngSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char h[24] = {};
    // The signature takes 8 bytes and the first chunk's length and type 8 more, so width starts at
    // byte 16 and height at 20, and 24 bytes hold both. A missing or shorter file fails this read.
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return {0, 0};
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(signature, signature + 8, h)) return {0, 0};
    // PNG stores numbers high byte first: 0, 0, 1, 64 gives 256 + 64 = 320.
    auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    return {be(16), be(20)};
}

TEST(Screenshot, RunsTheGameForItsFramesAndWritesAPictureOfTheAskedSize) {
    const auto dir = std::filesystem::temp_directory_path() / ("mk_shot_" + std::to_string(::getpid()));
    struct Case {
        const char* what;
        double seconds;
        int stopAfter;  // frames the hook lets run; -1: no hook
        uint64_t expectedFrames;
    };
    // In the second case the hook has to end the run, long before its ten seconds are up.
    const Case cases[] = {
        {"half a second", 0.5, -1, 30},
        {"driven by a hook", 10.0, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mk::app::ScreenshotOptions o;
        o.session.inMemoryStore = true;
        o.session.echoLog = false;
        o.out = dir / (std::string(c.what) + ".png");
        o.seconds = c.seconds;
        o.width = 180;
        o.height = 320;
        int calls = 0;
        uint64_t framesSeen = 0;
        // Without a hook the run's length comes from the seconds alone.
        if (c.stopAfter >= 0)
            o.beforeFrame = [&](mk::Engine& e) {
                framesSeen = e.frameCount();
                // The count goes up even on the call that refuses. With 7, calls one to seven see
                // 0 to 6 and go on; the eighth sees 7 and stops, leaving calls at 8 and framesSeen
                // at 7.
                return calls++ < c.stopAfter;
            };
        ASSERT_EQ(mk::app::TakeScreenshot(o), 0);
        EXPECT_EQ(PngSize(o.out), std::make_pair(180, 320));
        if (c.stopAfter >= 0) {
            EXPECT_EQ(calls, c.stopAfter + 1) << "called before each frame and once more to stop";
            EXPECT_EQ(framesSeen, c.expectedFrames);
        }
    }
    std::filesystem::remove_all(dir);
}

// Remembers whether the sound was paused.
class PauseProbe : public mk::SilentAudio {
public:
    // The log belongs to the test, which can still read it once the engine's audio module owns the
    // probe.
    explicit PauseProbe(std::vector<bool>& log) : log_(log) {}
    void SetPaused(bool paused) override {
        // Repeated calls are logged too, so a second pause in a row would show up in the list.
        log_.push_back(paused);
        SilentAudio::SetPaused(paused);
    }

private:
    std::vector<bool>& log_;
};

TEST(PlayLoop, BackgroundStopsGameTimeAndSoundUntilTheGameComesBack) {
    mk::Engine engine;
    std::vector<bool> pauses;
    engine.AddModule(std::make_unique<mk::AudioModule>(engine, std::make_unique<PauseProbe>(pauses),
                                                       std::filesystem::path()));
    mk::app::PlayLoop loop(engine, nullptr, 3);
    // The flags are filled by position: the first closes the window, the second sends it to the
    // background, the third brings it back.
    const mk::WindowEvents nothing, away{false, true, false, false}, back{false, false, true, false},
        closed{true, false, false, false};

    struct Step {
        const char* what;
        mk::WindowEvents events;
        bool goesOn;
        uint64_t frames;  // game frames run so far
        bool paused;
    };
    // The steps share one loop, so each row builds on the one before: 3 frames, held at 3 while
    // away, 6 in the very frame of the return, then 9.
    const Step steps[] = {
        {"plays three game frames a shown frame", nothing, true, 3, false},
        {"goes to the background", away, true, 3, true},
        {"stays paused", nothing, true, 3, true},
        {"a second background notice changes nothing", away, true, 3, true},
        {"comes back and plays at once", back, true, 6, false},
        {"plays on", nothing, true, 9, false},
        {"closing ends the loop without a frame", closed, false, 9, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(loop.ShownFrame(s.events), s.goesOn);
        EXPECT_EQ(engine.frameCount(), s.frames);
        EXPECT_EQ(loop.paused(), s.paused);
    }
    // Two background notices were sent, yet a single true is expected.
    EXPECT_EQ(pauses, (std::vector<bool>{true, false})) << "sound paused once and resumed once";

    // The request stays with the engine, so even a new loop refuses its first frame; it therefore
    // has to come after the steps above.
    engine.RequestQuit();
    EXPECT_FALSE(mk::app::PlayLoop(engine, nullptr, 1).ShownFrame(nothing)) << "the game asked to quit";
    // Speed is held between 1 and 4: 0 is raised to 1 and 9 lowered to 4.
    EXPECT_EQ(mk::app::PlayLoop(engine, nullptr, 0).speed(), 1);
    EXPECT_EQ(mk::app::PlayLoop(engine, nullptr, 9).speed(), 4);
}

}  // namespace
