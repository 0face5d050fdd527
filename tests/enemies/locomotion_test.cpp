// How an enemy walks: only while the fight runs and it is not attacking, a fixed distance per
// frame along its own heading, falling under its own gravity; and how SetTarget turns it.
#include <gtest/gtest.h>

#include <cmath>

#include "support/game_scene.h"

namespace mk::game {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class LocomotionTest : public testing::GameScene {
protected:
    // An enemy on the ground at the origin facing +Z, away from the princess, with its first
    // frame and its one-second turn toward her already behind it.
    SceneObject* SettledEnemy(float speed) {
        princess->transform().SetPosition({0, 0, 20});
        SceneObject* e = MakeEnemy({0, 0, 0}, speed);
        engine->RunFrames(70);
        return e;
    }
    static bool Walking(SceneObject* e) { return e->GetComponent<Animator>()->GetBool("Walking"); }
    static AiController& Ai(SceneObject* e) { return *e->GetComponent<AiController>(); }
    static float Yaw(SceneObject* e) {
        const vec3 f = e->transform().forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }
};

TEST_F(LocomotionTest, StandsStillBeforeTheFightAndAfterAnOutcome) {
    // Placed in the air: standing still means it does not even fall.
    SceneObject* e = MakeEnemy({0, 3, 0}, 0.05f);
    engine->RunFrames(30);
    EXPECT_EQ(e->transform().position(), vec3(0, 3, 0));
    EXPECT_FALSE(Walking(e));

    game->isGameStart = true;
    engine->RunFrames(10);
    const vec3 during = e->transform().position();
    EXPECT_LT(during.y, 3.0f);
    EXPECT_TRUE(Walking(e));

    game->isGameOver = true;
    engine->RunFrames(30);
    EXPECT_EQ(e->transform().position(), during);
}

TEST_F(LocomotionTest, WalksAFixedDistancePerFrameWhateverTheFrameTime) {
    SceneObject* e = SettledEnemy(0.05f);
    game->isGameStart = true;
    const vec3 start = e->transform().position();
    engine->RunFrames(30);
    EXPECT_NEAR(e->transform().position().z - start.z, 30 * 0.05f, 1e-3f);
    // Longer frames move it no further per frame.
    const vec3 mid = e->transform().position();
    for (int i = 0; i < 10; ++i) engine->Frame(3 * kFrame);
    EXPECT_NEAR(e->transform().position().z - mid.z, 10 * 0.05f, 1e-3f);
    EXPECT_NEAR(e->transform().position().x, 0.0f, 1e-3f);
}

TEST_F(LocomotionTest, OnTheGroundItsFallingSpeedNeverBuildsUp) {
    SceneObject* e = SettledEnemy(0.02f);
    game->isGameStart = true;
    for (int i = 0; i < 120; ++i) {
        engine->Frame();
        // The first frame of the fight reads the ground before the controller has moved.
        if (i > 0) {
            ASSERT_TRUE(Ai(e).grounded()) << "frame " << i;
        }
        // Reset to 0 when grounded, then one frame of gravity.
        ASSERT_LE(Ai(e).velocity().y, 0.0f);
        ASSERT_GE(Ai(e).velocity().y, -9.81f * kFrame - 1e-4f) << "frame " << i;
        ASSERT_EQ(Ai(e).velocity().x, 0.0f);
        ASSERT_EQ(Ai(e).velocity().z, 0.0f);
    }
    EXPECT_NEAR(e->transform().position().y, 0.0f, 0.05f);
}

struct FallCase {
    const char* name;
    float speed, gravity;
    bool falls, moves;
};

TEST_F(LocomotionTest, InTheAirItFallsUnderItsOwnGravity) {
    const FallCase cases[] = {
        {"walking and falling", 0.03f, -9.81f, true, true},
        {"speed 0 only falls", 0.0f, -9.81f, true, false},
        {"gravity 0 never falls", 0.03f, 0.0f, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        princess->transform().SetPosition({0, 10, -20});  // level with it: the turn does not tilt it
        SceneObject* e = MakeEnemy({0, 10, 0}, c.speed, 180);
        Ai(e).gravityvalue = c.gravity;
        engine->Frame();  // first frame: the turn toward the princess (straight ahead) begins
        game->isGameStart = true;
        engine->RunFrames(30);
        const vec3 p = e->transform().position();
        // v after n frames is g*n*dt; the fall is the sum of the frames' moves.
        const float fall = c.gravity * kFrame * kFrame * (30 * 31 / 2.0f);
        EXPECT_NEAR(p.y, 10 + fall, 1e-3f);
        EXPECT_NEAR(Ai(e).velocity().y, c.gravity * 30 * kFrame, 1e-3f);
        EXPECT_EQ(10 - p.y > 1e-3f, c.falls);
        EXPECT_NEAR(-p.z, 30 * c.speed, 1e-3f);
        EXPECT_EQ(std::abs(p.z) > 1e-3f, c.moves);
    }
}

TEST_F(LocomotionTest, AnAttackHoldsItInPlace) {
    SceneObject* e = MakeEnemy({0, 4, 0}, 0.05f);
    engine->Frame();
    game->isGameStart = true;
    Ai(e).isAttacking = true;
    engine->RunFrames(30);
    EXPECT_EQ(e->transform().position(), vec3(0, 4, 0));
    EXPECT_FALSE(Walking(e));
    EXPECT_EQ(Ai(e).velocity().y, 0.0f);

    Ai(e).isAttacking = false;
    engine->Frame();
    EXPECT_TRUE(Walking(e));
    EXPECT_LT(e->transform().position().y, 4.0f);
}

TEST_F(LocomotionTest, ItsFirstFrameTurnsItTowardThePrincessInOneSecond) {
    princess->transform().SetPosition({10, 0, 0});
    SceneObject* e = MakeEnemy({0, 0, 0}, 0.05f);
    engine->Frame();
    EXPECT_EQ(e->GetComponent<AiInfo>()->currnetEnemy.get(), princess);
    engine->RunFrames(30);
    EXPECT_GT(Yaw(e), 5.0f);
    EXPECT_LT(Yaw(e), 89.0f);
    engine->RunFrames(31);
    EXPECT_NEAR(Yaw(e), 90.0f, 0.1f);

    // It never steers while it walks: the heading stays where the turn left it.
    game->isGameStart = true;
    princess->transform().SetPosition({0, 0, 30});
    engine->RunFrames(30);
    EXPECT_NEAR(Yaw(e), 90.0f, 0.1f);
}

TEST_F(LocomotionTest, SetTargetTurnsOnFromAnEarlierTurnAndIgnoresAMissingTarget) {
    SceneObject* e = SettledEnemy(0.0f);
    ASSERT_EQ(engine->tweens().Count(), 0u);
    SceneObject* left = engine->CreateObject("Left");
    left->transform().SetPosition({-10, 0, 0});
    SceneObject* right = engine->CreateObject("Right");
    right->transform().SetPosition({10, 0, 0});

    Ai(e).SetTarget(&left->transform());
    engine->RunFrames(30);
    const float partway = Yaw(e);
    Ai(e).SetTarget(&right->transform());
    engine->Frame();
    // The new turn takes over from where the earlier one has got to (the earlier one, which
    // it overrides to its end, is dropped: see the tween tests).
    EXPECT_NEAR(Yaw(e), partway, 15.0f);
    EXPECT_EQ(engine->tweens().Count(), 1u);
    engine->RunFrames(19);
    EXPECT_TRUE(engine->tweens().IsTweening(*e));
    engine->RunFrames(45);
    EXPECT_EQ(engine->tweens().Count(), 0u);
    EXPECT_NEAR(Yaw(e), 90.0f, 0.1f);

    // The point looked at is where the target was at the call.
    Ai(e).SetTarget(&left->transform());
    left->transform().SetPosition({0, 0, 10});
    engine->RunFrames(70);
    EXPECT_NEAR(Yaw(e), -90.0f, 0.1f);

    Ai(e).SetTarget(nullptr);
    EXPECT_EQ(engine->tweens().Count(), 0u);
    engine->RunFrames(70);
    EXPECT_NEAR(Yaw(e), -90.0f, 0.1f);
}

TEST_F(LocomotionTest, LookingAtAPointAboveTiltsIt) {
    SceneObject* e = SettledEnemy(0.0f);
    SceneObject* high = engine->CreateObject("High");
    high->transform().SetPosition({0, 10, 10});
    Ai(e).SetTarget(&high->transform());
    engine->RunFrames(70);
    const vec3 f = e->transform().forward();
    EXPECT_NEAR(f.y, std::sqrt(0.5f), 1e-3f);
}

}  // namespace
}  // namespace mk::game
