// Timed sequences and scheduled calls: when they resume, what stops them, and how failures and
// by-name starts are reported.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "support/call_recorder.h"
#include "platform/reflect.h"

namespace {

// Coroutines and a small component note short texts into one shared recorder, which stores the
// engine's frame number and time with each, and the tests compare the recorded frames with those
// worked out from the waits. A sequence runs inside StartSequence up to its first wait, so its
// first mark carries the frame it was started in, or 0 before any frame has run. Later marks
// appear only as a test drives the engine with Frame or RunFrames. Because the recorder is shared
// and frame numbers begin again with a new engine, table tests must clear it for each case before
// they start anything.
mk::testing::CallRecorder g_marks;

void Note(mk::Engine& e, const std::string& what) { g_marks.Note(e, what); }

std::vector<uint64_t> FramesOf(const std::string& what) { return g_marks.FramesOf(what); }

// The text is taken by value because the coroutine outlives the call: a reference to the caller's
// temporary would dangle after the first wait. The engine is held by pointer and must outlive the
// sequence.
mk::Sequence WaitThenNote(mk::Engine* e, double seconds, std::string what) {
    co_await mk::Seconds(seconds);
    Note(*e, what);
}

// Never ends by itself, so it shows exactly when something else stops it. It notes before it
// waits, so the starting frame is marked too: started before any frame and run for three, it
// leaves 0, 1, 2, 3.
mk::Sequence Ticker(mk::Engine* e, std::string what) {
    for (;;) {
        Note(*e, what);
        co_await mk::NextFrame();
    }
}

mk::Sequence Chain(mk::Engine* e) {
    co_await mk::Seconds(0.5);
    Note(*e, "chain");
    co_await mk::Seconds(0.5);
    Note(*e, "chain");
    co_await mk::NextFrame();
    Note(*e, "chain");
    // A wait as long as one frame must end on the very next frame, not slip to the one after
    // through rounding in the summed frame times.
    co_await mk::Seconds(1.0 / 60.0);
    Note(*e, "chain");
}

// With atOnce the exception is raised while StartSequence is still running, otherwise when a later
// frame resumes the coroutine, so both places that run sequence code are covered.
mk::Sequence Thrower(mk::Engine* e, bool atOnce, bool standard) {
    if (!atOnce) {
        co_await mk::NextFrame();
        Note(*e, "about to throw");
    }
    if (standard) throw std::runtime_error("boom");
    // An int has no message to report, so this reaches the handling of exceptions that do not
    // derive from std::exception.
    throw 42;
}

class SqRunner : public mk::Component {
    MK_TYPE(SqRunner)
public:
    int32_t pings = 0;
    bool noteFrames = false;
    // Lets a test run code from inside a frame, which is how it starts a sequence while a frame is
    // under way.
    std::function<void(SqRunner&)> onFirstFrame;

    void OnFirstFrame() override {
        if (onFirstFrame) onFirstFrame(*this);
    }
    void OnFrame() override {
        if (noteFrames) Note(engine(), "frame");
    }
    void Ping() {
        ++pings;
        Note(engine(), "ping");
    }
    // Marks three frames in a row, but waits once more after the third mark. Started at frame 0 it
    // marks 0, 1 and 2 and ends only when resumed in frame 3.
    mk::Sequence Blink() {
        for (int i = 0; i < 3; ++i) {
            Note(engine(), "blink");
            co_await mk::NextFrame();
        }
    }
    mk::Sequence NeedsArg(int32_t n) {
        Note(engine(), "needs " + std::to_string(n));
        // The co_return alone makes this a coroutine; with no wait in it, it is finished after its
        // first run.
        co_return;
    }
};
// Starts and calls by name find methods through these entries. Ping and NeedsArg have to be listed
// for their refusals to mean something: left out, they would fail like a name that does not exist,
// not for being a plain method or for lacking an argument.
void SqRunner::Reflect(mk::TypeBuilder<SqRunner>& b) {
    b.Field("pings", &SqRunner::pings)
        .Method("Ping", &SqRunner::Ping)
        .Method("Blink", &SqRunner::Blink)
        .Method("NeedsArg", &SqRunner::NeedsArg);
}

class Sequences : public ::testing::Test {
protected:
    void SetUp() override {
        mk::RegisterComponent<SqRunner>();
        g_marks.clear();
    }
    void TearDown() override { g_marks.clear(); }
    // Takes the engine as an argument because the table tests build a fresh one for each case and
    // leave the fixture's alone.
    SqRunner* MakeRunner(mk::Engine& e, const std::string& name = "runner", mk::SceneObject* parent = nullptr) {
        return e.CreateObject(name, parent)->AddComponent<SqRunner>();
    }
    mk::Engine engine;
};

TEST_F(Sequences, SecondsResumesOnTheFirstFrameThatTimeHasPassed) {
    struct Case {
        double seconds;
        int frames;  // frames after the start at which it resumes
    };
    // At 60 frames a second a wait takes its length times 60, rounded up to whole frames: 0.25
    // gives 15, while 0.11 gives 6.6 and so 7. Values such as 0.1 fall exactly on a frame and
    // would come out one too late if rounding error were not allowed for.
    const Case cases[] = {{0.5, 30}, {1.0, 60}, {0.25, 15}, {1.0 / 60.0, 1}, {0.1, 6}, {0.11, 7}, {2.0, 120}};
    for (const Case& c : cases) {
        for (bool insideAFrame : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.seconds << (insideAFrame ? " started in a frame" : " started before"));
            g_marks.clear();
            mk::Engine e;
            SqRunner* runner = MakeRunner(e);
            double start = 0;
            uint64_t startFrame = 0;
            // Reads the clock and the frame number at the moment of the start, since the wait
            // counts from there: 0 when started before any frame, 1 when started from the first
            // frame's call.
            auto begin = [&](SqRunner& r) {
                start = e.time();
                startFrame = e.frameCount();
                r.StartSequence(WaitThenNote(&e, c.seconds, "woke"), "wait");
            };
            if (insideAFrame) {
                runner->onFirstFrame = begin;
                e.Frame();
                ASSERT_EQ(startFrame, 1u);
            } else {
                begin(*runner);
            }
            // Stops one frame short of the expected one, so that an early resume is caught. For
            // the one-frame case this runs no frames at all.
            e.RunFrames(c.frames - 1);
            EXPECT_TRUE(g_marks.empty());
            e.Frame();
            ASSERT_EQ(g_marks.size(), 1u);
            EXPECT_EQ(g_marks[0].frame, startFrame + c.frames);
            const double elapsed = g_marks[0].time - start;
            // The wait may not end early, nor a whole frame late. For 0.11 the seven frames take
            // about 0.1167, which lies between 0.11 and 0.1267. The small margin absorbs rounding
            // in the summed time.
            EXPECT_GE(elapsed, c.seconds - 1e-9);
            EXPECT_LT(elapsed, c.seconds + e.options().frameTime - 1e-9);
            e.RunFrames(5);
            EXPECT_EQ(g_marks.size(), 1u);
        }
    }
}

TEST_F(Sequences, WaitsChainFromWhereTheLastOneEnded) {
    SqRunner* runner = MakeRunner(engine);
    const mk::SequenceHandle h = runner->StartSequence(Chain(&engine), "chain");
    engine.RunFrames(70);
    // Half a second is 30 frames, and the second half is counted from frame 30, not from the start
    // of the chain, giving 60. The plain next-frame wait gives 61 and the one-frame wait 62.
    EXPECT_EQ(FramesOf("chain"), (std::vector<uint64_t>{30, 60, 61, 62}));
    EXPECT_FALSE(engine.IsRunning(h));
    EXPECT_EQ(engine.RunningSequenceCount(), 0u);
}

TEST_F(Sequences, ASequenceRunsAtOnceToItsFirstWaitThenOncePerFrame) {
    SqRunner* runner = MakeRunner(engine);
    runner->noteFrames = true;
    runner->StartSequence(Ticker(&engine, "tick"), "ticker");
    ASSERT_EQ(g_marks.size(), 1u);  // before StartSequence returned
    EXPECT_EQ(g_marks[0].frame, 0u);
    engine.RunFrames(3);
    EXPECT_EQ(FramesOf("tick"), (std::vector<uint64_t>{0, 1, 2, 3}));
    // Within a frame the sequences resume after the frame calls.
    std::vector<std::string> order;
    for (const auto& m : g_marks)
        if (m.frame == 2) order.push_back(m.what);
    EXPECT_EQ(order, (std::vector<std::string>{"frame", "tick"}));

    // Started during a frame: the next step comes with the next frame.
    g_marks.clear();
    SqRunner* late = MakeRunner(engine, "late");
    late->onFirstFrame = [this](SqRunner& r) { r.StartSequence(Ticker(&engine, "late"), "late"); };
    engine.RunFrames(2);
    // Three frames have already run, so the late runner's first frame is number 4. Its sequence
    // notes 4 while starting and is not resumed again when the others are later in that same
    // frame, or 4 would appear twice.
    EXPECT_EQ(FramesOf("late"), (std::vector<uint64_t>{4, 5}));
}

TEST_F(Sequences, StopByHandleOrByNameStopsOnlyThoseSequences) {
    SqRunner* one = MakeRunner(engine, "one");
    SqRunner* two = MakeRunner(engine, "two");
    const mk::SequenceHandle a1 = one->StartSequence(Ticker(&engine, "a1"), "a");
    const mk::SequenceHandle b = one->StartSequence(Ticker(&engine, "b"), "b");
    const mk::SequenceHandle a2 = one->StartSequence(Ticker(&engine, "a2"), "a");
    const mk::SequenceHandle otherB = two->StartSequence(Ticker(&engine, "other b"), "b");
    ASSERT_TRUE(a1 && b && a2 && otherB);
    EXPECT_NE(a1, a2);
    EXPECT_EQ(engine.RunningSequenceCount(), 4u);

    // Two sequences of this owner share the name, and both must stop.
    one->StopSequence("a");
    EXPECT_FALSE(engine.IsRunning(a1));
    EXPECT_FALSE(engine.IsRunning(a2));
    EXPECT_TRUE(engine.IsRunning(b));
    g_marks.clear();
    engine.Frame();
    EXPECT_EQ(FramesOf("a1").size() + FramesOf("a2").size(), 0u);
    EXPECT_EQ(FramesOf("b"), (std::vector<uint64_t>{1}));

    one->StopSequence(b);
    EXPECT_FALSE(engine.IsRunning(b));
    EXPECT_TRUE(engine.IsRunning(otherB));  // same name, other owner
    g_marks.clear();
    engine.RunFrames(2);
    EXPECT_TRUE(FramesOf("b").empty());
    EXPECT_EQ(FramesOf("other b"), (std::vector<uint64_t>{2, 3}));

    two->StopAllSequences();
    EXPECT_EQ(engine.RunningSequenceCount(), 0u);
    // An empty handle may be asked about and counts as not running.
    EXPECT_FALSE(engine.IsRunning(mk::SequenceHandle{}));
}

TEST_F(Sequences, DeactivationAndDestructionStopSequencesButDisablingDoesNot) {
    enum class Way { DisableComponent, DeactivateObject, DeactivateParent, DestroyObject, DestroyParent, DestroyComponent };
    struct Case {
        const char* name;
        Way way;
        bool keepsRunning;
    };
    const Case cases[] = {
        {"disable the component", Way::DisableComponent, true},
        {"deactivate the object", Way::DeactivateObject, false},
        {"deactivate the parent", Way::DeactivateParent, false},
        {"destroy the object", Way::DestroyObject, false},
        {"destroy the parent", Way::DestroyParent, false},
        {"destroy the component", Way::DestroyComponent, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_marks.clear();
        mk::Engine e;
        mk::SceneObject* parent = e.CreateObject("parent");
        SqRunner* runner = MakeRunner(e, "runner", parent);
        const mk::SequenceHandle h = runner->StartSequence(Ticker(&e, "tick"), "tick");
        e.Frame();
        switch (c.way) {
            case Way::DisableComponent: runner->SetEnabled(false); break;
            case Way::DeactivateObject: runner->object().SetActive(false); break;
            case Way::DeactivateParent: parent->SetActive(false); break;
            case Way::DestroyObject: e.Destroy(&runner->object()); break;
            case Way::DestroyParent: e.Destroy(parent); break;
            case Way::DestroyComponent: e.Destroy(runner); break;
        }
        e.Frame();  // destruction happens at the end of this one
        // A destroyed owner lives until the end of the frame just run, so its sequence may still
        // have ticked in it. Those marks must not count against the stop.
        g_marks.clear();
        e.RunFrames(3);
        EXPECT_EQ(FramesOf("tick").size(), c.keepsRunning ? 3u : 0u);
        // The handle outlives the owner in the destroy cases, and asking about it still has to
        // give a plain no.
        EXPECT_EQ(e.IsRunning(h), c.keepsRunning);

        // Switching back on does not bring a stopped sequence back.
        if (c.way == Way::DeactivateObject) runner->object().SetActive(true);
        // Each pointer is used only for the way that left its object alive; after a destroy case
        // the runner is gone and must not be touched.
        if (c.way == Way::DeactivateParent) parent->SetActive(true);
        if (c.way == Way::DisableComponent) runner->SetEnabled(true);
        g_marks.clear();
        e.RunFrames(2);
        EXPECT_EQ(FramesOf("tick").size(), c.keepsRunning ? 2u : 0u);
    }
}

// However a component's earlier sequences ended, the stops by owner still find the one it
// runs now (the engine keeps a count of each component's live sequences to skip the search).
TEST_F(Sequences, StopsReachTheRunningSequenceHoweverTheEarlierOnesEnded) {
    enum class End { FinishedAtOnce, FinishedLater, StoppedByHandle, StoppedByName, Threw, StoppedTwice };
    enum class Stop { ByName, AllOfTheOwner, Deactivation };
    const std::pair<const char*, End> ends[] = {
        {"finished at once", End::FinishedAtOnce}, {"finished later", End::FinishedLater},
        {"stopped by handle", End::StoppedByHandle}, {"stopped by name", End::StoppedByName},
        {"threw", End::Threw},                     {"stopped twice", End::StoppedTwice},
    };
    for (const auto& [endName, end] : ends) {
        for (Stop stop : {Stop::ByName, Stop::AllOfTheOwner, Stop::Deactivation}) {
            SCOPED_TRACE(::testing::Message() << endName << ", stop " << static_cast<int>(stop));
            g_marks.clear();
            mk::Engine e;
            SqRunner* runner = MakeRunner(e);
            mk::SequenceHandle earlier;
            switch (end) {
                case End::FinishedAtOnce: earlier = runner->StartSequence(WaitThenNote(&e, 0, "done"), "earlier"); break;
                // 0.05 seconds is three frames, so this one is still waiting after the first two
                // frames and ends during the four that follow.
                case End::FinishedLater: earlier = runner->StartSequence(WaitThenNote(&e, 0.05, "done"), "earlier"); break;
                case End::StoppedByHandle:
                case End::StoppedByName:
                case End::StoppedTwice: earlier = runner->StartSequence(Ticker(&e, "earlier"), "earlier"); break;
                case End::Threw: earlier = runner->StartSequence(Thrower(&e, false, true), "earlier"); break;
            }
            // Lets the earlier sequence be resumed by the engine before it is stopped, and gives
            // the throwing one the frame it needs to throw.
            e.RunFrames(2);
            if (end == End::StoppedByHandle) runner->StopSequence(earlier);
            if (end == End::StoppedByName || end == End::StoppedTwice) runner->StopSequence("earlier");
            // Stops a sequence that is already dead twice more. If each stop lowered the owner's
            // count, the count would be too low once the next sequence starts, and a stop by owner
            // could skip the search and leave it running.
            if (end == End::StoppedTwice) runner->StopSequence(earlier), runner->StopAllSequences();
            e.RunFrames(4);
            ASSERT_FALSE(e.IsRunning(earlier));

            const mk::SequenceHandle now = runner->StartSequence(Ticker(&e, "now"), "now");
            e.Frame();
            switch (stop) {
                case Stop::ByName: runner->StopSequence("now"); break;
                case Stop::AllOfTheOwner: runner->StopAllSequences(); break;
                case Stop::Deactivation: runner->object().SetActive(false); break;
            }
            // Checked before another frame runs: a stop takes effect at once.
            EXPECT_FALSE(e.IsRunning(now));
            g_marks.clear();
            e.RunFrames(2);
            EXPECT_TRUE(FramesOf("now").empty());
            EXPECT_EQ(e.RunningSequenceCount(), 0u);
        }
    }
}

TEST_F(Sequences, AnExceptionEndsTheSequenceAndIsLoggedAsAnError) {
    struct Case {
        const char* name;
        bool atOnce;
        bool standard;
        const char* logged;
    };
    const Case cases[] = {
        {"early", true, true, "timed sequence 'early' failed: boom"},
        {"later", false, true, "timed sequence 'later' failed: boom"},
        {"odd", false, false, "timed sequence 'odd' failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_marks.clear();
        mk::Engine e;
        SqRunner* runner = MakeRunner(e);
        runner->StartSequence(Ticker(&e, "sibling"), "sibling");
        const mk::SequenceHandle h = runner->StartSequence(Thrower(&e, c.atOnce, c.standard), c.name);
        // Only a throw before the first wait is logged by the time StartSequence returns; for the
        // others the error must not be there yet.
        EXPECT_EQ(e.log().Contains(c.logged, mk::LogLevel::Error), c.atOnce);
        e.RunFrames(3);
        EXPECT_TRUE(e.log().Contains(c.logged, mk::LogLevel::Error));
        EXPECT_FALSE(e.IsRunning(h));
        EXPECT_EQ(FramesOf("about to throw").size(), c.atOnce ? 0u : 1u);
        // The failure stays with its own sequence: another one on the same component keeps its
        // step in each frame, and is the one still counted below.
        EXPECT_EQ(FramesOf("sibling"), (std::vector<uint64_t>{0, 1, 2, 3}));
        EXPECT_EQ(e.RunningSequenceCount(), 1u);
    }
}

TEST_F(Sequences, StartingByMethodName) {
    struct Case {
        const char* method;
        bool starts;
        const char* error;  // "" when none is expected
    };
    const Case cases[] = {
        {"Blink", true, ""},
        {"Nope", false, "has no timed sequence 'Nope'"},
        {"Ping", false, "has no timed sequence 'Ping'"},          // a plain method, not a sequence
        {"NeedsArg", false, "has no timed sequence 'NeedsArg'"},  // needs an argument it cannot get
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        g_marks.clear();
        mk::Engine e;
        SqRunner* runner = MakeRunner(e);
        const mk::SequenceHandle h = runner->StartSequence(std::string(c.method));
        EXPECT_EQ(static_cast<bool>(h), c.starts);
        EXPECT_EQ(e.log().Contains("", mk::LogLevel::Error), *c.error != '\0');
        if (*c.error) {
            EXPECT_TRUE(e.log().Contains(c.error, mk::LogLevel::Error));
        }
        // Long enough for Blink to end by itself in frame 3, which is why no row expects a running
        // sequence afterwards.
        e.RunFrames(5);
        const std::vector<uint64_t> blinks = c.starts ? std::vector<uint64_t>{0, 1, 2} : std::vector<uint64_t>{};
        EXPECT_EQ(FramesOf("blink"), blinks);
        // Would show up if the missing argument were quietly filled in with zero.
        EXPECT_TRUE(FramesOf("needs 0").empty());
        EXPECT_EQ(runner->pings, 0);
        EXPECT_FALSE(e.IsRunning(h));
    }

    // By-name starts carry the method's name, so they can be stopped by it.
    SqRunner* runner = MakeRunner(engine);
    const mk::SequenceHandle h = runner->StartSequence(std::string("Blink"));
    runner->StopSequence("Blink");
    EXPECT_FALSE(engine.IsRunning(h));

    // Nothing starts on an inactive object.
    runner->object().SetActive(false);
    EXPECT_FALSE(runner->StartSequence(std::string("Blink")));
    EXPECT_TRUE(engine.log().Contains("is inactive", mk::LogLevel::Error));

    // By-name calls with arguments start a sequence only when the arguments fit.
    SqRunner* caller = MakeRunner(engine, "caller");
    const mk::Value four[] = {int32_t{4}};
    const mk::Value word[] = {std::string("four")};
    // The call is answered with 1 when the argument fits and 0 when it has the wrong type or is
    // missing. A separate object is used because the first runner is inactive by now.
    EXPECT_EQ(engine.CallOnObject(caller->object(), "NeedsArg", four), 1);
    EXPECT_EQ(engine.CallOnObject(caller->object(), "NeedsArg", word), 0);
    EXPECT_EQ(engine.CallOnObject(caller->object(), "NeedsArg"), 0);
    // No frame has run since the call, so the sequence must have started within it.
    EXPECT_EQ(FramesOf("needs 4").size(), 1u);
    EXPECT_EQ(FramesOf("needs 0").size(), 0u);
}

TEST_F(Sequences, CallLaterCallsByNameAfterTheDelay) {
    struct Case {
        float delay;
        uint64_t frame;
    };
    // A delay of zero still waits for the next frame and does not call at once. The other delays
    // are exact as floats, so they land on whole frames: 0.25 times 60 is 15.
    for (const Case& c : {Case{0.5f, 30}, Case{0.25f, 15}, Case{1.0f, 60}, Case{0.0f, 1}}) {
        SCOPED_TRACE(c.delay);
        g_marks.clear();
        mk::Engine e;
        SqRunner* runner = MakeRunner(e);
        runner->CallLater("Ping", c.delay);
        EXPECT_TRUE(runner->IsCallPending("Ping"));
        EXPECT_FALSE(runner->IsCallPending("Blink"));
        e.RunFrames(static_cast<int>(c.frame) - 1);
        EXPECT_EQ(runner->pings, 0);
        e.Frame();
        EXPECT_EQ(runner->pings, 1);
        EXPECT_EQ(FramesOf("ping"), (std::vector<uint64_t>{c.frame}));
        EXPECT_FALSE(runner->IsCallPending("Ping"));
        // Goes on for longer than the longest delay of 60 frames, so a call that wrongly repeated
        // would be seen.
        e.RunFrames(70);
        EXPECT_EQ(runner->pings, 1);
    }
}

TEST_F(Sequences, ScheduledCallsCanBeCancelledStartSequencesAndDieWithTheirOwner) {
    SqRunner* cancelled = MakeRunner(engine, "cancelled");
    SqRunner* starter = MakeRunner(engine, "starter");
    SqRunner* doomed = MakeRunner(engine, "doomed");
    SqRunner* confused = MakeRunner(engine, "confused");
    SqRunner* needy = MakeRunner(engine, "needy");
    cancelled->CallLater("Ping", 0.2f);
    cancelled->CancelCallLater("Ping");
    EXPECT_FALSE(cancelled->IsCallPending("Ping"));
    // Due in frame 6, where Blink makes its first mark, then 7 and 8. As a float 0.1 is slightly
    // more than a tenth, by about 1.5e-9, so the engine's time comparison has to tolerate that
    // much or the call would slip to frame 7.
    starter->CallLater("Blink", 0.1f);
    doomed->CallLater("Ping", 0.5f);
    confused->CallLater("Nope", 0.1f);
    needy->CallLater("NeedsArg", 0.1f);  // a scheduled call has no argument to give
    // The owner goes at the end of the next frame, long before its call is due in frame 30.
    engine.Destroy(&doomed->object());
    engine.Frame();
    // With the frame before it this makes 41, past the latest due time of 30, so a call that
    // survived its cancelling or its owner would have happened by now.
    engine.RunFrames(40);
    EXPECT_EQ(cancelled->pings, 0);
    EXPECT_EQ(FramesOf("blink"), (std::vector<uint64_t>{6, 7, 8}));
    EXPECT_TRUE(FramesOf("ping").empty());
    EXPECT_TRUE(engine.log().Contains("scheduled call 'Nope' found no method on 'SqRunner'", mk::LogLevel::Error));
    EXPECT_TRUE(engine.log().Contains("scheduled call 'NeedsArg' found no method on 'SqRunner'", mk::LogLevel::Error));
    EXPECT_TRUE(FramesOf("needs 0").empty());
}

}  // namespace
