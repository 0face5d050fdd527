// Colliders that stand still between steps keep their contacts without being tested again,
// so every way code can move or resize one must be noticed; and the components that hear a
// contact follow the object's components from step to step.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace physics_test {
namespace {

using Events = std::vector<std::string>;

// ---- still pairs and what moves them ------------------------------------------------------

struct StillCase {
    const char* name;
    Shape mover;
    Body moverBody;
    vec3 moverAt;
    vec3 zoneSize;
    Events before;  // what the zone hears on each of the steps while nothing moves
    std::function<void(mk::SceneObject& zone, mk::SceneObject& mover)> change;
    std::string after;  // what it hears on the step after the change
};

class StillPair : public PhysicsTest, public ::testing::WithParamInterface<StillCase> {};

// A static trigger box and a collider stand still for several steps (the pair stays, or stays
// apart), then one of them is moved, turned or resized by code: the next step sees it.
TEST_P(StillPair, KeepsItsContactsUntilSomethingMoves) {
    const StillCase& sc = GetParam();
    mk::SceneObject* zone = engine.CreateObject("Zone");
    auto* box = zone->AddComponent<mk::BoxCollider>();
    box->size = sc.zoneSize;
    box->isTrigger = true;
    mk::SceneObject* mover = Make("Mover", sc.mover, sc.moverAt, 1.0f, false, sc.moverBody);
    ContactLog* log = Log(zone);
    for (size_t step = 0; step < sc.before.size(); ++step) {
        engine.Frame();
        const Events heard = log->Take();
        EXPECT_EQ(heard, sc.before[step].empty() ? Events{} : Events{sc.before[step]}) << "still step " << step;
    }
    sc.change(*zone, *mover);
    engine.Frame();
    EXPECT_EQ(log->Take(), Events{sc.after});
}

const Events kStaying{"enter Mover", "stay Mover", "stay Mover", "stay Mover", "stay Mover"};
const Events kApart{"", "", "", "", ""};

INSTANTIATE_TEST_SUITE_P(
    Changes, StillPair,
    ::testing::Values(
        StillCase{"TriggerMovedAway", Shape::Sphere, Body::Kinematic, vec3(0), vec3(2), kStaying,
                  [](mk::SceneObject& zone, mk::SceneObject&) { zone.transform().SetPosition(vec3(10, 0, 0)); },
                  "leave Mover"},
        // Only the shape changes, the pose stays: the two were near enough to be a pair already.
        StillCase{"TriggerGrown", Shape::Sphere, Body::Kinematic, vec3(1.55f, 0, 0), vec3(2), kApart,
                  [](mk::SceneObject& zone, mk::SceneObject&) { zone.transform().SetLocalScale(vec3(1.2f)); },
                  "enter Mover"},
        StillCase{"TriggerTurned", Shape::Sphere, Body::Kinematic, vec3(2, 0, 0), vec3(6, 0.5f, 0.5f), kStaying,
                  [](mk::SceneObject& zone, mk::SceneObject&) {
                      zone.transform().SetRotation(glm::angleAxis(glm::radians(90.0f), vec3(0, 1, 0)));
                  },
                  "leave Mover"},
        StillCase{"BodyMovedIn", Shape::Box, Body::Kinematic, vec3(5, 0, 0), vec3(2), kApart,
                  [](mk::SceneObject&, mk::SceneObject& mover) { mover.transform().SetPosition(vec3(0.5f, 0, 0)); },
                  "enter Mover"},
        StillCase{"ControllerWalksOut", Shape::Controller, Body::None, vec3(0), vec3(2), kStaying,
                  [](mk::SceneObject&, mk::SceneObject& mover) {
                      mover.GetComponent<mk::CharacterController>()->Move(vec3(6, 0, 0));
                  },
                  "leave Mover"},
        StillCase{"ColliderWidened", Shape::Box, Body::Kinematic, vec3(2, 0, 0), vec3(2), kApart,
                  [](mk::SceneObject&, mk::SceneObject& mover) { mover.GetComponent<mk::BoxCollider>()->size = vec3(3); },
                  "enter Mover"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- who hears a contact ------------------------------------------------------------------

// Counts the trigger stays its object hears.
class StayCounter : public mk::Component {
    MK_TYPE(StayCounter)
public:
    int stays = 0;
    void OnTriggerStay(mk::Collider&) override { ++stays; }
};
void StayCounter::Reflect(mk::TypeBuilder<StayCounter>&) {}

// Counts the trigger enters and leaves its object hears; it has no handler for stays.
class EnterLeaveCounter : public mk::Component {
    MK_TYPE(EnterLeaveCounter)
public:
    int enters = 0, leaves = 0;
    void OnTriggerEnter(mk::Collider&) override { ++enters; }
    void OnTriggerLeave(mk::Collider&) override { ++leaves; }
};
void EnterLeaveCounter::Reflect(mk::TypeBuilder<EnterLeaveCounter>&) {}

class Receivers : public PhysicsTest {
protected:
    Receivers() {
        mk::RegisterComponent<StayCounter>();
        mk::RegisterComponent<EnterLeaveCounter>();
    }
};

// Stays stop going to components without a handler for them, on both sides of the pair; the
// components that have one hear every stay, a handler that joins later hears the next one,
// and the others still hear their enter and leave.
TEST_F(Receivers, StaysGoOnlyToComponentsThatHandleThem) {
    mk::SceneObject* zone = Make("Zone", Shape::Box, vec3(0), 2.0f, true);
    auto* zoneQuiet = zone->AddComponent<EnterLeaveCounter>();
    mk::SceneObject* mover = Make("Mover", Shape::Sphere, vec3(0), 1.0f, false, Body::Kinematic);
    auto* moverQuiet = mover->AddComponent<EnterLeaveCounter>();
    auto* counter = mover->AddComponent<StayCounter>();
    engine.RunFrames(5);  // enter, then four stays
    EXPECT_EQ(counter->stays, 4);
    EXPECT_TRUE(counter->handlesTriggerStay());
    EXPECT_FALSE(zoneQuiet->handlesTriggerStay());
    EXPECT_FALSE(moverQuiet->handlesTriggerStay());

    auto* late = zone->AddComponent<StayCounter>();
    engine.Frame();
    EXPECT_EQ(late->stays, 1);
    EXPECT_EQ(counter->stays, 5);

    mover->transform().SetPosition(vec3(10, 0, 0));
    engine.Frame();
    for (const EnterLeaveCounter* quiet : {zoneQuiet, moverQuiet}) {
        EXPECT_EQ(quiet->enters, 1);
        EXPECT_EQ(quiet->leaves, 1);
    }
    EXPECT_EQ(counter->stays, 5);
}

// A body stays inside a trigger while components join its object, are switched off and on,
// and are destroyed and replaced: each step's stay reaches exactly the components active and
// enabled at that step.
TEST_F(Receivers, EachStepReachesTheComponentsEnabledThen) {
    Make("Zone", Shape::Box, vec3(0), 2.0f, true);
    mk::SceneObject* mover = Make("Mover", Shape::Sphere, vec3(0), 1.0f, false, Body::Kinematic);
    engine.RunFrames(2);  // enter, then stay: the mover's list is made

    auto* first = mover->AddComponent<StayCounter>();
    engine.Frame();
    EXPECT_EQ(first->stays, 1) << "a component added since the last step";

    first->SetEnabled(false);
    auto* second = mover->AddComponent<StayCounter>();
    engine.Frame();
    EXPECT_EQ(first->stays, 1) << "a disabled component";
    EXPECT_EQ(second->stays, 1);

    first->SetEnabled(true);
    engine.Frame();
    EXPECT_EQ(first->stays, 2) << "enabled again";
    EXPECT_EQ(second->stays, 2);

    second->SetEnabled(false);  // nothing else changes before the step
    engine.Frame();
    EXPECT_EQ(first->stays, 3);
    EXPECT_EQ(second->stays, 2) << "switched off with nothing else changed";
    second->SetEnabled(true);

    // Replaced between steps: the newcomer hears the next stay, whatever memory it took.
    engine.DestroyImmediate(second);
    auto* third = mover->AddComponent<StayCounter>();
    engine.Frame();
    EXPECT_EQ(first->stays, 4);
    EXPECT_EQ(third->stays, 1) << "a component made after another was destroyed";
}

}  // namespace
}  // namespace physics_test
