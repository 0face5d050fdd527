// Raycasts and overlap-sphere queries: the nearest hit on a layer mask, order and filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace physics_test {
namespace {

// ---- queries ------------------------------------------------------------------------------

struct RayCase {
    const char* name;
    uint32_t mask;
    bool triggersCount;
    const char* expect;  // "" for no hit
};

class RayMask : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {};

// Along +z: a trigger on layer 5 at z=2, a tile on layer 3 at z=5, a tower on layer 4 at
// z=10, and a far wall on layer 6 five kilometres away.
TEST_P(RayMask, HitsTheNearestColliderOnTheMask) {
    const RayCase& rc = GetParam();
    Make("Zone", Shape::Box, vec3(0, 0, 2), 1.0f, true)->SetLayer(5);
    MakeBox("Tile", vec3(0, 0, 5), vec3(1))->SetLayer(3);
    MakeBox("Tower", vec3(0, 0, 10), vec3(1))->SetLayer(4);
    MakeBox("FarWall", vec3(0, 0, 5000), vec3(10))->SetLayer(6);
    physics->queriesHitTriggers = rc.triggersCount;
    mk::RaycastHit hit;
    const bool got = physics->Raycast(vec3(0), vec3(0, 0, 2), hit, std::numeric_limits<float>::infinity(), rc.mask);
    if (std::string(rc.expect).empty()) {
        EXPECT_FALSE(got);
        return;
    }
    ASSERT_TRUE(got);
    ASSERT_NE(hit.object, nullptr);
    EXPECT_EQ(hit.object->name(), rc.expect);
    EXPECT_EQ(hit.collider, hit.object->GetComponent<mk::Collider>());
    const float nearFace = hit.object->transform().position().z - (hit.object->name() == "FarWall" ? 5.0f : 0.5f);
    EXPECT_NEAR(hit.point.z, nearFace, 1e-2f);
    EXPECT_NEAR(hit.distance, nearFace, 1e-2f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Masks, RayMask,
                         ::testing::Values(RayCase{"all", ~0u, true, "Zone"},
                                           RayCase{"allNoTriggers", ~0u, false, "Tile"},
                                           RayCase{"triggerLayerNoTriggers", 1u << 5, false, ""},
                                           RayCase{"tile", 1u << 3, true, "Tile"},
                                           RayCase{"tower", 1u << 4, true, "Tower"},
                                           RayCase{"tileOrTower", (1u << 3) | (1u << 4), true, "Tile"},
                                           RayCase{"farWall", 1u << 6, true, "FarWall"},
                                           RayCase{"emptyLayer", 1u << 7, true, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

bool NotNamedC(const mk::Collider& c) { return c.object().name() != "C"; }

// Overlaps come in the order the colliders were made, not by distance or position; colliders
// just outside are left out; the layer mask and the trigger setting apply. The form that fills
// a kept list answers the same, whatever the list held from the query before, and the form
// with a collider test answers the same less what the test turns down.
TEST_F(PhysicsTest, OverlapSphereOrderAndFilters) {
    // Made far-to-near so creation order differs from distance order.
    Make("C", Shape::Box, vec3(1.8f, 0, 0), 1.0f);
    Make("B", Shape::Sphere, vec3(0, 0, -1.2f), 1.0f, true);
    Make("Outside", Shape::Sphere, vec3(0, 2.6f, 0), 1.0f);  // 2.1 to its surface
    Make("A", Shape::Capsule, vec3(0.2f, 0, 0), 1.0f, false, Body::Kinematic)->SetLayer(2);
    Make("D", Shape::Box, vec3(-1.5f, 0, 0), 1.0f, false, Body::Floating);
    std::vector<mk::Collider*> kept;
    auto names = [&](uint32_t mask) {
        std::vector<std::string> out;
        for (mk::Collider* c : physics->OverlapSphere(vec3(0), 2.0f, mask)) out.push_back(c->object().name());
        physics->OverlapSphere(vec3(0), 2.0f, kept, mask);
        std::vector<std::string> fromKept;
        for (mk::Collider* c : kept) fromKept.push_back(c->object().name());
        EXPECT_EQ(fromKept, out);
        physics->OverlapSphere(vec3(0), 2.0f, kept, &NotNamedC, mask);
        std::vector<std::string> tested, expected;
        for (mk::Collider* c : kept) tested.push_back(c->object().name());
        std::copy_if(out.begin(), out.end(), std::back_inserter(expected),
                     [](const std::string& n) { return n != "C"; });
        EXPECT_EQ(tested, expected);
        return out;
    };
    EXPECT_EQ(names(~0u), (std::vector<std::string>{"C", "B", "A", "D"}));
    EXPECT_EQ(names(~(1u << 2)), (std::vector<std::string>{"C", "B", "D"}));
    physics->queriesHitTriggers = false;
    EXPECT_EQ(names(~0u), (std::vector<std::string>{"C", "A", "D"}));
}

// Clones placed at a pose (as the game places its effects and missiles at every hit, between
// the queries of one step) are found there by the very next query, under a turned parent too,
// and a later move of one is seen by the query after it.
TEST_F(PhysicsTest, OverlapSphereFindsClonesWhereTheyWerePlacedAndMoved) {
    mk::SceneObject* shot = engine.CreateTemplateObject("Shot");
    shot->AddComponent<mk::SphereCollider>()->radius = 0.25f;
    mk::SceneObject* board = engine.CreateObject("Board");
    board->transform().SetPosition({0, 0, 10});
    board->transform().SetEulerAngles({0, 90, 0});
    auto namesAt = [&](const vec3& at) {
        std::vector<std::string> out;
        for (mk::Collider* c : physics->OverlapSphere(at, 0.5f)) out.push_back(c->object().name());
        return out;
    };
    const std::vector<std::string> none, one{"Shot"};
    EXPECT_EQ(namesAt({5, 0, 0}), none);  // a query before the clones: the world has synced once

    mk::SceneObject* first = engine.Clone(*shot, vec3(5, 0, 0), mk::quat(1, 0, 0, 0));
    EXPECT_EQ(namesAt({5, 0, 0}), one);
    mk::SceneObject* second = engine.Clone(*shot, vec3(-5, 0, 0), mk::quat(1, 0, 0, 0));
    EXPECT_EQ(namesAt({-5, 0, 0}), one);
    EXPECT_EQ(namesAt({5, 0, 0}), one);
    mk::SceneObject* third = engine.Clone(*shot, vec3(2, 0, 10), mk::quat(1, 0, 0, 0), board);
    EXPECT_EQ(namesAt({2, 0, 10}), one);

    first->transform().SetPosition({0, 3, 0});
    EXPECT_EQ(namesAt({5, 0, 0}), none);
    EXPECT_EQ(namesAt({0, 3, 0}), one);
    board->transform().SetPosition({0, 0, 20});  // carries the third along
    EXPECT_EQ(namesAt({2, 0, 10}), none);
    EXPECT_EQ(namesAt({2, 0, 20}), one);
    EXPECT_EQ(second->transform().position(), vec3(-5, 0, 0));
    EXPECT_NE(third, nullptr);
}

}  // namespace
}  // namespace physics_test
