// Animation state machines: events called by name at their clip times, transitions on bools,
// triggers and clip ends, enable/disable and root motion, all driven frame by frame at the
// fixed 1/60 s (controllers read from content: animation_content_test.cpp).
#include "platform/animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/content.h"
#include "platform/engine.h"
#include "platform/reflect.h"
#include "support/animation_rig.h"

namespace mk {
namespace {

using testing::AnimOtherProbe;
using testing::Call;
using testing::FrameOf;
using testing::kFrame;
using testing::Rig;

// ---- events -------------------------------------------------------------------------------

TEST(AnimEvents, FireByNameAtTheirClipTimesOnEveryComponentThatHasTheMethod) {
    // Times chosen to cover both ends of the 1 s clip as well as its middle: they fall in frames
    // 1, 15, 30, 45 and 60. The event at exactly 1.0 s must still fire although the clip ends
    // there.
    const std::vector<std::pair<double, std::string>> events = {
        {0.0, "Hit"}, {0.25, "Hit"}, {0.5, "Release"}, {0.75, "Hit"}, {1.0, "Release"}};
    std::string list;
    // The comma is added before every entry but the first, as JSON allows no trailing one.
    for (const auto& [t, m] : events)
        list.append(list.empty() ? "" : ",").append(R"({"time": )").append(std::to_string(t)).append(R"(, "method": ")").append(m).append("\"}");
    Rig rig(R"({"states": [{"name": "Attack", "clip": {"length": 1.0, "events": [)" + list + "]}}]}");
    Animator* anim = rig.Figure("knight");
    // A second component on the same object with a Release method. Both it and the figure's own
    // probe must be called, so one receiver does not use the event up.
    auto* other = anim->object().AddComponent<AnimOtherProbe>();
    // Only the machine's own object hears its events, not the objects below it.
    auto* child = rig.engine.CreateObject("bow", &anim->object())->AddComponent<AnimOtherProbe>();

    rig.engine.RunFrames(120);  // the clip does not loop: nothing after its end

    std::vector<Call> expected;
    // Building the list from the same table checks the order of the calls as well as their frames.
    for (const auto& [t, m] : events) expected.push_back({m, "knight", FrameOf(t)});
    EXPECT_EQ(rig.calls, expected);
    EXPECT_EQ(other->releases, 2);
    EXPECT_EQ(child->releases, 0);
    EXPECT_EQ(anim->currentState(), "Attack");
    // 120 frames are 2 s over a 1 s clip. State time keeps counting after a clip that does not
    // loop has ended, so the normalized time is 2.0 and is not held at 1.
    EXPECT_NEAR(anim->normalizedTime(), 2.0, 1e-9);
}

struct LoopCase {
    std::string name;
    double length;
    std::vector<double> hitTimes;  // event times of "Hit" in the clip
    std::vector<double> frameTimes;  // frame lengths to run
    // Several calls in one frame repeat its number: {1, 1, 1} means three calls in frame 1.
    std::vector<uint64_t> framesWithHits;  // frame numbers, once per call
};

class AnimLoops : public ::testing::TestWithParam<LoopCase> {};

TEST_P(AnimLoops, LoopingClipsFireTheirEventsAgainOnEveryLoop) {
    const LoopCase& c = GetParam();
    std::string list;
    for (double t : c.hitTimes)
        list.append(list.empty() ? "" : ",").append(R"({"method": "Hit", "time": )").append(std::to_string(t)).append("}");
    // The length goes through std::to_string, which writes six decimals; the values used here
    // survive that unchanged.
    Rig rig(R"({"states": [{"name": "Run", "clip": {"loop": true, "length": )" + std::to_string(c.length) +
            R"(, "events": [)" + list + "]}}]}");
    rig.Figure("runner");
    // Frames are run one at a time with their own lengths, so a case can mix a long frame with
    // normal ones.
    for (double dt : c.frameTimes) rig.engine.Frame(dt);
    std::vector<uint64_t> frames;
    for (const auto& call : rig.calls) frames.push_back(call.frame);
    EXPECT_EQ(frames, c.framesWithHits);
}

// Builds a run of n equal frames for the table below; the default length is the fixed step.
std::vector<double> Frames(int n, double dt = kFrame) { return std::vector<double>(static_cast<size_t>(n), dt); }

// MidClip's calls land in frames 12, 42, 72 and 102. In AtStart the wrap at 2 s falls in frame
// 120, the last one run, so it must not slip to the next frame. In LongFrame, 1.3 s passes 0.2,
// 0.7 and 1.2 s; the short frame after it ends before 1.7 s and must add nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimLoops,
    ::testing::Values(
        // 0.5 s loop over 2 s: the event at 0.2 s comes at 0.2, 0.7, 1.2, 1.7 s.
        LoopCase{"MidClip", 0.5, {0.2}, Frames(120),
                 {FrameOf(0.2), FrameOf(0.7), FrameOf(1.2), FrameOf(1.7)}},
        // An event at the start fires on entering and at each wrap, including the one at 2 s.
        LoopCase{"AtStart", 0.5, {0.0}, Frames(120),
                 {FrameOf(0.0), FrameOf(0.5), FrameOf(1.0), FrameOf(1.5), FrameOf(2.0)}},
        // One long frame that spans three loops calls the event three times in that frame.
        LoopCase{"LongFrame", 0.5, {0.2}, {1.3, kFrame}, {1, 1, 1}}),
    [](const auto& info) { return info.param.name; });

TEST(AnimEvents, AHandlerThatDisablesTheMachineDropsTheRestOfTheStep) {
    // Freeze and Hit fall in the same step; Freeze comes first and switches the machine off.
    Rig rig(R"({"states": [{"name": "Shoot", "clip": {"length": 1, "loop": true, "events": [
        {"time": 0.1, "method": "Freeze"}, {"time": 0.1, "method": "Hit"}, {"time": 0.5, "method": "Hit"}]}}]})");
    Animator* anim = rig.Figure("unit");
    // 90 frames are 1.5 s, long enough for both Hit events to fire if the machine had gone on.
    rig.engine.RunFrames(90);
    EXPECT_EQ(rig.Methods(), std::vector<std::string>{"Freeze"});
    EXPECT_FALSE(anim->enabled());
    // 0.1 s is 6 frames. The step that was cut short still counts its time, and no later step adds
    // to it.
    EXPECT_NEAR(anim->stateTime(), FrameOf(0.1) * kFrame, 1e-9);
}

TEST(AnimEvents, AnEventNoComponentReceivesIsReportedOnce) {
    Rig rig(R"({"states": [{"name": "Idle", "clip": {"length": 0.5, "loop": true,
        "events": [{"time": 0.1, "method": "ShootObj"}]}}]})");
    rig.Figure("unit");
    // 2 s of a 0.5 s loop pass the event four times, at 0.1, 0.6, 1.1 and 1.6 s, so a report per
    // firing would be counted as 4.
    rig.engine.RunFrames(120);
    int reports = 0;
    for (const auto& line : rig.engine.log().Lines())
        if (line.level == LogLevel::Error && line.text.find("'ShootObj'") != std::string::npos) ++reports;
    EXPECT_EQ(reports, 1);
}

// ---- transitions ------------------------------------------------------------------------------

const char* kFighter = R"({
    "parameters": [{"name": "Walking", "kind": "bool"}, {"name": "Armed", "kind": "bool", "default": true},
                   {"name": "Attack", "kind": "trigger"}],
    "defaultState": "Idle",
    "states": [{"name": "Idle", "clip": {"length": 1, "loop": true}},
               {"name": "Walk", "clip": {"length": 1, "loop": true}},
               {"name": "Attack", "clip": {"length": 0.5, "events": [{"time": 0, "method": "Hit"}]}},
               {"name": "Lunge", "clip": {"length": 0.5}}],
    "transitions": [
        {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Walking", "value": true}]},
        {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "Walking", "value": false}]},
        {"from": "any", "to": "Attack", "conditions": [{"parameter": "Attack"}, {"parameter": "Armed"}]},
        {"from": "any", "to": "Lunge", "conditions": [{"parameter": "Attack"}]},
        {"from": "Attack", "to": "Idle", "atEnd": true},
        {"from": "Lunge", "to": "Idle", "atEnd": true}]})";

// Both "any" transitions accept the trigger here, since Armed starts true. The one listed first
// wins and clears the trigger in the same step, so the later one has nothing left to take.
TEST(AnimTransitions, ATriggerIsConsumedByTheTransitionThatTakesIt) {
    Rig rig(kFighter);
    Animator* anim = rig.Figure("enemy");
    rig.engine.RunFrames(3);
    ASSERT_EQ(anim->currentState(), "Idle");

    anim->SetTrigger("Attack");
    // The trigger is visible as soon as it is set; taking it waits for the next frame.
    EXPECT_TRUE(anim->IsTriggerSet("Attack"));
    rig.engine.Frame();
    EXPECT_EQ(anim->currentState(), "Attack");
    EXPECT_FALSE(anim->IsTriggerSet("Attack"));
    // The "any" transition to Lunge also wants the trigger; it never saw it.
    for (int i = 0; i < 20; ++i) {
        // Attack's clip lasts 30 frames, so during these 20 its atEnd transition cannot fire. A
        // trigger left over from before would show up as a move to Lunge.
        rig.engine.Frame();
        EXPECT_NE(anim->currentState(), "Lunge") << "frame " << i;
    }
}

TEST(AnimTransitions, ATriggerWaitsUntilATransitionCanUseItOrIsReset) {
    Rig rig(kFighter);
    Animator* anim = rig.Figure("enemy");
    // A transition needs all of its conditions, so the set trigger alone does not open the way to
    // Attack.
    anim->SetBool("Armed", false);
    anim->SetTrigger("Attack");
    rig.engine.Frame();  // Attack needs Armed: the next transition in the list takes the trigger
    EXPECT_EQ(anim->currentState(), "Lunge");
    EXPECT_FALSE(anim->IsTriggerSet("Attack"));

    // Lunge's 0.5 s clip ends after 30 frames and the machine returns to Idle one frame later,
    // well within these 40.
    rig.engine.RunFrames(40);
    ASSERT_EQ(anim->currentState(), "Idle");
    anim->SetTrigger("Attack");
    // No frame runs between setting and resetting, so the machine has no step in which to see the
    // trigger.
    anim->ResetTrigger("Attack");
    rig.engine.RunFrames(5);
    EXPECT_EQ(anim->currentState(), "Idle");
}

TEST(AnimTransitions, AnyTransitionsRestartTheirOwnStateOnlyWhenAllowed) {
    // The same machine runs twice, with the flag as the only difference. Its single state is both
    // the current one and the target.
    for (bool toSelf : {false, true}) {
        SCOPED_TRACE(toSelf ? "toSelf" : "not toSelf");
        Rig rig(std::string(R"({"parameters": [{"name": "Attack", "kind": "trigger"}],
            "states": [{"name": "Attack", "clip": {"length": 1, "events": [{"time": 0, "method": "Hit"}]}}],
            "transitions": [{"from": "any", "to": "Attack", "conditions": [{"parameter": "Attack"}], "toSelf": )") +
                (toSelf ? "true" : "false") + "}]}");
        Animator* anim = rig.Figure("unit");
        // The Hit at clip time 0 fires on the first of these frames, so one call is already
        // recorded before the trigger is set.
        rig.engine.RunFrames(30);
        anim->SetTrigger("Attack");
        rig.engine.Frame();
        // Restarting plays the clip from 0 again and so fires its first event a second time.
        EXPECT_EQ(rig.calls.size(), toSelf ? 2u : 1u);
        // After a restart the state is one frame old. Without one it simply goes on, 30 + 1 = 31
        // frames.
        EXPECT_NEAR(anim->stateTime(), toSelf ? kFrame : 31 * kFrame, 1e-9);
        // A transition that is not allowed does not consume its trigger, which stays set.
        EXPECT_EQ(anim->IsTriggerSet("Attack"), !toSelf);
    }
}

struct BoolCase {
    std::string name;
    std::vector<std::pair<std::string, bool>> sets;  // SetBool calls, one frame after each
    // The state after each call, in the same order, so this has one entry per entry in sets.
    std::vector<std::string> statesAfter;
};

class AnimBools : public ::testing::TestWithParam<BoolCase> {};

TEST_P(AnimBools, BoolConditionsCompareWithTheirValue) {
    const BoolCase& c = GetParam();
    Rig rig(kFighter);
    Animator* anim = rig.Figure("enemy");
    // One frame in Idle first, so that the changes below act on a machine that is already running.
    rig.engine.Frame();
    std::vector<std::string> states;
    for (const auto& [name, value] : c.sets) {
        anim->SetBool(name, value);
        // A bool reads back at once, whereas the state it leads to is seen after the next frame.
        EXPECT_EQ(anim->GetBool(name), value);
        rig.engine.Frame();
        states.push_back(anim->currentState());
    }
    EXPECT_EQ(states, c.statesAfter);
}

// SettingTheSameValueAgain shows that a true Walking holds the machine in Walk and does not toggle
// it. In OtherBoolsDoNotMove, Armed belongs to a transition that also needs a trigger, and Walking
// is already false.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimBools,
    ::testing::Values(BoolCase{"WalkAndStop", {{"Walking", true}, {"Walking", false}}, {"Walk", "Idle"}},
                      BoolCase{"SettingTheSameValueAgain", {{"Walking", true}, {"Walking", true}}, {"Walk", "Walk"}},
                      BoolCase{"OtherBoolsDoNotMove", {{"Armed", false}, {"Walking", false}}, {"Idle", "Idle"}}),
    [](const auto& info) { return info.param.name; });

// Nothing here runs a frame: parameters and the starting state must be ready as soon as the figure
// exists.
TEST(AnimTransitions, ParametersStartAtTheirDefaults) {
    Rig rig(kFighter);
    Animator* anim = rig.Figure("enemy");
    EXPECT_FALSE(anim->GetBool("Walking"));
    EXPECT_TRUE(anim->GetBool("Armed"));
    EXPECT_FALSE(anim->IsTriggerSet("Attack"));
    EXPECT_EQ(anim->currentState(), "Idle");
}

TEST(AnimTransitions, AtEndWaitsForTheClipToPlayThroughOnce) {
    // A looping clip has no final end, so atEnd must mean "played through once" for it as well.
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        // Idle is listed first but Swing is the defaultState, so the test also depends on the
        // named default winning over list order.
        Rig rig(std::string(R"({"defaultState": "Swing", "states": [
            {"name": "Idle", "clip": {"length": 1}},
            {"name": "Swing", "clip": {"length": 0.5, "loop": )") + (loop ? "true" : "false") + R"(}}],
            "transitions": [{"from": "Swing", "to": "Idle", "atEnd": true}]})");
        Animator* anim = rig.Figure("enemy");
        const int clipFrames = static_cast<int>(FrameOf(0.5));
        // 30 frames of 1/60 s bring the clip exactly to its end. Reaching the end does not yet
        // move the machine; the step after it does.
        rig.engine.RunFrames(clipFrames);
        EXPECT_EQ(anim->currentState(), "Swing");
        EXPECT_NEAR(anim->normalizedTime(), 1.0, 1e-9);
        rig.engine.Frame();
        EXPECT_EQ(anim->currentState(), "Idle");
        // The step that takes the transition also advances the new state, so Idle is one frame old
        // and not at 0.
        EXPECT_NEAR(anim->stateTime(), kFrame, 1e-9);
    }
}

// A machine whose transitions found nothing to take for many frames takes one in the very
// frame that the clip's end or a parameter set after the end first allows it.
TEST(AnimTransitions, AWaitingMachineTakesATransitionAsSoonAsItHolds) {
    struct Case {
        const char* name;
        int walkFromFrame;  // SetBool("Walking", true) before this frame (counted from 1)
        int walkInFrame;    // the first frame that ends in Walk
    };
    const int clipFrames = static_cast<int>(FrameOf(0.5));
    // The clip ends with frame 30, so a bool that was true all along takes effect in frame 31. In
    // the second case the machine has waited for 60 frames past the end, and the change must still
    // count in frame 90 itself.
    for (const Case& c : {Case{"walking before the end", 1, clipFrames + 1},
                          Case{"walking long after the end", 90, 90}}) {
        SCOPED_TRACE(c.name);
        Rig rig(R"({"parameters": [{"name": "Walking", "kind": "bool"}], "defaultState": "Swing",
            "states": [{"name": "Swing", "clip": {"length": 0.5}}, {"name": "Walk", "clip": {"length": 1, "loop": true}}],
            "transitions": [{"from": "Swing", "to": "Walk", "atEnd": true,
                             "conditions": [{"parameter": "Walking", "value": true}]}]})");
        Animator* anim = rig.Figure("enemy");
        int walkedIn = 0;
        // Stops at the first frame that ends in Walk. A result of 0 means it did not happen within
        // 100 frames, which leaves room past frame 90.
        for (int frame = 1; frame <= 100 && !walkedIn; ++frame) {
            if (frame == c.walkFromFrame) anim->SetBool("Walking", true);
            anim->SetBool("Walking", frame >= c.walkFromFrame);  // the same value again changes nothing
            rig.engine.Frame();
            if (anim->IsInState("Walk")) walkedIn = frame;
        }
        EXPECT_EQ(walkedIn, c.walkInFrame);
    }
}

TEST(AnimMachine, PlayJumpsToAStateAtItsStart) {
    Rig rig(kFighter);
    Animator* anim = rig.Figure("enemy");
    rig.engine.RunFrames(10);
    // Play switches the state at once but fires nothing itself. The Hit at time 0 comes with the
    // next step, frame 11, so callers get no handler call from inside Play.
    EXPECT_TRUE(anim->Play("Attack"));
    EXPECT_EQ(anim->currentState(), "Attack");
    // An exact comparison is right here because the time is set to 0 and not added up.
    EXPECT_EQ(anim->stateTime(), 0.0);
    EXPECT_TRUE(rig.calls.empty());
    rig.engine.Frame();
    EXPECT_EQ(rig.calls, (std::vector<Call>{{"Hit", "enemy", 11}}));

    // An unknown name leaves the machine as it was, says so through the return value and logs an
    // error.
    EXPECT_FALSE(anim->Play("Dance"));
    EXPECT_EQ(anim->currentState(), "Attack");
    EXPECT_TRUE(rig.engine.log().Contains("'Dance'", LogLevel::Error));
}

TEST(AnimMachine, UnknownParametersAndWrongKindsAreReportedOncePerName) {
    Rig rig(kFighter);
    Animator* anim = rig.Figure("enemy");
    // Three misuses in each of three rounds make nine calls, but just three errors are expected,
    // one for each misused name.
    for (int i = 0; i < 3; ++i) {
        anim->SetBool("Walkin", true);
        anim->SetBool("Attack", true);  // a trigger
        anim->SetTrigger("Walking");    // a bool
        rig.engine.Frame();
    }
    EXPECT_EQ(anim->currentState(), "Idle");
    // A call of the wrong kind must not change the parameter either; otherwise the machine would
    // have left Idle.
    EXPECT_FALSE(anim->IsTriggerSet("Attack"));
    EXPECT_FALSE(anim->GetBool("Walking"));
    int errors = 0;
    // Counts errors whatever their text, so an unrelated one would fail the test too.
    for (const auto& line : rig.engine.log().Lines()) errors += line.level == LogLevel::Error;
    EXPECT_EQ(errors, 3);
}

// ---- enable, disable, order -----------------------------------------------------------------

TEST(AnimMachine, ADisabledMachineNeitherAdvancesNorFiresNorTransitions) {
    Rig rig(kFighter);
    Animator* anim = rig.Figure("enemy");
    // Switched off before the first frame, so even the entry step of Idle has not run and the
    // state time stays exactly 0.
    anim->SetEnabled(false);
    anim->SetTrigger("Attack");
    rig.engine.RunFrames(30);
    EXPECT_EQ(anim->currentState(), "Idle");
    EXPECT_EQ(anim->stateTime(), 0.0);
    EXPECT_TRUE(rig.calls.empty());

    anim->SetEnabled(true);
    rig.engine.Frame();  // goes on where it stopped: the trigger is still waiting
    EXPECT_EQ(anim->currentState(), "Attack");
    // The engine goes on counting frames while the machine is off, so the first step after 30 idle
    // frames is in frame 31.
    EXPECT_EQ(rig.calls, (std::vector<Call>{{"Hit", "enemy", 31}}));

    anim->object().SetActive(false);  // an inactive object's machine stops too
    rig.engine.RunFrames(60);
    EXPECT_EQ(anim->currentState(), "Attack");
    // Attack was stepped once before the object became inactive; the 60 frames after that add
    // nothing.
    EXPECT_NEAR(anim->stateTime(), kFrame, 1e-9);
}

TEST(AnimMachine, MachinesStepInTheOrderTheyWereCreated) {
    Rig rig(R"({"states": [{"name": "Idle", "clip": {"length": 1, "loop": true,
        "events": [{"time": 0, "method": "Hit"}]}}]})");
    // Made before the module runs for the first time, then one of them re-enabled: still in
    // creation order.
    Engine& e = rig.engine;
    Animator* a = rig.Figure("a");
    rig.Figure("b");
    rig.Figure("c");
    // Switching the first one off and on again would move it to the end if enabling simply
    // appended it, giving b, c, a.
    a->SetEnabled(false);
    a->SetEnabled(true);
    // The loop of 1 s wraps in frame 60, so each machine fires on entering and once more. Both
    // rounds must show the same order.
    e.RunFrames(61);
    std::vector<std::string> order;
    for (const auto& c : rig.calls) order.push_back(c.object + std::to_string(c.frame));
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "b1", "c1", "a60", "b60", "c60"}));
}

// Switches another figure's machine on or off from an animation event.
class AnimSwitcher : public Component {
    MK_TYPE(AnimSwitcher)
public:
    // May stay null, in which case the event is received but does nothing.
    Animator* other = nullptr;
    void SwitchOther() {
        if (other) other->SetEnabled(!other->enabled());
    }
};

// Animation events find their method by this string, so it must match the "method" written in the
// clip.
void AnimSwitcher::Reflect(TypeBuilder<AnimSwitcher>& b) { b.Method("SwitchOther", &AnimSwitcher::SwitchOther); }

TEST(AnimMachine, OneSwitchedOffByAnEarlierOnesEventMissesThatStepAndStepsOnceAFrameWhenBack) {
    Rig rig(R"({"states": [{"name": "Idle", "clip": {"length": 1, "loop": true,
        "events": [{"time": 0.5, "method": "SwitchOther"}]}}]})");
    RegisterComponent<AnimSwitcher>();
    Animator* first = rig.Figure("first");
    Animator* second = rig.Figure("second");
    // The first figure is created first and so steps first. Its event reaches the second one
    // before that one's step in the same frame.
    first->object().AddComponent<AnimSwitcher>()->other = second;
    // This one has no target. It is here so that the second figure's own event finds a receiver.
    second->object().AddComponent<AnimSwitcher>();
    rig.engine.RunFrames(static_cast<int>(FrameOf(0.5)));  // the first one's event switches the second off
    EXPECT_FALSE(second->enabled());
    // Of 30 frames the second machine stepped in 29. The one in which it was switched off is lost
    // to it.
    EXPECT_NEAR(second->stateTime(), (FrameOf(0.5) - 1) * kFrame, 1e-9);
    second->SetEnabled(true);
    // Ten frames end long before the first figure's next event at 1.5 s, so the second stays on
    // throughout.
    rig.engine.RunFrames(10);
    // 29 + 10 = 39 steps. A machine that was entered twice on coming back would step twice a frame
    // and reach 49.
    EXPECT_NEAR(second->stateTime(), (FrameOf(0.5) + 9) * kFrame, 1e-9);
    EXPECT_NEAR(first->stateTime(), (FrameOf(0.5) + 10) * kFrame, 1e-9);
}

// ---- root motion ------------------------------------------------------------------------------

struct RootCase {
    std::string name;
    bool applyRootMotion;
    bool loop;
    double seconds;
    vec3 expected;  // the object's parent is turned 90 degrees about y: local +z is world +x
};

class AnimRootMotion : public ::testing::TestWithParam<RootCase> {};

TEST_P(AnimRootMotion, MovesTheObjectAlongItsRotation) {
    const RootCase& c = GetParam();
    // The root velocity is 2 units per second along the object's own z.
    Rig rig(std::string(R"({"states": [{"name": "Walk", "clip": {"length": 1, "rootVelocity": [0, 0, 2], "loop": )") +
            (c.loop ? "true" : "false") + "}}]}");
    SceneObject* parent = rig.engine.CreateObject("board");
    // Only the parent is turned, so the motion must follow the object's world rotation, not its
    // local one.
    parent->transform().SetEulerAngles({0, 90, 0});
    Animator* anim = rig.Figure("walker", parent);
    anim->applyRootMotion = c.applyRootMotion;
    // The position is set with the parent in place, and the expected values are read back the same
    // way, through position().
    anim->transform().SetPosition({1, 0, 1});
    rig.engine.RunSeconds(c.seconds);
    const vec3 at = anim->transform().position();
    EXPECT_NEAR(at.x, c.expected.x, 1e-4);
    EXPECT_NEAR(at.y, c.expected.y, 1e-4);
    EXPECT_NEAR(at.z, c.expected.z, 1e-4);
}

// At 2 units per second for 1.5 s the looping clip moves 3 along x. The clip that ends after 1 s
// moves 2 and then stands still, although its state goes on.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimRootMotion,
    ::testing::Values(RootCase{"Looping", true, true, 1.5, {1 + 3, 0, 1}},
                      // A clip that does not loop moves its object only while it plays.
                      RootCase{"StopsAtTheClipEnd", true, false, 1.5, {1 + 2, 0, 1}},
                      RootCase{"SwitchedOff", false, true, 1.5, {1, 0, 1}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mk
