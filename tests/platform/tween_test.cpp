/*
 * Starts tweens on scene objects and UI rects, moves time forward, and compares the animated
 * values with ones worked out by hand. Time moves either by whole engine frames, sixty to the
 * second, or by direct calls to Advance, which allow exact steps such as 0.25. Tests that animate
 * something build their own Engine, so no tween carries over from one test to another. A linear
 * curve is set wherever a value partway through must be easy to compute, because the default curve
 * is not linear. End values are often compared exactly, since a finished tween must land on its
 * target without rounding error.
 */
#include "platform/tween.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/ui_rect.h"

namespace mk {
namespace {

// Each component is checked on its own against an absolute tolerance. Passing 0.0f demands exact
// equality.
void ExpectVec(const vec3& actual, const vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(TweenMove, LinearMoveLandsExactlyOnTheTargetAtTheDurationAndNotBefore) {
    Engine engine;
    SceneObject* box = engine.CreateObject("box");
    box->transform().SetPosition({1.0f, 2.0f, 3.0f});
    const vec3 target{4.1f, -2.7f, 9.3f};
    int completions = 0;
    engine.tweens().Move(*box, target, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });

    // Half of the sixty frames that make up the second, so the box is midway, at about (2.55,
    // -0.35, 6.15).
    engine.RunFrames(30);
    ExpectVec(box->transform().position(), (vec3(1, 2, 3) + target) * 0.5f, 1e-3f);

    // Frame 59 of 60: one sixtieth of the path is left, about 0.14 units of 8.45, well above the
    // 0.01 limit. A tween that finished a frame early would fail here.
    engine.RunFrames(29);
    EXPECT_GT(glm::distance(box->transform().position(), target), 0.01f);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(engine.tweens().IsTweening(*box));

    engine.Frame();
    const vec3 at = box->transform().position();
    // Compared without tolerance: computing start + (target - start) at the end could miss the
    // target by a rounding error, so the last step has to give the target itself.
    EXPECT_EQ(at.x, target.x);
    EXPECT_EQ(at.y, target.y);
    EXPECT_EQ(at.z, target.z);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(engine.tweens().Count(), 0u);

    // Frames after the end must not run the completion again.
    engine.RunFrames(10);
    EXPECT_EQ(completions, 1);
}

TEST(TweenMove, StartValuesAreReadWhenTheDelayEnds) {
    Engine engine;
    SceneObject* box = engine.CreateObject("box");
    // The delay and the steps below are sums of powers of two, so the delay ends exactly on the
    // second Advance, with no time left over to move the box.
    engine.tweens().Move(*box, {10, 0, 0}, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f);

    engine.tweens().Advance(0.25);
    ExpectVec(box->transform().position(), vec3(0.0f));  // still waiting
    // Tells the two possible start points apart: a start read when Move was called would be the
    // origin and give (5, 0, 0) at halfway, while one read after the delay gives (5, 2, 0).
    box->transform().SetPosition({0, 4, 0});
    engine.tweens().Advance(0.25);  // delay over: starts from (0, 4, 0)
    ExpectVec(box->transform().position(), {0, 4, 0});
    engine.tweens().Advance(0.5);
    ExpectVec(box->transform().position(), {5, 2, 0});
    engine.tweens().Advance(0.5);
    ExpectVec(box->transform().position(), {10, 0, 0});
    EXPECT_FALSE(engine.tweens().IsTweening(*box));
}

// One loop setting with the path it should give. Steps add up, so each expected x belongs to the
// total time so far, not to its own step. A loop count of -1 runs without end, and such a case
// sets `completes` to false.
struct LoopCase {
    std::string name;
    int loops;
    LoopType type;
    std::vector<std::pair<double, float>> steps;  // advance by, then x should be
    bool completes;
};

class TweenLoops : public ::testing::TestWithParam<LoopCase> {};

// A linear move of x from 0 to 1 over one second.
TEST_P(TweenLoops, FollowTheLoopType) {
    const LoopCase& c = GetParam();
    Engine engine;
    SceneObject* box = engine.CreateObject("box");
    int completions = 0;
    engine.tweens()
        .Move(*box, {1, 0, 0}, 1.0f)
        .SetEase(Ease::Linear)
        .SetLoops(c.loops, c.type)
        .OnComplete([&] { ++completions; });
    double time = 0;
    for (const auto& [dt, x] : c.steps) {
        engine.tweens().Advance(dt);
        time += dt;
        EXPECT_NEAR(box->transform().position().x, x, 1e-4f) << "at " << time << " s";
    }
    // Checked only after the last step, so the steps of a finite case must add up to at least the
    // full length of its loops.
    EXPECT_EQ(completions, c.completes ? 1 : 0);
    EXPECT_EQ(engine.tweens().IsTweening(*box), !c.completes);
}

// In the yoyo cases, odd-numbered passes (the second, the fourth) run backwards: at 1.25 s the box
// is a quarter of the way back, at 0.75. The endless case ends at 111.25 s, after 111 whole
// passes, so it is again on a backward pass at 0.75. The last case reaches 7.25 s with only four
// loops to run, so x stops at 4 and the extra time is dropped.
INSTANTIATE_TEST_SUITE_P(
    Tween, TweenLoops,
    ::testing::Values(
        LoopCase{"RestartJumpsBack", 2, LoopType::Restart, {{0.5, 0.5f}, {0.75, 0.25f}, {0.75, 1.0f}},
                 true},
        LoopCase{"YoyoEvenEndsAtStart", 2, LoopType::Yoyo,
                 {{0.5, 0.5f}, {0.75, 0.75f}, {0.5, 0.25f}, {0.25, 0.0f}}, true},
        LoopCase{"YoyoOddEndsAtTarget", 3, LoopType::Yoyo, {{1.5, 0.5f}, {1.25, 0.75f}, {0.25, 1.0f}},
                 true},
        LoopCase{"YoyoForeverNeverCompletes", -1, LoopType::Yoyo,
                 {{10.25, 0.25f}, {1.0, 0.75f}, {100.0, 0.75f}}, false},
        LoopCase{"IncrementalContinuesFromThePreviousEnd", 3, LoopType::Incremental,
                 {{0.5, 0.5f}, {1.0, 1.5f}, {0.75, 2.25f}, {0.75, 3.0f}}, true},
        LoopCase{"OneBigStepCarriesIntoLaterLoops", 4, LoopType::Incremental,
                 {{2.25, 2.25f}, {5.0, 4.0f}}, true}),
    [](const auto& info) { return info.param.name; });

TEST(TweenControl, PausedTweenHoldsUntilResumed) {
    Engine engine;
    SceneObject* box = engine.CreateObject("box");
    int completions = 0;
    engine.tweens().Move(*box, {1, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });

    engine.tweens().Advance(0.5);
    engine.tweens().Pause(*box);
    // Far longer than the tween has left: if paused time counted, the box would be at 1 and the
    // completion would have run. A paused tween still counts as active.
    engine.tweens().Advance(5.0);
    EXPECT_NEAR(box->transform().position().x, 0.5f, 1e-5f);
    EXPECT_TRUE(engine.tweens().IsTweening(*box));
    EXPECT_EQ(engine.tweens().Count(), 1u);
    EXPECT_EQ(completions, 0);

    engine.tweens().Resume(*box);
    // Together with the step after it, this supplies the half second that was left at the pause,
    // so the tween picks up where it stopped.
    engine.tweens().Advance(0.25);
    EXPECT_NEAR(box->transform().position().x, 0.75f, 1e-5f);
    engine.tweens().Advance(0.25);
    EXPECT_EQ(box->transform().position().x, 1.0f);
    EXPECT_EQ(completions, 1);
}

TEST(TweenControl, KillWithCompleteJumpsToTheEndEvenDuringTheDelay) {
    Engine engine;
    SceneObject* box = engine.CreateObject("box");
    SceneObject* other = engine.CreateObject("other");
    int completions = 0;
    // Only 0.5 s of the 2 s delay passes before the kill, so the scale has not started to change
    // when it has to jump to its end.
    engine.tweens().Scale(*box, {3, 3, 3}, 1.0f).SetDelay(2.0f).OnComplete([&] { ++completions; });
    const uint64_t otherId = engine.tweens().Move(*other, {5, 0, 0}, 1.0f).id();
    engine.tweens().Advance(0.5);

    // The second argument asks for the end value and the completion. Killing by object leaves
    // tweens on other objects running.
    engine.tweens().Kill(*box, true);
    ExpectVec(box->transform().localScale(), {3, 3, 3});
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(engine.tweens().IsTweening(*box));
    EXPECT_TRUE(engine.tweens().IsTweening(*other));

    // Halfway on the default curve this is about 3.75. The kill by id below does not ask for
    // completion, so the object must stay there and not jump to 5.
    const float otherX = other->transform().position().x;
    engine.tweens().Kill(otherId);
    engine.tweens().Advance(1.0);
    EXPECT_EQ(other->transform().position().x, otherX);
    EXPECT_EQ(engine.tweens().Count(), 0u);
}

TEST(TweenControl, CompletionMayStartTheNextTweenWhichWaitsForTheNextAdvance) {
    Engine engine;
    SceneObject* box = engine.CreateObject("box");
    // The callback below uses this reference to change the manager while Advance is still running,
    // so the manager must cope with tweens being removed and added during its own pass.
    TweenManager& tweens = engine.tweens();
    tweens.Move(*box, {1, 0, 0}, 0.5f).OnComplete([&] {
        tweens.Kill(*box);  // killing from inside a completion must be safe
        tweens.Move(*box, {1, 2, 0}, 0.5f).SetEase(Ease::Linear);
    });
    // If the tween started by the completion also took this 0.5 s step, it would already be
    // finished at (1, 2, 0) and the count would be 0.
    tweens.Advance(0.5);
    ExpectVec(box->transform().position(), {1, 0, 0});
    EXPECT_EQ(tweens.Count(), 1u);
    // Half of the new tween's duration: y goes from 0 to 1 on the way to 2.
    tweens.Advance(0.25);
    ExpectVec(box->transform().position(), {1, 1, 0});
}

// Finished tweens are kept for the next ones: tweens started after finished ones that had
// every setting away from its default (curve, delay, loops, completion, pause, another
// target) move exactly as fresh ones do, and nothing of the finished ones runs again.
TEST(TweenControl, TweensStartedAfterFinishedOnesStartAfresh) {
    Engine engine;
    SceneObject* old = engine.CreateObject("old");
    SceneObject* box = engine.CreateObject("box");
    SceneObject* other = engine.CreateObject("other");
    TweenManager& tweens = engine.tweens();
    int completions = 0;
    tweens.Move(*old, {9, 9, 9}, 0.5f)
        .SetEase(Ease::OutBounce)
        .SetDelay(0.25f)
        .SetLoops(3, LoopType::Yoyo)
        .OnComplete([&] { ++completions; });
    // Needs only 1.75 s, so this one step takes the tween through its delay and all its loops, and
    // the completion runs once for the whole tween, not once a loop.
    tweens.Advance(2.0);  // 0.25 s of delay and three loops of 0.5 s
    EXPECT_EQ(completions, 1);
    tweens.Scale(*old, {2, 2, 2}, 1.0f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental).OnComplete([&] {
        ++completions;
    });
    tweens.Advance(0.5);
    // Paused before it is killed, so that the paused state is among the settings a later tween
    // must not inherit. Being endless, this tween can end only by the kill, which runs no
    // completion.
    tweens.Pause(*old);
    tweens.Kill(*old);
    EXPECT_EQ(tweens.Count(), 0u);
    // Taken after the kill, so any later change means that a finished tween has written to its old
    // target.
    const vec3 oldPosition = old->transform().position();
    const vec3 oldScale = old->transform().localScale();

    // The default curve (out-quad), no delay, one loop: halfway through, 3/4 of the way.
    tweens.Move(*box, {4, 0, 0}, 1.0f);
    tweens.Scale(*other, {3, 1, 1}, 1.0f);
    EXPECT_EQ(tweens.Count(), 2u);
    tweens.Advance(0.5);
    // Out-quad at half time gives 1 - 0.5 * 0.5 = 0.75, so x is 4 * 0.75 = 3 here, and the scale
    // below is 1 + 2 * 0.75 = 2.5. A leftover delay, pause or bounce curve would give other
    // numbers.
    ExpectVec(box->transform().position(), {3, 0, 0});
    ExpectVec(other->transform().localScale(), {2.5f, 1, 1});
    tweens.Advance(0.5);
    ExpectVec(box->transform().position(), {4, 0, 0}, 0.0f);
    ExpectVec(other->transform().localScale(), {3, 1, 1}, 0.0f);
    EXPECT_EQ(tweens.Count(), 0u);
    // A step with nothing left to run: the count of completions must still be the 1 from the first
    // tween.
    tweens.Advance(1.0);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(tweens.IsTweening(*old));
    ExpectVec(old->transform().position(), oldPosition, 0.0f);
    ExpectVec(old->transform().localScale(), oldScale, 0.0f);
}

// Both ways of destroying are tried on a tween that is already moving. The 60 frames afterwards
// are twice its duration, so a tween that was kept would have completed by then. The box is not
// touched after it is destroyed; only the counter and the manager are read.
TEST(TweenTargets, DestroyedTargetIsDroppedWithoutCompletion) {
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "DestroyImmediate" : "Destroy");
        Engine engine;
        SceneObject* box = engine.CreateObject("box");
        int completions = 0;
        engine.tweens().Move(*box, {1, 0, 0}, 0.5f).OnComplete([&] { ++completions; });
        engine.Frame();
        if (immediate)
            engine.DestroyImmediate(box);
        else
            engine.Destroy(box);
        engine.RunFrames(60);
        EXPECT_EQ(completions, 0);
        EXPECT_EQ(engine.tweens().Count(), 0u);
    }
}

TEST(TweenTargets, PunchScaleSwingsAndSettlesOnItsStartScale) {
    struct Case {
        float elasticity;
        bool swingsBelowStart;
    };
    for (const Case c : {Case{1.0f, true}, Case{0.0f, false}}) {
        SCOPED_TRACE("elasticity " + std::to_string(c.elasticity));
        Engine engine;
        SceneObject* box = engine.CreateObject("box");
        const vec3 start{2.0f, 1.5f, 2.0f};
        box->transform().SetLocalScale(start);
        engine.tweens().PunchScale(*box, {0.5f, 0.5f, 0.5f}, 0.5f, 6, c.elasticity);
        // Starting both at zero counts the start scale itself, so `lowest` stays at 0 when the
        // scale never dips below where it began.
        float lowest = 0, highest = 0;
        // The punch lasts 30 frames, and the loop stops one short so that the final frame can be
        // checked on its own.
        for (int i = 0; i < 29; ++i) {
            engine.Frame();
            const float offset = box->transform().localScale().x - start.x;
            lowest = std::min(lowest, offset);
            highest = std::max(highest, offset);
        }
        EXPECT_GT(highest, 0.1f);
        // The swing may reach the punch size but not pass it.
        EXPECT_LE(highest, 0.5f);
        // Compares two truth values, so it checks both ways: full elasticity must dip below the
        // start by more than 0.01, and zero elasticity must not.
        EXPECT_EQ(lowest < -0.01f, c.swingsBelowStart);
        engine.Frame();
        const vec3 end = box->transform().localScale();
        // Exact on purpose: any remainder left by the swing would add up when an object is punched
        // again and again.
        EXPECT_EQ(end.x, start.x);
        EXPECT_EQ(end.y, start.y);
        EXPECT_EQ(end.z, start.z);
        EXPECT_FALSE(engine.tweens().IsTweening(*box));
    }
}

TEST(TweenTargets, RotateTakesTheShortWayAndLookAtFacesThePoint) {
    Engine engine;
    SceneObject* turret = engine.CreateObject("turret");
    engine.tweens().Rotate(*turret, {0, 270, 0}, 1.0f).SetEase(Ease::Linear);
    engine.tweens().Advance(0.5);  // 270 is 90 the other way round: halfway is -45
    ExpectVec(turret->transform().forward(), {-0.70711f, 0, 0.70711f});
    engine.tweens().Advance(0.5);
    // A yaw of 270 and one of -90 are the same facing, so the short way still ends where the
    // angles asked.
    ExpectVec(turret->transform().forward(), {-1, 0, 0});

    turret->transform().SetPosition({1, 0, 1});
    // The target is straight ahead along z from (1, 0, 1), so the expected forward is (0, 0, 1).
    // Seen from the origin the direction would differ, which shows that the object's own position
    // is used.
    engine.tweens().LookAt(*turret, {1, 0, 5}, 0.5f);
    engine.tweens().Advance(0.5);
    ExpectVec(turret->transform().forward(), {0, 0, 1});
}

// A child on a turned parent: the local turn is measured in the parent's space, and an
// incremental loop carries on from where the last loop ended.
TEST(TweenTargets, LocalRotateTurnsInTheParentsSpaceAndLoopsIncrementally) {
    Engine engine;
    SceneObject* base = engine.CreateObject("base");
    SceneObject* arm = engine.CreateObject("arm", base);
    base->transform().SetEulerAngles({0, 90, 0});
    engine.tweens().RotateLocal(*arm, {0, 90, 0}, 1.0f).SetEase(Ease::Linear).SetLoops(2, LoopType::Incremental);

    engine.tweens().Advance(1.0);
    // At exactly one second the first loop ends at 90, and the second has not yet moved it.
    ExpectVec(arm->transform().localEulerAngles(), {0, 90, 0}, 1e-3f);
    ExpectVec(arm->transform().forward(), {0, 0, -1});  // 90 of the base and 90 of its own
    ExpectVec(base->transform().forward(), {1, 0, 0});  // the parent does not move

    engine.tweens().Advance(0.5);  // second loop: from 90 on toward 180
    // The base gives 90 and the arm 135, a world yaw of 225, which points to negative x and
    // negative z alike.
    ExpectVec(arm->transform().forward(), {-0.70711f, 0, -0.70711f});
    engine.tweens().Advance(0.5);
    ExpectVec(arm->transform().forward(), {-1, 0, 0});
    EXPECT_FALSE(engine.tweens().IsTweening(*arm));
}

TEST(TweenTargets, AnchoredPositionTweensMoveOnlyWhatTheyAnimate) {
    Engine engine;
    SceneObject* panel = engine.CreateObject("panel");
    auto* rect = panel->AddComponent<UIRect>();
    rect->anchoredPosition = {5, 10};
    engine.tweens().AnchorPosY(*rect, 110, 1.0f).SetEase(Ease::Linear);
    engine.tweens().Advance(0.5);
    EXPECT_NEAR(rect->anchoredPosition.y, 60.0f, 1e-3f);
    // The tween must write y alone: writing the whole vector from its stored start would put x
    // back to 5.
    rect->anchoredPosition.x = 7;  // someone else moves it sideways meanwhile
    engine.tweens().Advance(0.5);
    EXPECT_EQ(rect->anchoredPosition.x, 7.0f);
    EXPECT_EQ(rect->anchoredPosition.y, 110.0f);

    engine.tweens().AnchorPos(*rect, {-40, 0}, 0.5f);
    // Paused through the object, resumed below through the rect: both calls must find the same
    // tween.
    engine.tweens().Pause(*panel);  // the object and its rect are one target
    // Twice the tween's duration, so x would be at -40 already if the pause had missed it.
    engine.tweens().Advance(1.0);
    EXPECT_EQ(rect->anchoredPosition.x, 7.0f);
    engine.tweens().Resume(*rect);
    engine.tweens().Advance(0.5);
    EXPECT_EQ(rect->anchoredPosition.x, -40.0f);
    EXPECT_EQ(rect->anchoredPosition.y, 0.0f);
}

TEST(TweenEase, CurvesStartAtZeroEndAtOneAndKeepTheirShape) {
    // A curve is covered by the loop below only when it is listed here, so a new one has to be
    // added by hand.
    const Ease all[] = {Ease::Linear,    Ease::InQuad,     Ease::OutQuad,   Ease::InOutQuad,
                        Ease::InCubic,   Ease::OutCubic,   Ease::InOutCubic, Ease::InSine,
                        Ease::OutSine,   Ease::InOutSine,  Ease::InBack,    Ease::OutBack,
                        Ease::InOutBack, Ease::OutBounce,  Ease::OutElastic};
    for (Ease e : all) {
        SCOPED_TRACE(static_cast<int>(e));
        // Exact at both ends, because a tween's start and end values depend on it.
        EXPECT_EQ(Evaluate(e, 0.0f), 0.0f);
        EXPECT_EQ(Evaluate(e, 1.0f), 1.0f);
        // Near both ends the curve is near its end value (no jumps).
        EXPECT_NEAR(Evaluate(e, 0.001f), 0.0f, 0.02f);
        EXPECT_NEAR(Evaluate(e, 0.999f), 1.0f, 0.02f);
    }
    // 1 - 0.5 * 0.5 is 0.75, and 0.5 cubed is 0.125. Swapping an in curve with its out curve would
    // fail here: in-quad gives 0.25.
    EXPECT_NEAR(Evaluate(Ease::OutQuad, 0.5f), 0.75f, 1e-6f);
    EXPECT_NEAR(Evaluate(Ease::InCubic, 0.5f), 0.125f, 1e-6f);
    // These curves mirror around their middle, so they cross one half at half time.
    for (Ease e : {Ease::InOutQuad, Ease::InOutCubic, Ease::InOutSine, Ease::InOutBack})
        EXPECT_NEAR(Evaluate(e, 0.5f), 0.5f, 1e-6f);
    // The back and elastic curves leave the range from 0 to 1 on the way, so code that uses
    // Evaluate cannot count on a result within it.
    EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.0f);   // pulls back first
    EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1.0f);  // overshoots
    EXPECT_GT(Evaluate(Ease::OutElastic, 0.2f), 1.0f);
    EXPECT_NEAR(Evaluate(Ease::OutBounce, 1.0f / 2.75f), 1.0f, 1e-5f);  // first bounce lands
}

}  // namespace
}  // namespace mk
