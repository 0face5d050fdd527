// Turns of one object restarted every frame, as a tower follows its target: the earlier turns
// they override are dropped, and the object turns exactly as when every turn ran to its end.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine.h"
#include "platform/tween.h"

namespace mk {
namespace {

// A point circling the object, so every new turn aims somewhere else.
vec3 Aim(int frame) {
    const float a = 0.07f * static_cast<float>(frame);
    return {5.0f * std::cos(a), 0.0f, 5.0f * std::sin(a)};
}

struct Turner {
    Engine engine;
    SceneObject* pivot = engine.CreateObject("pivot");
    SceneObject* part = engine.CreateObject("part", pivot);  // parented, like a turret's top

    // One frame: a new 1-second turn toward this frame's aim, as a tower's stay handler does.
    // `kept` gives each turn a completion, which keeps every turn running to its end.
    void Frame(int frame, bool kept) {
        Tween& turn = engine.tweens().LookAt(*part, Aim(frame), 1.0f);
        if (kept) turn.OnComplete([] {});
        engine.Frame();
    }
};

TEST(TweenTurns, ATurnRestartedEveryFrameReplacesTheEarlierOneAndTurnsTheSame) {
    Turner replaced, piled;
    replaced.pivot->transform().SetRotation(glm::angleAxis(0.4f, vec3(0, 1, 0)));
    piled.pivot->transform().SetRotation(glm::angleAxis(0.4f, vec3(0, 1, 0)));
    for (int frame = 0; frame < 150; ++frame) {
        replaced.Frame(frame, false);
        piled.Frame(frame, true);
        const quat a = replaced.part->transform().rotation(), b = piled.part->transform().rotation();
        ASSERT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-6f) << "frame " << frame;
    }
    EXPECT_EQ(replaced.engine.tweens().Count(), 1u);
    EXPECT_GT(piled.engine.tweens().Count(), 50u) << "the 1-second turns of the last second";
    // Once the turning stops, both settle on the last aim.
    replaced.engine.RunFrames(60);
    piled.engine.RunFrames(60);
    EXPECT_NEAR(std::abs(glm::dot(replaced.part->transform().rotation(), piled.part->transform().rotation())), 1.0f,
                1e-6f);
    EXPECT_EQ(replaced.engine.tweens().Count(), 0u);
}

// Cases an earlier turn outlives the new one, or writes after it: it keeps running.
struct KeptCase {
    const char* name;
    float earlierSeconds, earlierDelay, laterSeconds;
    bool earlierPaused;
};

class TweenTurnsKept : public ::testing::TestWithParam<KeptCase> {};

TEST_P(TweenTurnsKept, TheEarlierTurnStays) {
    const KeptCase& c = GetParam();
    Engine engine;
    SceneObject* part = engine.CreateObject("part");
    engine.tweens().LookAt(*part, {5, 0, 0}, c.earlierSeconds).SetDelay(c.earlierDelay);
    engine.Frame();
    if (c.earlierPaused) engine.tweens().Pause(*part);
    engine.tweens().LookAt(*part, {0, 0, -5}, c.laterSeconds);
    engine.Frame();
    EXPECT_EQ(engine.tweens().Count(), 2u);
}

INSTANTIATE_TEST_SUITE_P(, TweenTurnsKept,
                         ::testing::Values(KeptCase{"EndsAfterTheNewTurn", 3.0f, 0.0f, 0.5f, false},
                                           KeptCase{"NotBegunYet", 1.0f, 0.5f, 1.0f, false},
                                           KeptCase{"Paused", 1.0f, 0.0f, 1.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TweenTurns, AnEarlierTurnThatOutlivesTheNewOneFinishesItsOwnWay) {
    Engine engine;
    SceneObject* part = engine.CreateObject("part");
    engine.tweens().LookAt(*part, {5, 0, 0}, 2.0f).SetEase(Ease::Linear);
    engine.Frame();
    engine.tweens().LookAt(*part, {0, 0, -5}, 0.25f);
    engine.RunFrames(200);
    const vec3 forward = part->transform().forward();
    EXPECT_NEAR(forward.x, 1.0f, 1e-4f) << "the long turn, still running, had the last word";
}

}  // namespace
}  // namespace mk
