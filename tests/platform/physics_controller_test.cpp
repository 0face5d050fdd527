// The character controller: standing, sliding, triggers, its own children and solids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace physics_test {
namespace {

// ---- character controller -----------------------------------------------------------------

TEST_F(PhysicsTest, ControllerStandsOnTheFloorSlidesAlongAWallAndEntersATrigger) {
    MakeBox("Floor", vec3(0, -0.5f, 0), vec3(40, 1, 40));
    MakeBox("Wall", vec3(3, 2, 0), vec3(1, 4, 40));  // its face toward the walker at x=2.5
    mk::SceneObject* zone = Make("Zone", Shape::Box, vec3(2, 1, 6), 2.0f, true);
    mk::SceneObject* walker = Make("Walker", Shape::Controller, vec3(0, 3, 0), 1.0f);  // r 0.5, h 2
    auto* cc = walker->GetComponent<mk::CharacterController>();
    ContactLog* zoneLog = Log(zone);

    cc->Move(vec3(0, -0.1f, 0));
    EXPECT_FALSE(cc->isGrounded()) << "two metres above the floor";
    for (int i = 0; i < 30; ++i) {
        cc->Move(vec3(0, -0.2f, 0));
        engine.Frame();
    }
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(walker->transform().position().y, 1.0f, 0.05f);
    EXPECT_GE(walker->transform().position().y, 1.0f);

    // Walk diagonally into the wall: x stops at the wall, z goes on, feet stay on the floor.
    std::vector<std::string> events;
    bool alwaysGrounded = true;
    for (int i = 0; i < 60; ++i) {
        cc->Move(vec3(0.2f, -0.1f, 0.2f));
        alwaysGrounded = alwaysGrounded && cc->isGrounded();
        engine.Frame();
        for (auto& e : zoneLog->Take()) events.push_back(e);
    }
    const vec3 p = walker->transform().position();
    EXPECT_TRUE(alwaysGrounded);
    EXPECT_LE(p.x, 2.0f);
    EXPECT_GT(p.x, 1.9f);
    EXPECT_NEAR(p.z, 12.0f, 0.05f);
    EXPECT_NEAR(p.y, 1.0f, 0.05f);

    // The zone spans z 5..7; the walker (radius 0.5) overlaps it from about z=4.5 to z=7.5.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), "enter Walker");
    EXPECT_EQ(events.back(), "leave Walker");
    for (size_t i = 1; i + 1 < events.size(); ++i) EXPECT_EQ(events[i], "stay Walker");
    EXPECT_NEAR(static_cast<double>(events.size() - 1), 15.0, 1.5);  // 3 m of overlap at 0.2 a step
}

TEST_F(PhysicsTest, ControllerIgnoresItsOwnChildren) {
    MakeBox("Floor", vec3(0, -0.5f, 0), vec3(40, 1, 40));
    mk::SceneObject* walker = Make("Walker", Shape::Controller, vec3(0, 1.01f, 0), 1.0f);
    mk::SceneObject* bone = engine.CreateObject("Bone", walker);
    bone->transform().SetLocalPosition(vec3(0.3f, 0, 0));
    bone->AddComponent<mk::Rigidbody>()->isKinematic = true;
    bone->AddComponent<mk::BoxCollider>()->size = vec3(0.3f);
    auto* cc = walker->GetComponent<mk::CharacterController>();
    for (int i = 0; i < 10; ++i) cc->Move(vec3(0.1f, -0.1f, 0));
    EXPECT_NEAR(walker->transform().position().x, 1.0f, 1e-3f);
    EXPECT_TRUE(cc->isGrounded());
}

TEST_F(PhysicsTest, ControllerIsBlockedBySolidsNotTriggers) {
    MakeBox("Block", vec3(3, 1, 0), vec3(1, 2, 1));
    Make("Zone", Shape::Box, vec3(1.5f, 1, 0), 1.0f, true);
    mk::SceneObject* walker = Make("Walker", Shape::Controller, vec3(0, 1, 0), 1.0f);
    walker->GetComponent<mk::CharacterController>()->Move(vec3(10, 0, 0));
    EXPECT_NEAR(walker->transform().position().x, 2.0f, 0.02f);
    EXPECT_LE(walker->transform().position().x, 2.0f);
}

}  // namespace
}  // namespace physics_test
