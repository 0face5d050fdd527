// A trigger that shrinks in place (its scale or its size made smaller while nothing moves) until
// a collider that stood inside is clearly outside: the collider leaves once and stays no more.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace physics_test {
namespace {

using Events = std::vector<std::string>;

struct ShrinkCase {
    const char* name;
    Shape zoneShape;  // size 4: box edge or sphere diameter, around the origin
    Body zoneBody;
    Shape mover;      // size 0.5, standing still at x = 1.5: inside the zone, 0.75 out of it at a quarter
    Body moverBody;
    std::function<void(mk::SceneObject& zone)> shrink;  // to a quarter of its size
};

class ShrinkingTrigger : public PhysicsTest, public ::testing::WithParamInterface<ShrinkCase> {};

TEST_P(ShrinkingTrigger, LetsTheColliderInsideLeaveOnce) {
    const ShrinkCase& sc = GetParam();
    mk::SceneObject* zone = Make("Zone", sc.zoneShape, vec3(0), 4.0f, true, sc.zoneBody);
    mk::SceneObject* mover = Make("Mover", sc.mover, vec3(1.5f, 0, 0), 0.5f, false, sc.moverBody);
    ContactLog* log = Log(zone);
    engine.Frame();
    EXPECT_EQ(log->Take(), Events{"enter Mover"});
    for (int i = 0; i < 4; ++i) {
        engine.Frame();
        EXPECT_EQ(log->Take(), Events{"stay Mover"}) << "still step " << i;
    }
    sc.shrink(*zone);
    engine.Frame();
    EXPECT_EQ(log->Take(), Events{"leave Mover"});
    for (int i = 0; i < 10; ++i) {
        engine.Frame();
        EXPECT_EQ(log->Take(), Events{}) << "step " << i << " after the shrink";
    }
    EXPECT_NEAR(mover->transform().position().x, 1.5f, 1e-4f);

    // Grown back, the zone meets the collider again.
    zone->transform().SetLocalScale(vec3(1));
    if (auto* box = zone->GetComponent<mk::BoxCollider>()) box->size = vec3(4);
    if (auto* sphere = zone->GetComponent<mk::SphereCollider>()) sphere->radius = 2;
    engine.Frame();
    EXPECT_EQ(log->Take(), Events{"enter Mover"});
}

void ByScale(mk::SceneObject& zone) { zone.transform().SetLocalScale(vec3(0.25f)); }
void BySize(mk::SceneObject& zone) {
    if (auto* box = zone.GetComponent<mk::BoxCollider>()) box->size = vec3(1);
    if (auto* sphere = zone.GetComponent<mk::SphereCollider>()) sphere->radius = 0.5f;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShrinkingTrigger,
    ::testing::Values(
        ShrinkCase{"StaticBoxByScale_Kinematic", Shape::Box, Body::None, Shape::Sphere, Body::Kinematic, ByScale},
        ShrinkCase{"StaticBoxBySize_Kinematic", Shape::Box, Body::None, Shape::Sphere, Body::Kinematic, BySize},
        ShrinkCase{"StaticSphereByScale_Kinematic", Shape::Sphere, Body::None, Shape::Box, Body::Kinematic, ByScale},
        ShrinkCase{"StaticSphereBySize_Kinematic", Shape::Sphere, Body::None, Shape::Box, Body::Kinematic, BySize},
        ShrinkCase{"StaticBoxByScale_Controller", Shape::Box, Body::None, Shape::Controller, Body::None, ByScale},
        ShrinkCase{"StaticBoxBySize_Controller", Shape::Box, Body::None, Shape::Controller, Body::None, BySize},
        ShrinkCase{"KinematicBoxByScale_Static", Shape::Box, Body::Kinematic, Shape::Sphere, Body::None, ByScale},
        ShrinkCase{"KinematicBoxBySize_Static", Shape::Box, Body::Kinematic, Shape::Sphere, Body::None, BySize},
        ShrinkCase{"KinematicSphereByScale_Static", Shape::Sphere, Body::Kinematic, Shape::Capsule, Body::None,
                   ByScale}),
    [](const auto& info) { return std::string(info.param.name); });

// The other side: a body reaching 0.2 into a still trigger shrinks to a fifth of its size by
// scale (its pose unchanged), which leaves it 0.2 outside: one leave, no stays after.
TEST_F(PhysicsTest, ColliderShrinkingOutOfATriggerLeavesOnce) {
    mk::SceneObject* zone = Make("Zone", Shape::Box, vec3(0), 4.0f, true);
    mk::SceneObject* mover = Make("Mover", Shape::Sphere, vec3(2.3f, 0, 0), 1.0f, false, Body::Kinematic);
    ContactLog* log = Log(zone);
    engine.RunFrames(3);
    EXPECT_EQ(log->Take(), (Events{"enter Mover", "stay Mover", "stay Mover"}));
    mover->transform().SetLocalScale(vec3(0.2f));
    engine.RunFrames(5);
    EXPECT_EQ(log->Take(), Events{"leave Mover"});
}

}  // namespace
}  // namespace physics_test
