// Real time into fixed game frames: the window's loop keeps game time to real time at any
// display rate, makes up a stall only in part, and runs the frames due times its speed.
#include "app/frame_pacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/windowed_game.h"
#include "platform/engine.h"

namespace {

TEST(RealTimeFrames, GameTimeKeepsToRealTimeAtEveryDisplayRate) {
    for (const int hz : {30, 60, 75, 144}) {
        SCOPED_TRACE(hz);
        mk::app::RealTimeFrames clock;
        int frames = 0, most = 0;
        for (int shown = 0; shown < hz * 10; ++shown) {
            const int now = clock.Advance(1.0 / hz);
            frames += now;
            most = std::max(most, now);
        }
        EXPECT_NEAR(frames, 600, 1) << "ten seconds of real time are 600 game frames";
        EXPECT_EQ(most, static_cast<int>(std::ceil(60.0 / hz))) << "no shown frame runs more than its share";
    }
}

TEST(RealTimeFrames, AStallIsMadeUpOnlyUpToTheCap) {
    mk::app::RealTimeFrames clock(1.0 / 60.0, 0.1);
    EXPECT_EQ(clock.Advance(3.0), 6) << "three seconds frozen make up a tenth of a second";
    EXPECT_EQ(clock.Advance(1.0 / 60.0), 1) << "and the next frame is on time again";
    EXPECT_EQ(clock.Advance(-1.0), 0);
    EXPECT_EQ(clock.Advance(std::numeric_limits<double>::quiet_NaN()), 0);
    clock.Advance(0.01);
    EXPECT_GT(clock.owed(), 0.0);
    clock.Reset();
    EXPECT_EQ(clock.owed(), 0.0);
    EXPECT_EQ(clock.Advance(0.01), 0) << "the time owed before a pause is forgotten";
}

TEST(PlayLoop, RunsTheFramesDueTimesItsSpeed) {
    mk::Engine engine;
    mk::app::PlayLoop loop(engine, nullptr, 2);
    const mk::WindowEvents nothing;
    struct Step {
        int due;
        uint64_t frames;  // game frames so far
    };
    for (const Step& s : {Step{1, 2}, Step{0, 2}, Step{3, 8}}) {
        SCOPED_TRACE(s.due);
        EXPECT_TRUE(loop.ShownFrame(nothing, s.due));
        EXPECT_EQ(engine.frameCount(), s.frames);
        EXPECT_EQ(loop.lastGameFrames(), s.due * 2);
    }
}

}  // namespace
