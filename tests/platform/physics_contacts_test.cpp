// Contact events per physics step: trigger enter, stay and leave, pairs dropped without a leave,
// delivery while receivers deactivate things, collision normals and the layer matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace physics_test {
namespace {

// ---- triggers -----------------------------------------------------------------------------

struct TriggerCase {
    Shape trigger;
    Body triggerBody;
    Shape mover;
    Body moverBody;
};

class TriggerSequence : public PhysicsTest, public ::testing::WithParamInterface<TriggerCase> {};

// The mover is put outside, inside for three steps, then outside for two: both sides hear
// enter, stay, stay, leave, one event a step, and nothing before or after.
TEST_P(TriggerSequence, EnterStayEveryStepThenLeave) {
    const TriggerCase& tc = GetParam();
    mk::SceneObject* zone = Make("Zone", tc.trigger, vec3(0), 2.0f, true, tc.triggerBody);
    mk::SceneObject* mover = Make("Mover", tc.mover, vec3(-6, 0, 0), 1.0f, false, tc.moverBody);
    Log(zone), Log(mover);
    const std::vector<float> xs{-6, -1.2f, 0, 0.9f, 6, 6};
    const std::vector<std::string> zoneExpect{"", "enter Mover", "stay Mover", "stay Mover", "leave Mover", ""};
    for (size_t i = 0; i < xs.size(); ++i) {
        Place(mover, vec3(xs[i], 0, 0));
        engine.Frame();
        const auto zoneEvents = Log(zone)->Take();
        const auto moverEvents = Log(mover)->Take();
        const std::string z = zoneEvents.empty() ? "" : zoneEvents[0];
        EXPECT_LE(zoneEvents.size(), 1u) << "step " << i;
        EXPECT_EQ(z, zoneExpect[i]) << "step " << i << " mover at x=" << xs[i];
        ASSERT_EQ(moverEvents.size(), zoneEvents.size()) << "step " << i;
        if (!moverEvents.empty()) {
            std::string m = z;
            m.replace(m.find("Mover"), 5, "Zone");
            EXPECT_EQ(moverEvents[0], m) << "step " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TriggerSequence,
    ::testing::Values(TriggerCase{Shape::Box, Body::None, Shape::Box, Body::Kinematic},
                      TriggerCase{Shape::Box, Body::None, Shape::Sphere, Body::Floating},
                      TriggerCase{Shape::Sphere, Body::None, Shape::Capsule, Body::Kinematic},
                      TriggerCase{Shape::Capsule, Body::None, Shape::Sphere, Body::Kinematic},
                      TriggerCase{Shape::Box, Body::None, Shape::Controller, Body::None},
                      TriggerCase{Shape::Sphere, Body::None, Shape::Controller, Body::None},
                      // A moving trigger meets a collider without a body.
                      TriggerCase{Shape::Box, Body::Kinematic, Shape::Box, Body::None}),
    [](const auto& info) {
        const TriggerCase& c = info.param;
        return std::string(Name(c.trigger)) + (c.triggerBody == Body::None ? "" : "Moving") + "_" +
               Name(c.mover) + std::to_string(info.index);
    });

TEST_F(PhysicsTest, TwoCollidersWithoutBodiesNeverMeet) {
    mk::SceneObject* zone = Make("Zone", Shape::Box, vec3(0), 2.0f, true);
    mk::SceneObject* still = Make("Still", Shape::Box, vec3(0.5f, 0, 0), 1.0f);
    mk::SceneObject* other = Make("OtherZone", Shape::Sphere, vec3(-0.5f, 0, 0), 1.0f, true);
    std::vector<ContactLog*> logs{Log(zone), Log(still), Log(other)};
    engine.RunFrames(3);
    for (ContactLog* log : logs) EXPECT_TRUE(log->Take().empty()) << log->object().name();
}

// A sleeping body inside a trigger still counts: it stays, and it enters again when the
// trigger comes back.
TEST_F(PhysicsTest, BodyAtRestInsideATriggerKeepsStaying) {
    MakeBox("Floor", vec3(0, -0.5f, 0), vec3(20, 1, 20));
    mk::SceneObject* zone = Make("Zone", Shape::Box, vec3(0, 1, 0), 3.0f, true);
    Make("Crate", Shape::Box, vec3(0, 0.5f, 0), 1.0f, false, Body::Dynamic);
    Log(zone);
    engine.RunSeconds(4);  // long enough for the crate to fall asleep
    EXPECT_EQ(Log(zone)->Take().front(), "enter Crate");
    engine.Frame();
    EXPECT_EQ(Log(zone)->Take(), std::vector<std::string>{"stay Crate"});
    auto* trigger = zone->GetComponent<mk::BoxCollider>();
    trigger->SetEnabled(false);
    engine.Frame();
    trigger->SetEnabled(true);
    engine.Frame();
    EXPECT_EQ(Log(zone)->Take(), std::vector<std::string>{"enter Crate"});
}

// ---- dropping pairs -----------------------------------------------------------------------

enum class Drop { TriggerCollider, TriggerObject, MoverCollider, MoverObject };

std::string DropName(Drop d) {
    switch (d) {
        case Drop::TriggerCollider: return "TriggerCollider";
        case Drop::TriggerObject: return "TriggerObject";
        case Drop::MoverCollider: return "MoverCollider";
        case Drop::MoverObject: return "MoverObject";
    }
    return "?";
}

class DropPair : public PhysicsTest, public ::testing::WithParamInterface<Drop> {};

// Disabling a collider or deactivating its object ends its pairs without a leave; bringing it
// back makes it enter again.
TEST_P(DropPair, NoLeaveAndEnterAgain) {
    mk::SceneObject* zone = Make("Zone", Shape::Box, vec3(0), 2.0f, true);
    mk::SceneObject* mover = Make("Mover", Shape::Sphere, vec3(0), 1.0f, false, Body::Kinematic);
    ContactLog* zoneLog = Log(zone);
    ContactLog* moverLog = Log(mover);
    engine.RunFrames(2);
    EXPECT_EQ(zoneLog->Take(), (std::vector<std::string>{"enter Mover", "stay Mover"}));
    moverLog->Take();

    const bool triggerSide = GetParam() == Drop::TriggerCollider || GetParam() == Drop::TriggerObject;
    mk::SceneObject* dropped = triggerSide ? zone : mover;
    ContactLog* watcher = triggerSide ? moverLog : zoneLog;
    ContactLog* droppedLog = triggerSide ? zoneLog : moverLog;
    const std::string other = triggerSide ? "Zone" : "Mover";
    const bool wholeObject = GetParam() == Drop::TriggerObject || GetParam() == Drop::MoverObject;
    auto setOn = [&](bool on) {
        if (wholeObject) dropped->SetActive(on);
        else dropped->GetComponent<mk::Collider>()->SetEnabled(on);
    };

    setOn(false);
    engine.RunFrames(3);
    EXPECT_TRUE(watcher->Take().empty()) << "a dropped pair says nothing, not even leave";
    EXPECT_TRUE(droppedLog->Take().empty());

    setOn(true);
    engine.RunFrames(2);
    EXPECT_EQ(watcher->Take(), (std::vector<std::string>{"enter " + other, "stay " + other}));
}

INSTANTIATE_TEST_SUITE_P(Ways, DropPair,
                         ::testing::Values(Drop::TriggerCollider, Drop::TriggerObject, Drop::MoverCollider,
                                           Drop::MoverObject),
                         [](const auto& info) { return DropName(info.param); });

// Switched off and on again between two steps, a collider comes back as a new one: the
// trigger hears it enter again and the floor is hit again, and nobody hears a leave.
TEST_F(PhysicsTest, ToggledBetweenStepsComesBackAsNew) {
    mk::SceneObject* zone = Make("Zone", Shape::Box, vec3(0, 3, 0), 2.0f, true);
    mk::SceneObject* mover = Make("Mover", Shape::Sphere, vec3(0, 3, 0), 1.0f, false, Body::Kinematic);
    mk::SceneObject* floor = MakeBox("Floor", vec3(0, -0.5f, 0), vec3(20, 1, 20));
    mk::SceneObject* crate = Make("Crate", Shape::Box, vec3(0, 0.5f, 0), 1.0f, false, Body::Dynamic);
    ContactLog* zoneLog = Log(zone);
    ContactLog* floorLog = Log(floor);
    engine.RunFrames(10);
    EXPECT_EQ(zoneLog->Take().front(), "enter Mover");
    EXPECT_EQ(floorLog->Take(), std::vector<std::string>{"hit Crate"});
    for (mk::SceneObject* o : {mover, crate}) {
        o->GetComponent<mk::Collider>()->SetEnabled(false);
        o->GetComponent<mk::Collider>()->SetEnabled(true);
    }
    engine.Frame();
    EXPECT_EQ(zoneLog->Take(), std::vector<std::string>{"enter Mover"});
    EXPECT_EQ(floorLog->Take(), std::vector<std::string>{"hit Crate"});
}

// ---- delivery while receivers deactivate things --------------------------------------------

struct DeliveryCase {
    bool missileFirst;  // the missile's components hear the event first
    bool deactivateSelf;
};

class DeliveryDespiteDeactivation : public PhysicsTest, public ::testing::WithParamInterface<DeliveryCase> {};

// A missile strikes an enemy; the first receiver deactivates its own object or the other one.
// Both objects' listeners still hear that collision, once, and nothing follows.
TEST_P(DeliveryDespiteDeactivation, BothSidesHearTheCollision) {
    const DeliveryCase& dc = GetParam();
    mk::SceneObject* missile = nullptr;
    mk::SceneObject* enemy = nullptr;
    auto makeMissile = [&] {
        missile = Make("Missile", Shape::Sphere, vec3(0, 2, 0), 0.5f, false, Body::Floating);
        missile->GetComponent<mk::Rigidbody>()->velocity = vec3(0, -10, 0);
    };
    auto makeEnemy = [&] { enemy = Make("Enemy", Shape::Box, vec3(0), 1.0f); };
    if (dc.missileFirst) makeMissile(), makeEnemy();
    else makeEnemy(), makeMissile();
    mk::SceneObject* first = dc.missileFirst ? missile : enemy;
    auto* actor = first->AddComponent<DeactivateOnContact>();
    actor->self = dc.deactivateSelf;
    ContactLog* missileLog = Log(missile);
    ContactLog* enemyLog = Log(enemy);

    engine.RunFrames(20);
    EXPECT_EQ(missileLog->Take(), std::vector<std::string>{"hit Enemy"});
    EXPECT_EQ(enemyLog->Take(), std::vector<std::string>{"hit Missile"});
    mk::SceneObject* gone = dc.deactivateSelf ? first : (first == missile ? enemy : missile);
    EXPECT_FALSE(gone->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Orders, DeliveryDespiteDeactivation,
                         ::testing::Values(DeliveryCase{true, true}, DeliveryCase{true, false},
                                           DeliveryCase{false, true}, DeliveryCase{false, false}),
                         [](const auto& info) {
                             return std::string(info.param.missileFirst ? "MissileFirst" : "EnemyFirst") +
                                    (info.param.deactivateSelf ? "DeactivatesItself" : "DeactivatesTheOther");
                         });

// The same for triggers: a tower volume deactivates the enemy that enters it.
TEST_F(PhysicsTest, TriggerEnterReachesBothSidesAfterDeactivation) {
    mk::SceneObject* zone = Make("Zone", Shape::Box, vec3(0), 2.0f, true);
    zone->AddComponent<DeactivateOnContact>()->self = false;
    mk::SceneObject* mover = Make("Mover", Shape::Sphere, vec3(0), 1.0f, false, Body::Kinematic);
    ContactLog* zoneLog = Log(zone);
    ContactLog* moverLog = Log(mover);
    engine.RunFrames(3);
    EXPECT_EQ(zoneLog->Take(), std::vector<std::string>{"enter Mover"});
    EXPECT_EQ(moverLog->Take(), std::vector<std::string>{"enter Zone"});
    EXPECT_FALSE(mover->activeSelf());
}

// A volume that switches itself off on its first enter: that event reaches both sides, the
// step's other events of the dropped volume reach nobody.
TEST_F(PhysicsTest, ADroppedColliderHearsNothingMoreThatStep) {
    mk::SceneObject* zone = Make("Zone", Shape::Box, vec3(0), 2.0f, true);
    zone->AddComponent<DeactivateOnContact>()->self = true;
    mk::SceneObject* first = Make("First", Shape::Sphere, vec3(-0.5f, 0, 0), 1.0f, false, Body::Kinematic);
    mk::SceneObject* second = Make("Second", Shape::Sphere, vec3(0.5f, 0, 0), 1.0f, false, Body::Kinematic);
    ContactLog* zoneLog = Log(zone);
    ContactLog* firstLog = Log(first);
    ContactLog* secondLog = Log(second);
    engine.RunFrames(2);
    EXPECT_EQ(zoneLog->Take(), std::vector<std::string>{"enter First"});
    EXPECT_EQ(firstLog->Take(), std::vector<std::string>{"enter Zone"});
    EXPECT_TRUE(secondLog->Take().empty());
}

// ---- collisions ---------------------------------------------------------------------------

class CollisionNormal : public PhysicsTest, public ::testing::WithParamInterface<vec3> {};

// A ball flies into a wall along `dir`. The ball's normal points out of the wall toward the
// ball (against its flight), the wall's out of the ball toward the wall; the contact lies on
// the wall's face.
TEST_P(CollisionNormal, PointsOutOfTheOtherTowardTheReceiver) {
    const vec3 dir = GetParam();
    mk::SceneObject* wall = Make("Wall", Shape::Box, vec3(0), 2.0f);
    mk::SceneObject* ball = Make("Ball", Shape::Sphere, -dir * 3.0f, 0.5f, false, Body::Floating);
    ball->GetComponent<mk::Rigidbody>()->velocity = dir * 5.0f;
    ContactLog* ballLog = Log(ball);
    ContactLog* wallLog = Log(wall);
    engine.RunFrames(40);
    ASSERT_EQ(ballLog->collisions.size(), 1u);
    ASSERT_EQ(wallLog->collisions.size(), 1u);
    const mk::Collision& toBall = ballLog->collisions[0];
    const mk::Collision& toWall = wallLog->collisions[0];
    EXPECT_EQ(toBall.object, wall);
    EXPECT_EQ(toWall.object, ball);
    ASSERT_FALSE(toBall.contacts.empty());
    ASSERT_FALSE(toWall.contacts.empty());
    EXPECT_GT(glm::dot(toBall.contacts[0].normal, -dir), 0.99f);
    EXPECT_GT(glm::dot(toWall.contacts[0].normal, dir), 0.99f);
    EXPECT_NEAR(glm::dot(toBall.contacts[0].point, dir), -1.0f, 0.05f);  // the face toward the ball
    EXPECT_GT(glm::dot(toBall.relativeVelocity, dir), 4.0f);           // ball's minus wall's
    EXPECT_LT(glm::dot(toWall.relativeVelocity, dir), -4.0f);
}

INSTANTIATE_TEST_SUITE_P(Directions, CollisionNormal,
                         ::testing::Values(vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, -1, 0), vec3(0, 0, 1)));

// ---- layers -------------------------------------------------------------------------------

TEST_F(PhysicsTest, LayersThatDoNotMeetGetNoEvents) {
    mk::SceneObject* zone = Make("Zone", Shape::Box, vec3(0), 2.0f, true);
    zone->SetLayer(8);
    mk::SceneObject* mover = Make("Mover", Shape::Sphere, vec3(0), 1.0f, false, Body::Kinematic);
    mover->SetLayer(9);
    Log(zone);
    physics->SetLayersCollide(9, 8, false);
    EXPECT_FALSE(physics->LayersCollide(8, 9));
    EXPECT_TRUE(physics->LayersCollide(8, 8));
    engine.RunFrames(2);
    EXPECT_TRUE(Log(zone)->Take().empty());

    physics->SetLayersCollide(8, 9, true);
    engine.RunFrames(1);
    EXPECT_EQ(Log(zone)->Take(), std::vector<std::string>{"enter Mover"});

    // Separated while touching: the pair ends with a leave, as if they had moved apart.
    physics->SetLayersCollide(8, 9, false);
    engine.RunFrames(2);
    EXPECT_EQ(Log(zone)->Take(), std::vector<std::string>{"leave Mover"});
}

TEST_F(PhysicsTest, SettingsFromContentApplyToTheWorld) {
    mk::SceneObject* zone = Make("Zone", Shape::Box, vec3(0), 2.0f, true);
    zone->SetLayer(3);
    mk::SceneObject* mover = Make("Mover", Shape::Sphere, vec3(0), 1.0f, false, Body::Kinematic);
    mover->SetLayer(4);
    Log(zone);
    mk::SceneObject* holder = engine.CreateObject("Physics");
    holder->SetActive(false);
    const mk::TypeInfo* type = mk::TypeRegistry::Get().Find("PhysicsSettings");
    ASSERT_NE(type, nullptr);
    auto* settings = dynamic_cast<mk::PhysicsSettings*>(holder->AddComponent(*type));
    ASSERT_NE(settings, nullptr);
    settings->gravity = vec3(0, -2, 0);
    settings->queriesHitTriggers = false;
    settings->separateLayers = {{4, 3}};
    holder->SetActive(true);

    EXPECT_EQ(physics->gravity(), vec3(0, -2, 0));
    EXPECT_FALSE(physics->queriesHitTriggers);
    EXPECT_FALSE(physics->LayersCollide(3, 4));
    EXPECT_TRUE(physics->LayersCollide(3, 5));
    engine.RunFrames(2);
    EXPECT_TRUE(Log(zone)->Take().empty());
}

}  // namespace
}  // namespace physics_test
