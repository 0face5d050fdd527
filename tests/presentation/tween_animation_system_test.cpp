// The motion component of the HUD's hints: nothing without its switches, each motion with its
// own duration, loops, delay and space when shown, and held where it stands while hidden.
#include "presentation/tween_animation_system.h"

#include <gtest/gtest.h>

#include "flow/game_types.h"
#include "platform/engine.h"

namespace mk::game {
namespace {

void ExpectVec(const vec3& actual, const vec3& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class TweenAnimationSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameTypes();
        parent = engine.CreateObject("parent");
        parent->transform().SetPosition({10, 0, 0});
        item = engine.CreateObject("item", parent);
        item->SetActive(false);
        motion = item->AddComponent<TweenAnimationSystem>();
    }
    void RunSeconds(double s) { engine.RunFrames(static_cast<int>(s * 60.0 + 0.5)); }

    Engine engine;  // 60 frames a second
    SceneObject* parent = nullptr;
    SceneObject* item = nullptr;
    TweenAnimationSystem* motion = nullptr;
};

TEST_F(TweenAnimationSystemTest, WithEveryMotionSwitchedOffShowingDoesNothing) {
    motion->Movement = {5, 5, 5};
    motion->Rotation_ = {0, 90, 0};
    motion->Scale = {3, 3, 3};
    item->SetActive(true);
    RunSeconds(2);
    ExpectVec(item->transform().localPosition(), vec3(0.0f));
    ExpectVec(item->transform().localScale(), vec3(1.0f));
    ExpectVec(item->transform().forward(), {0, 0, 1});
    EXPECT_EQ(engine.tweens().Count(), 0u);
}

// A move in the parent's space looping back and forth for ever after half a second, a scale
// played twice from the start, and a world turn that adds up over two loops.
TEST_F(TweenAnimationSystemTest, EachMotionFollowsItsOwnDurationLoopsDelayAndSpace) {
    motion->enablePositionAnimation = true;
    motion->localPosition = true;
    motion->Movement = {0, 2, 0};
    motion->positionSpeed = 1;
    motion->positionLoop = -1;
    motion->positionLoopType = LoopType::Yoyo;
    motion->positionDelay = 0.5f;
    motion->enableScaleAnimation = true;
    motion->Scale = {3, 3, 3};
    motion->scaleSpeed = 0.5f;
    motion->scaleLoop = 2;
    motion->scaleLoopType = LoopType::Restart;
    motion->enableRotationAnimation = true;
    motion->Rotation_ = {0, 90, 0};
    motion->rotationSpeed = 1;
    motion->rotationLoop = 2;
    motion->rotationLoopType = LoopType::Incremental;
    item->SetActive(true);

    RunSeconds(0.25);
    ExpectVec(item->transform().localPosition(), vec3(0.0f));  // still waiting
    ExpectVec(item->transform().localScale(), vec3(2.0f));
    RunSeconds(0.5);  // 0.75 s
    ExpectVec(item->transform().localPosition(), {0, 0.5f, 0});
    ExpectVec(item->transform().position(), {10, 0.5f, 0});  // measured from the parent
    ExpectVec(item->transform().localScale(), vec3(2.0f));   // second play, from 1 again
    RunSeconds(0.25);  // 1 s: the scaling is over, the first turn done
    ExpectVec(item->transform().localScale(), vec3(3.0f));
    ExpectVec(item->transform().forward(), {1, 0, 0});
    RunSeconds(1.0);  // 2 s: the second turn carried on to 180
    ExpectVec(item->transform().forward(), {0, 0, -1});
    ExpectVec(item->transform().localPosition(), {0, 1, 0});  // on its way back
    RunSeconds(1.75);  // 3.75 s: the fourth leg, down again
    ExpectVec(item->transform().localPosition(), {0, 1.5f, 0});
    ExpectVec(item->transform().localScale(), vec3(3.0f));
    ExpectVec(item->transform().forward(), {0, 0, -1});
    EXPECT_TRUE(engine.tweens().IsTweening(*item));  // the endless move
}

TEST_F(TweenAnimationSystemTest, HidingHoldsTheMotionAndPlayingOnlyFollowsItsSwitch) {
    motion->enablePositionAnimation = true;
    motion->Movement = {10, 4, 0};  // world: straight up from where it stands
    motion->positionSpeed = 1;
    motion->positionLoop = -1;
    item->SetActive(true);
    RunSeconds(0.5);
    ExpectVec(item->transform().position(), {10, 2, 0});

    item->SetActive(false);
    RunSeconds(3);
    ExpectVec(item->transform().position(), {10, 2, 0});

    motion->playOnEnable = false;
    item->SetActive(true);
    RunSeconds(1);
    ExpectVec(item->transform().position(), {10, 2, 0});  // shown without playing
    motion->PlayAnimation();
    RunSeconds(0.5);  // a new move from where it stood
    ExpectVec(item->transform().position(), {10, 3, 0});
    motion->StopAnimation();
    RunSeconds(1);
    ExpectVec(item->transform().position(), {10, 3, 0});
}

}  // namespace
}  // namespace mk::game
