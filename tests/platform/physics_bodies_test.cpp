// Transforms flowing both ways between objects and bodies, scaled shapes, impulses, gravity,
// and the frame loop's cap on physics steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace physics_test {
namespace {

// ---- transforms both ways -----------------------------------------------------------------

TEST_F(PhysicsTest, FallingBodyMovesItsObject) {
    mk::SceneObject* crate = Make("Crate", Shape::Box, vec3(0, 10, 0), 1.0f, false, Body::Dynamic);
    engine.RunFrames(25);  // 0.5 s
    const float t = 25 * kStep;
    EXPECT_NEAR(crate->transform().position().y, 10 - 0.5f * 9.81f * t * t, 0.1f);
    EXPECT_NEAR(crate->GetComponent<mk::Rigidbody>()->velocity.y, -9.81f * t, 0.05f);
}

TEST_F(PhysicsTest, CodeMovedObjectsTakeTheirCollidersAlong) {
    mk::SceneObject* tile = MakeBox("Tile", vec3(0), vec3(1));
    mk::RaycastHit hit;
    const vec3 down(0, -1, 0);
    ASSERT_TRUE(physics->Raycast(vec3(0, 5, 0), down, hit));

    tile->transform().SetPosition(vec3(10, 0, 0));
    EXPECT_FALSE(physics->Raycast(vec3(0, 5, 0), down, hit));
    ASSERT_TRUE(physics->Raycast(vec3(10, 5, 0), down, hit));
    EXPECT_EQ(hit.object, tile);

    // The centre turns and scales with the object, and a moved parent carries its child.
    mk::SceneObject* parent = engine.CreateObject("Parent");
    mk::SceneObject* child = engine.CreateObject("Child", parent);
    auto* box = child->AddComponent<mk::BoxCollider>();
    box->center = vec3(0, 0, 2);
    child->transform().SetLocalEulerAngles(vec3(0, 90, 0));  // local +z becomes world +x
    child->transform().SetLocalScale(vec3(2));
    parent->transform().SetPosition(vec3(0, 0, 20));
    ASSERT_TRUE(physics->Raycast(vec3(4, 5, 20), down, hit));
    EXPECT_EQ(hit.object, child);
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);  // scaled box: half height 1

    // A dynamic body placed by code moves its body there.
    mk::SceneObject* ball = Make("Ball", Shape::Sphere, vec3(0, 0, -20), 1.0f, false, Body::Floating);
    engine.Frame();
    ball->transform().SetPosition(vec3(0, 0, -40));
    engine.Frame();
    EXPECT_NEAR(ball->transform().position().z, -40, 1e-4f);
    ASSERT_TRUE(physics->Raycast(vec3(0, 5, -40), down, hit));
    EXPECT_EQ(hit.object, ball);
}

// A tile moved to another board row keeping its local pose: the row it leaves was written
// once more than the row it joins, which once made the tile's version come out unchanged.
TEST_F(PhysicsTest, ReparentedColliderMovesWithItsNewParent) {
    mk::SceneObject* rowA = engine.CreateObject("RowA");
    mk::SceneObject* rowB = engine.CreateObject("RowB");
    rowA->transform().SetPosition(vec3(0, 0, 5));
    rowA->transform().SetPosition(vec3(0, 0, 0));
    rowB->transform().SetPosition(vec3(10, 0, 0));
    mk::SceneObject* tile = MakeBox("Tile", vec3(0), vec3(1));
    tile->transform().SetParent(&rowA->transform());
    mk::RaycastHit hit;
    const vec3 down(0, -1, 0);
    ASSERT_TRUE(physics->Raycast(vec3(0, 5, 0), down, hit));
    EXPECT_EQ(hit.object, tile);

    tile->transform().SetParent(&rowB->transform(), false);
    EXPECT_FALSE(physics->Raycast(vec3(0, 5, 0), down, hit));
    ASSERT_TRUE(physics->Raycast(vec3(10, 5, 0), down, hit));
    EXPECT_EQ(hit.object, tile);

    // The same through a step: a kinematic visitor at the new place meets the tile's trigger.
    tile->GetComponent<mk::BoxCollider>()->isTrigger = true;
    Make("Visitor", Shape::Sphere, vec3(10, 0, 0), 0.5f, false, Body::Kinematic);
    ContactLog* log = Log(tile);
    engine.Frame();
    EXPECT_EQ(log->Take(), std::vector<std::string>{"enter Visitor"});
}

// ---- scale --------------------------------------------------------------------------------

struct ScaleCase {
    const char* name;
    Shape shape;
    vec3 scale;
    float top;   // where a ray from above meets it
    float side;  // where a ray along -x meets it
};

class ScaledShape : public PhysicsTest, public ::testing::WithParamInterface<ScaleCase> {};

// A shape scaled after it was built must be the size a shape built at that scale is, and
// scaled back it is its old size again.
TEST_P(ScaledShape, HasTheSizeOfItsScale) {
    const ScaleCase& sc = GetParam();
    mk::SceneObject* o = Make("Shape", sc.shape, vec3(0), 1.0f);
    auto extent = [&](vec3 from, vec3 dir) {
        mk::RaycastHit hit;
        EXPECT_TRUE(physics->Raycast(from, dir, hit));
        return hit.distance;
    };
    const float tol = std::max(1e-3f, 0.02f * std::min(sc.top, sc.side));
    const float top0 = 10 - extent(vec3(0, 10, 0), vec3(0, -1, 0));
    const float side0 = 10 - extent(vec3(10, 0, 0), vec3(-1, 0, 0));
    for (bool stepped : {false, true}) {
        SCOPED_TRACE(stepped ? "seen by a step" : "seen by a query");
        o->transform().SetLocalScale(sc.scale);
        if (stepped) engine.Frame();
        EXPECT_NEAR(10 - extent(vec3(0, 10, 0), vec3(0, -1, 0)), sc.top, tol);
        EXPECT_NEAR(10 - extent(vec3(10, 0, 0), vec3(-1, 0, 0)), sc.side, tol);
        o->transform().SetLocalScale(vec3(1));
        if (stepped) engine.Frame();
        EXPECT_NEAR(10 - extent(vec3(0, 10, 0), vec3(0, -1, 0)), top0, tol);
        EXPECT_NEAR(10 - extent(vec3(10, 0, 0), vec3(-1, 0, 0)), side0, tol);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ScaledShape,
    // Sizes from Make(): a unit box, a sphere of radius 0.5, a capsule of radius 0.5 and height 2.
    ::testing::Values(ScaleCase{"boxTall", Shape::Box, vec3(1, 3, 1), 1.5f, 0.5f},
                      ScaleCase{"boxTiny", Shape::Box, vec3(0.05f), 0.025f, 0.025f},
                      ScaleCase{"boxFlat", Shape::Box, vec3(4, 0.1f, 4), 0.05f, 2.0f},
                      ScaleCase{"sphereByLargestAxis", Shape::Sphere, vec3(1, 2, 3), 1.5f, 1.5f},
                      ScaleCase{"capsuleLonger", Shape::Capsule, vec3(1, 2, 1), 2.0f, 0.5f},
                      // Radius 1 and height 2: the straight part vanishes.
                      ScaleCase{"capsuleBall", Shape::Capsule, vec3(2, 1, 2), 1.0f, 1.0f},
                      ScaleCase{"capsuleWide", Shape::Capsule, vec3(3, 1, 1), 1.5f, 1.5f}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScaleTweenCase {
    const char* name;
    bool scaleZone;  // otherwise the mover swells
    Body moverBody;
};

class ScaleTween : public PhysicsTest, public ::testing::WithParamInterface<ScaleTweenCase> {};

// A tower volume swelling and shrinking (a tween) around a mover that stays inside: one enter,
// then a stay every step, no leave and no second enter. Then the other way: a volume growing
// towards a mover outside meets it once its grown size reaches it.
TEST_P(ScaleTween, PairsLastWhileScalingAndGrownShapesMeet) {
    const ScaleTweenCase& tc = GetParam();
    mk::SceneObject* zone = Make("Zone", Shape::Box, vec3(0), 2.0f, true);
    mk::SceneObject* mover = Make("Mover", Shape::Sphere, vec3(0), 0.5f, false, tc.moverBody);
    ContactLog* log = Log(zone);
    mk::SceneObject* swelling = tc.scaleZone ? zone : mover;
    std::vector<std::string> events;
    for (int i = 0; i < 40; ++i) {
        swelling->transform().SetLocalScale(vec3(1.0f + 0.6f * std::sin(i * 0.3f)));
        engine.Frame();
        for (auto& e : log->Take()) events.push_back(e);
    }
    ASSERT_EQ(events.size(), 40u);
    EXPECT_EQ(events.front(), "enter Mover");
    for (size_t i = 1; i < events.size(); ++i) EXPECT_EQ(events[i], "stay Mover") << "step " << i;
    EXPECT_NEAR(mover->transform().position().x, 0.0f, 1e-4f);

    // Zone half size 1 (times its scale), mover radius 0.25 (times its): they touch once the
    // swelling side's scale brings the gap of 2 to nothing.
    swelling->transform().SetLocalScale(vec3(1));
    Place(mover, vec3(3.25f, 0, 0));
    engine.Frame();
    log->Take();
    const float touchAt = tc.scaleZone ? 3.0f : 9.0f;  // 1 * s + 0.25 = 3.25, or 1 + 0.25 * s
    float enteredAt = 0;
    int enters = 0;
    for (int i = 1; i <= 40; ++i) {
        const float s = 1.0f + touchAt * (static_cast<float>(i) / 40.0f);
        swelling->transform().SetLocalScale(vec3(s));
        engine.Frame();
        for (const auto& e : log->Take()) {
            EXPECT_NE(e, "leave Mover") << "scale " << s;
            if (e == "enter Mover" && ++enters == 1) enteredAt = s;
        }
    }
    EXPECT_EQ(enters, 1);
    EXPECT_NEAR(enteredAt, touchAt, touchAt / 40.0f + 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Sides, ScaleTween,
                         ::testing::Values(ScaleTweenCase{"zoneSwells", true, Body::Kinematic},
                                           ScaleTweenCase{"zoneSwellsAroundABody", true, Body::Floating},
                                           ScaleTweenCase{"moverSwells", false, Body::Kinematic},
                                           ScaleTweenCase{"bodySwells", false, Body::Floating}),
                         [](const auto& info) { return std::string(info.param.name); });

// A crate on the floor grows to twice its size: it is pushed up to stand on its new base,
// and the floor's contact carries on (one hit, not one per step of the growth).
TEST_F(PhysicsTest, GrowingCrateStaysOnTheFloor) {
    mk::SceneObject* floor = MakeBox("Floor", vec3(0, -0.5f, 0), vec3(20, 1, 20));
    mk::SceneObject* crate = Make("Crate", Shape::Box, vec3(0, 0.5f, 0), 1.0f, false, Body::Dynamic);
    ContactLog* log = Log(floor);
    engine.RunFrames(30);
    EXPECT_EQ(log->Take(), std::vector<std::string>{"hit Crate"});
    for (int i = 1; i <= 30; ++i) {
        crate->transform().SetLocalScale(vec3(1.0f + i / 30.0f));
        engine.Frame();
    }
    engine.RunFrames(50);
    EXPECT_TRUE(log->Take().empty());
    EXPECT_NEAR(crate->transform().position().y, 1.0f, 0.03f);
    EXPECT_NEAR(crate->transform().position().x, 0.0f, 0.03f);
}

TEST_F(PhysicsTest, ImpulseGravityFlagAndWorldGravity) {
    physics->SetGravity(vec3(0, -2, 0));
    mk::SceneObject* heavy = Make("Heavy", Shape::Sphere, vec3(0, 50, 0), 1.0f, false, Body::Dynamic);
    mk::SceneObject* floating = Make("Floating", Shape::Sphere, vec3(10, 50, 0), 1.0f, false, Body::Floating);
    auto* heavyBody = heavy->GetComponent<mk::Rigidbody>();
    heavyBody->mass = 2;
    auto* floatBody = floating->GetComponent<mk::Rigidbody>();
    engine.Frame();
    heavyBody->velocity = vec3(0);
    heavyBody->AddImpulse(vec3(4, 0, 0));  // momentum 4 on mass 2
    floatBody->AddImpulse(vec3(0, 0, 3));
    engine.RunFrames(10);
    EXPECT_NEAR(heavyBody->velocity.x, 2.0f, 1e-3f);
    EXPECT_NEAR(heavyBody->velocity.y, -2.0f * 10 * kStep, 1e-3f);
    EXPECT_NEAR(floatBody->velocity.z, 3.0f, 1e-3f);
    EXPECT_NEAR(floatBody->velocity.y, 0.0f, 1e-6f);
    EXPECT_NEAR(floating->transform().position().y, 50.0f, 1e-4f);
}

// ---- frame loop ---------------------------------------------------------------------------

struct CapCase {
    int cap;
    double frame;
    size_t steps;
};

class StepCap : public ::testing::TestWithParam<CapCase> {};

TEST_P(StepCap, ALongFrameRunsAtMostTheCap) {
    mk::EngineOptions o;
    o.maxPhysicsStepsPerFrame = GetParam().cap;
    mk::Engine engine(o);
    mk::RegisterComponent<ContactLog>();
    mk::AddPhysics(engine);
    mk::SceneObject* zone = engine.CreateObject("Zone");
    zone->AddComponent<mk::BoxCollider>()->isTrigger = true;
    auto* log = zone->AddComponent<ContactLog>();
    mk::SceneObject* mover = engine.CreateObject("Mover");
    mover->AddComponent<mk::Rigidbody>()->isKinematic = true;
    mover->AddComponent<mk::SphereCollider>();
    engine.Frame(GetParam().frame);
    EXPECT_EQ(log->Take().size(), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(Caps, StepCap,
                         ::testing::Values(CapCase{5, 1.0, 5}, CapCase{2, 1.0, 2}, CapCase{5, 0.06, 3},
                                           CapCase{1, 0.06, 1}));

// A kinematic paddle rests, moves into a ball, rests again and moves into another at another
// speed: each hit carries the speed of the move that made it, never one kept from a rest.
TEST_F(PhysicsTest, AKinematicBodyHitsWithTheSpeedOfItsOwnMove) {
    mk::SceneObject* paddle = Make("Paddle", Shape::Box, vec3(-3, 0, 0), 1.0f, false, Body::Kinematic);
    ContactLog* log = Log(paddle);
    for (const float perStep : {0.1f, 0.04f}) {
        SCOPED_TRACE(perStep);
        const vec3 start = paddle->transform().position();
        mk::SceneObject* ball = Make("Ball", Shape::Sphere, start + vec3(3, 0, 0), 0.5f, false, Body::Floating);
        engine.RunFrames(10);  // at rest
        log->collisions.clear();
        for (int step = 0; step < 100 && log->collisions.empty(); ++step) {
            paddle->transform().SetPosition(paddle->transform().position() + vec3(perStep, 0, 0));
            engine.Frame();
        }
        ASSERT_EQ(log->collisions.size(), 1u);
        EXPECT_NEAR(log->collisions[0].relativeVelocity.x, perStep / kStep, 1e-3f);  // the paddle's minus the ball's
        ball->SetActive(false);
    }
}

}  // namespace
}  // namespace physics_test
