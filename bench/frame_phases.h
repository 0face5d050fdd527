#pragma once
// Times the parts of Engine::Frame from outside the engine. Added last, this module's hooks
// run after every other module's in each phase, so its marks fall at the phase boundaries:
//   input      start of the frame .. input sampled
//   physics    .. the frame's last physics step done, with its contact delivery (the game's
//              trigger and collision handlers); the frame's first-frame calls run just before
//              the first step and count here too (in a running fight: the effects cloned on
//              the previous frame's impacts)
//   pointer    .. the UI's pointer events
//   game       .. per-frame calls (enemies, towers, units, HUD), timed sequences, tweens and
//              animation machines
//   end        .. render (none headless) and the end of the frame (destructions, compaction)
// The clock is the CPU time of the thread that runs the frame: on a machine busy with other
// work, the time the game thread waits for a core does not count.
#include <time.h>

#include "platform/engine.h"

namespace mk::bench {

class FramePhaseClock : public EngineModule {
public:
    using TimePoint = double;  // seconds of the thread's CPU time

    struct Totals {
        double input = 0, physics = 0, pointer = 0, game = 0, end = 0, whole = 0;  // seconds
        long frames = 0;
    };

    // Runs one frame and adds its parts to the totals; returns the whole frame's seconds.
    double TimedFrame(Engine& engine) {
        steps_ = 0;
        const TimePoint start = Now();
        engine.Frame();
        const TimePoint end = Now();
        const TimePoint physicsEnd = steps_ ? lastStep_ : afterInput_;
        totals_.input += Seconds(start, afterInput_);
        totals_.physics += Seconds(afterInput_, physicsEnd);
        totals_.pointer += Seconds(physicsEnd, afterPointer_);
        totals_.game += Seconds(afterPointer_, afterAdvance_);
        totals_.end += Seconds(afterAdvance_, end);
        const double whole = Seconds(start, end);
        totals_.whole += whole;
        ++totals_.frames;
        return whole;
    }
    const Totals& totals() const { return totals_; }

    void SampleInput(Engine&) override { afterInput_ = Now(); }
    void FixedStep(Engine&, double) override {
        lastStep_ = Now();
        ++steps_;
    }
    void PointerEvents(Engine&) override { afterPointer_ = Now(); }
    void Advance(Engine&, double) override { afterAdvance_ = Now(); }

private:
    static TimePoint Now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
    static double Seconds(TimePoint a, TimePoint b) { return b - a; }

    TimePoint afterInput_ = 0, lastStep_ = 0, afterPointer_ = 0, afterAdvance_ = 0;
    int steps_ = 0;
    Totals totals_;
};

}  // namespace mk::bench
