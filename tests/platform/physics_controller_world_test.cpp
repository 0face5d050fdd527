// The character controller meets the world as it is now: whatever joined, left, moved, changed
// layer or became a trigger since its last move, and what the step carried into its way; and
// round obstacles just clear of its path or just in it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "physics_fixture.h"
#include "platform/math.h"

namespace physics_test {
namespace {

constexpr int kFarLayer = 5;  // a layer the walker is told not to meet where a case asks

struct WorldChange {
    std::string name;
    // Builds the blocker (or not) before the walker's first move.
    std::function<mk::SceneObject*(mk::Engine&)> before;
    // Changes the world between the walker's first move and its walk at the block.
    std::function<void(mk::Engine&, mk::PhysicsWorld&, mk::SceneObject* block)> change;
    bool blocked;
};

mk::SceneObject* Block(mk::Engine& engine, const vec3& at, bool trigger = false) {
    mk::SceneObject* o = engine.CreateObject("Block");
    o->transform().SetPosition(at);
    auto* box = o->AddComponent<mk::BoxCollider>();
    box->size = vec3(1, 2, 1);
    box->isTrigger = trigger;
    return o;
}

// A sphere of diameter 1 floating at `at` with a velocity, moved by the steps only.
mk::SceneObject* Floater(mk::Engine& engine, const vec3& at, const vec3& velocity) {
    mk::SceneObject* o = engine.CreateObject("Floater");
    o->transform().SetPosition(at);
    auto* rb = o->AddComponent<mk::Rigidbody>();
    rb->useGravity = false;
    rb->velocity = velocity;
    o->AddComponent<mk::SphereCollider>()->radius = 0.5f;
    return o;
}

const vec3 kInTheWay(3, 1, 0);
const vec3 kAside(3, 1, 5);

auto InTheWay = [](mk::Engine& e) { return Block(e, kInTheWay); };
auto Aside = [](mk::Engine& e) { return Block(e, kAside); };
auto NoChange = [](mk::Engine&, mk::PhysicsWorld&, mk::SceneObject*) {};

const WorldChange kChanges[] = {
    {"StandsInTheWay", InTheWay, NoChange, true},
    {"JoinsAfterTheFirstMove", [](mk::Engine&) { return nullptr; },
     [](mk::Engine& e, mk::PhysicsWorld&, mk::SceneObject*) { Block(e, kInTheWay); }, true},
    {"MovesIntoTheWay", Aside,
     [](mk::Engine&, mk::PhysicsWorld&, mk::SceneObject* b) { b->transform().SetPosition(kInTheWay); }, true},
    {"MovesOutOfTheWay", InTheWay,
     [](mk::Engine&, mk::PhysicsWorld&, mk::SceneObject* b) { b->transform().SetPosition(kAside); }, false},
    {"IsDeactivated", InTheWay, [](mk::Engine&, mk::PhysicsWorld&, mk::SceneObject* b) { b->SetActive(false); },
     false},
    {"IsDeactivatedAndActivatedAgain", InTheWay,
     [](mk::Engine& e, mk::PhysicsWorld&, mk::SceneObject* b) {
         b->SetActive(false);
         e.Frame();
         b->SetActive(true);
     },
     true},
    {"BecomesATrigger", InTheWay,
     [](mk::Engine&, mk::PhysicsWorld&, mk::SceneObject* b) { b->GetComponent<mk::BoxCollider>()->isTrigger = true; },
     false},
    {"TriggerBecomesSolid", [](mk::Engine& e) { return Block(e, kInTheWay, true); },
     [](mk::Engine&, mk::PhysicsWorld&, mk::SceneObject* b) { b->GetComponent<mk::BoxCollider>()->isTrigger = false; },
     true},
    {"MovesToALayerTheWalkerDoesNotMeet", InTheWay,
     [](mk::Engine&, mk::PhysicsWorld& p, mk::SceneObject* b) {
         p.SetLayersCollide(0, kFarLayer, false);
         b->SetLayer(kFarLayer);
     },
     false},
    {"ComesBackToTheWalkersLayer", InTheWay,
     [](mk::Engine& e, mk::PhysicsWorld& p, mk::SceneObject* b) {
         p.SetLayersCollide(0, kFarLayer, false);
         b->SetLayer(kFarLayer);
         e.Frame();
         b->SetLayer(0);
     },
     true},
    {"LayersSeparatedAfterItWasBuilt",
     [](mk::Engine& e) {
         mk::SceneObject* b = Block(e, kInTheWay);
         b->SetLayer(kFarLayer);
         return b;
     },
     [](mk::Engine&, mk::PhysicsWorld& p, mk::SceneObject*) { p.SetLayersCollide(0, kFarLayer, false); }, false},
    {"LayersJoinedAgain",
     [](mk::Engine& e) {
         mk::SceneObject* b = Block(e, kInTheWay);
         b->SetLayer(kFarLayer);
         return b;
     },
     [](mk::Engine& e, mk::PhysicsWorld& p, mk::SceneObject*) {
         p.SetLayersCollide(0, kFarLayer, false);
         e.Frame();
         p.SetLayersCollide(0, kFarLayer, true);
     },
     true},
    // 50 steps of 0.02 s in all (48 here, one before and one after): the steps alone carry the
    // floater 1 m at 1 m/s, 2 m at 2 m/s.
    {"CarriedIntoTheWayByTheSteps", [](mk::Engine& e) { return Floater(e, vec3(3, 1, 1), vec3(0, 0, -1)); },
     [](mk::Engine& e, mk::PhysicsWorld&, mk::SceneObject*) { e.RunFrames(48); }, true},
    {"CarriedOutOfTheWayByTheSteps", [](mk::Engine& e) { return Floater(e, vec3(3, 1, 0), vec3(0, 0, 2)); },
     [](mk::Engine& e, mk::PhysicsWorld&, mk::SceneObject*) { e.RunFrames(48); }, false},
};

class ControllerMeetsTheWorld : public PhysicsTest, public ::testing::WithParamInterface<WorldChange> {};

TEST_P(ControllerMeetsTheWorld, WalkStopsAtTheBlockOnlyWhenItIsThereAndSolid) {
    const WorldChange& c = GetParam();
    mk::SceneObject* block = c.before(engine);
    mk::SceneObject* walker = Make("Walker", Shape::Controller, vec3(0, 1, 0), 1.0f);  // r 0.5, h 2
    auto* cc = walker->GetComponent<mk::CharacterController>();
    cc->Move(vec3(0.1f, 0, 0));
    engine.Frame();
    c.change(engine, *physics, block);
    engine.Frame();  // the step brings the change into the world
    cc->Move(vec3(10, 0, 0));
    const float x = walker->transform().position().x;
    if (c.blocked) {
        EXPECT_NEAR(x, 2.0f, 0.02f);  // the block's (or floater's) near face at 2.5, less the radius
        EXPECT_LE(x, 2.0f);
    } else {
        EXPECT_FLOAT_EQ(x, 10.1f);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ControllerMeetsTheWorld, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return info.param.name; });

// ---- round obstacles beside the path ---------------------------------------------------------

enum class Round { Sphere, UprightCapsule, Walker, LyingCapsule };

struct BesidePath {
    std::string name;
    Round obstacle;
    vec3 at;
    vec3 move;  // the walker's, from (0, 1, 0); radius 0.5, height 2
    bool touches;
};

// Gaps of 0.02 either way: far from what the sweep counts as a touch, near enough to show a
// shortcut that skips the exact test for an obstacle it could have met.
const BesidePath kBeside[] = {
    {"SphereJustClear", Round::Sphere, vec3(3, 1, 1.02f), vec3(10, 0, 0), false},
    {"SphereJustInTheWay", Round::Sphere, vec3(3, 1, 0.98f), vec3(10, 0, 0), true},
    {"UprightCapsuleJustClear", Round::UprightCapsule, vec3(3, 1, -1.02f), vec3(10, 0, 0), false},
    {"UprightCapsuleJustInTheWay", Round::UprightCapsule, vec3(3, 1, -0.98f), vec3(10, 0, 0), true},
    {"WalkerJustClear", Round::Walker, vec3(3, 1, 1.02f), vec3(10, 0, 0), false},
    {"WalkerJustInTheWay", Round::Walker, vec3(3, 1, 0.98f), vec3(10, 0, 0), true},
    {"SphereBesideAFallJustClear", Round::Sphere, vec3(1.02f, -1, 0), vec3(0, -3, 0), false},
    {"SphereUnderAFallJustInTheWay", Round::Sphere, vec3(0.98f, -1, 0), vec3(0, -3, 0), true},
    // Lying along z, its centre 1.4 from the path and its near end 0.4: only its end can meet it.
    {"LyingCapsuleReachesThePathWithItsEnd", Round::LyingCapsule, vec3(3, 1, 1.4f), vec3(10, 0, 0), true},
};

class ControllerBesideARoundObstacle : public PhysicsTest, public ::testing::WithParamInterface<BesidePath> {};

TEST_P(ControllerBesideARoundObstacle, GoesStraightOnOnlyWhenItNeverTouchesIt) {
    const BesidePath& c = GetParam();
    mk::SceneObject* o = engine.CreateObject("Obstacle");
    o->transform().SetPosition(c.at);
    switch (c.obstacle) {
        case Round::Sphere: o->AddComponent<mk::SphereCollider>()->radius = 0.5f; break;
        case Round::UprightCapsule:
        case Round::LyingCapsule: {
            auto* capsule = o->AddComponent<mk::CapsuleCollider>();
            capsule->radius = 0.5f;
            capsule->height = 2;
            if (c.obstacle == Round::LyingCapsule) o->transform().SetRotation(mk::QuatFromEuler(vec3(90, 0, 0)));
            break;
        }
        case Round::Walker: {
            auto* other = o->AddComponent<mk::CharacterController>();
            other->radius = 0.5f;
            other->height = 2;
            break;
        }
    }
    engine.Frame();
    mk::SceneObject* walker = Make("Walker", Shape::Controller, vec3(0, 1, 0), 1.0f);
    walker->GetComponent<mk::CharacterController>()->Move(c.move);
    const vec3 end = vec3(0, 1, 0) + c.move;
    const float off = glm::length(walker->transform().position() - end);
    if (c.touches) EXPECT_GT(off, 0.01f) << "it went on as if nothing were there";
    else EXPECT_LT(off, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, ControllerBesideARoundObstacle, ::testing::ValuesIn(kBeside),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace physics_test
