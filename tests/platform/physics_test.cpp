// Physics as the game sees it: contact events per physics step, what survives a receiver
// that deactivates things, the layer matrix, queries, the character controller, and
// transforms flowing both ways between objects and bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/reflect.h"

namespace {

using mk::vec3;

constexpr float kStep = 0.02f;

// Writes "enter Other", "stay Other", "leave Other", "hit Other" for every contact it hears.
class ContactLog : public mk::Component {
    MK_TYPE(ContactLog)
public:
    std::vector<std::string> events;
    std::vector<mk::Collision> collisions;

    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }
    void OnTriggerEnter(mk::Collider& c) override { events.push_back("enter " + c.object().name()); }
    void OnTriggerStay(mk::Collider& c) override { events.push_back("stay " + c.object().name()); }
    void OnTriggerLeave(mk::Collider& c) override { events.push_back("leave " + c.object().name()); }
    void OnCollision(const mk::Collision& c) override {
        events.push_back("hit " + c.object->name());
        collisions.push_back(c);
    }
};
void ContactLog::Reflect(mk::TypeBuilder<ContactLog>&) {}

// Deactivates its own object, or the other one, on the first contact it hears.
class DeactivateOnContact : public mk::Component {
    MK_TYPE(DeactivateOnContact)
public:
    bool self = true;
    void OnCollision(const mk::Collision& c) override { Act(*c.object); }
    void OnTriggerEnter(mk::Collider& c) override { Act(c.object()); }

private:
    void Act(mk::SceneObject& other) { (self ? object() : other).SetActive(false); }
};
void DeactivateOnContact::Reflect(mk::TypeBuilder<DeactivateOnContact>&) {}

enum class Body { None, Kinematic, Dynamic, Floating };  // Floating: dynamic without gravity
enum class Shape { Box, Sphere, Capsule, Controller };

const char* Name(Shape s) {
    switch (s) {
        case Shape::Box: return "box";
        case Shape::Sphere: return "sphere";
        case Shape::Capsule: return "capsule";
        case Shape::Controller: return "controller";
    }
    return "?";
}

class PhysicsTest : public ::testing::Test {
protected:
    static mk::EngineOptions Options() {
        mk::EngineOptions o;
        o.frameTime = kStep;  // one physics step per frame
        return o;
    }
    PhysicsTest() : engine(Options()) {
        mk::RegisterComponent<ContactLog>();
        mk::RegisterComponent<DeactivateOnContact>();
        physics = &mk::AddPhysics(engine);
    }

    // An object with one collider of about `size` (edge, or diameter) and the given body.
    mk::SceneObject* Make(const std::string& name, Shape shape, const vec3& at, float size = 1.0f,
                          bool trigger = false, Body body = Body::None) {
        mk::SceneObject* o = engine.CreateObject(name);
        o->transform().SetPosition(at);
        if (body != Body::None) {
            auto* rb = o->AddComponent<mk::Rigidbody>();
            rb->isKinematic = body == Body::Kinematic;
            rb->useGravity = body == Body::Dynamic;
        }
        mk::Collider* c = nullptr;
        switch (shape) {
            case Shape::Box: {
                auto* box = o->AddComponent<mk::BoxCollider>();
                box->size = vec3(size);
                c = box;
                break;
            }
            case Shape::Sphere: {
                auto* sphere = o->AddComponent<mk::SphereCollider>();
                sphere->radius = size / 2;
                c = sphere;
                break;
            }
            case Shape::Capsule: {
                auto* cap = o->AddComponent<mk::CapsuleCollider>();
                cap->radius = size / 2;
                cap->height = size * 2;
                c = cap;
                break;
            }
            case Shape::Controller: {
                auto* cc = o->AddComponent<mk::CharacterController>();
                cc->radius = size / 2;
                cc->height = size * 2;
                c = cc;
                break;
            }
        }
        c->isTrigger = trigger;
        return o;
    }
    mk::SceneObject* MakeBox(const std::string& name, const vec3& at, const vec3& size) {
        mk::SceneObject* o = engine.CreateObject(name);
        o->transform().SetPosition(at);
        o->AddComponent<mk::BoxCollider>()->size = size;
        return o;
    }
    static ContactLog* Log(mk::SceneObject* o) {
        auto* log = o->GetComponent<ContactLog>();
        return log ? log : o->AddComponent<ContactLog>();
    }
    // Puts the object at `to`: a character controller walks there, everything else is placed.
    static void Place(mk::SceneObject* o, const vec3& to) {
        if (auto* cc = o->GetComponent<mk::CharacterController>()) cc->Move(to - o->transform().position());
        else o->transform().SetPosition(to);
    }

    mk::Engine engine;
    mk::PhysicsWorld* physics = nullptr;
};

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

// Overlaps come in the order the colliders were made, not by distance or position; colliders
// just outside are left out; the layer mask and the trigger setting apply.
TEST_F(PhysicsTest, OverlapSphereOrderAndFilters) {
    // Made far-to-near so creation order differs from distance order.
    Make("C", Shape::Box, vec3(1.8f, 0, 0), 1.0f);
    Make("B", Shape::Sphere, vec3(0, 0, -1.2f), 1.0f, true);
    Make("Outside", Shape::Sphere, vec3(0, 2.6f, 0), 1.0f);  // 2.1 to its surface
    Make("A", Shape::Capsule, vec3(0.2f, 0, 0), 1.0f, false, Body::Kinematic)->SetLayer(2);
    Make("D", Shape::Box, vec3(-1.5f, 0, 0), 1.0f, false, Body::Floating);
    auto names = [&](uint32_t mask) {
        std::vector<std::string> out;
        for (mk::Collider* c : physics->OverlapSphere(vec3(0), 2.0f, mask)) out.push_back(c->object().name());
        return out;
    };
    EXPECT_EQ(names(~0u), (std::vector<std::string>{"C", "B", "A", "D"}));
    EXPECT_EQ(names(~(1u << 2)), (std::vector<std::string>{"C", "B", "D"}));
    physics->queriesHitTriggers = false;
    EXPECT_EQ(names(~0u), (std::vector<std::string>{"C", "A", "D"}));
}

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
