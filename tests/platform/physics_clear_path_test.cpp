// A sphere or an upright capsule that stays clear of a walker's path, seen from above, is one
// the collision library's own sweep cannot hit: wherever ClearOfThePath says so, the general
// sweep finds nothing, beside a fall, along a walk, where a walk stops short, a few millimetres
// away; what it does not answer (nearer, a tilted capsule, a box) is left to the general sweep.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <ostream>
#include <random>
#include <string>

#include "platform/physics_ground.h"

namespace {

using mk::detail::ClearOfThePath;

enum class Other { Capsule, Sphere, TiltedCapsule, Box };

struct Walker {
    btScalar radius, straight;  // radius and length of the straight part
    btVector3 from, to;         // its centre at the start and the end of the sweep
};

struct Obstacle {
    Other kind;
    btScalar radius, straight;  // a box: its half extent on every axis is `radius`
    btVector3 centre;
    btScalar turnDegrees = 0;   // about the up axis
};

std::unique_ptr<btCollisionShape> ShapeOf(const Obstacle& o) {
    switch (o.kind) {
        case Other::Sphere: return std::make_unique<btSphereShape>(o.radius);
        case Other::Box: return std::make_unique<btBoxShape>(btVector3(o.radius, o.radius, o.radius));
        default: return std::make_unique<btCapsuleShape>(o.radius, o.straight);
    }
}

btTransform PoseOf(const Obstacle& o) {
    btQuaternion turn(btVector3(0, 1, 0), o.turnDegrees * SIMD_PI / 180);
    if (o.kind == Other::TiltedCapsule) turn = btQuaternion(btVector3(1, 0, 0), 0.2f) * turn;
    return btTransform(turn, o.centre);
}

// Whether the library's sweep of the walker's capsule from `from` to `to` reports any hit on
// the obstacle (every hit counts here, also those the game's filter would drop for moving away).
bool GeneralSweepHits(const Walker& w, const btCollisionObject& other) {
    btCapsuleShape capsule(w.radius, w.straight);
    btCollisionWorld::ClosestConvexResultCallback general(w.from, w.to);
    btCollisionWorld::objectQuerySingle(&capsule, btTransform(btQuaternion::getIdentity(), w.from),
                                        btTransform(btQuaternion::getIdentity(), w.to),
                                        const_cast<btCollisionObject*>(&other),
                                        other.getCollisionShape(), other.getWorldTransform(), general, 0);
    return general.hasHit();
}

struct ClearCase {
    std::string name;
    Walker walker;
    Obstacle other;
    bool clear;      // what ClearOfThePath answers
    bool hits = false;  // what the general sweep finds, where ClearOfThePath leaves it the answer
};

void PrintTo(const ClearCase& c, std::ostream* out) { *out << c.name; }

class ClearPath : public ::testing::TestWithParam<ClearCase> {};

TEST_P(ClearPath, AgreesWithTheGeneralSweep) {
    const ClearCase& c = GetParam();
    std::unique_ptr<btCollisionShape> shape = ShapeOf(c.other);
    btCollisionObject other;
    other.setCollisionShape(shape.get());
    other.setWorldTransform(PoseOf(c.other));
    ASSERT_EQ(ClearOfThePath(c.walker.radius, c.walker.from, c.walker.to, other), c.clear);
    EXPECT_EQ(GeneralSweepHits(c.walker, other), c.clear ? false : c.hits);
}

// A walker of radius 0.4 (the enemies'), a neighbour of radius 0.4 standing at x = 0.8 + gap.
Walker Fall(btScalar drop) { return {0.4f, 1.0f, {0, 0.91f, 0}, {0, 0.91f - drop, 0}}; }
Walker Walk(const btVector3& step) { return {0.4f, 1.0f, {0, 0.91f, 0}, btVector3(0, 0.91f, 0) + step}; }
Obstacle Neighbour(btScalar gap, btScalar y = 0.91f) { return {Other::Capsule, 0.4f, 1.0f, {0.8f + gap, y, 0}}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, ClearPath,
    ::testing::Values(
        // Skipped: the general sweep finds nothing.
        ClearCase{"FallThreeMillimetresBesideANeighbour", Fall(0.003f), Neighbour(0.003f), true},
        ClearCase{"ProbeBesideANeighbourHalfABodyHigher", Fall(0.04f), Neighbour(0.0025f, 1.6f), true},
        ClearCase{"WalkAlongANeighbourNineMillimetresAway", Walk({0, -0.002f, 0.05f}), Neighbour(0.009f), true},
        ClearCase{"WalkThatStopsThreeMillimetresShort", Walk({0.05f, -0.001f, 0}), Neighbour(0.053f), true},
        ClearCase{"WalkAwayFromATouchingNeighbour", Walk({-0.05f, 0, 0.02f}), Neighbour(0.0021f), true},
        ClearCase{"WalkPastASphere", Walk({0.02f, 0, 0.08f}), {Other::Sphere, 0.25f, 0, {0.674f, 1.2f, 0.04f}}, true},
        ClearCase{"FallBesideATurnedNeighbourFarOut", {0.4f, 1.0f, {31.5f, 0.91f, -27.2f}, {31.5f, 0.9f, -27.2f}},
                  {Other::Capsule, 0.5f, 0.8f, {31.5f, 0.91f, -26.295f}, 37}, true},
        // Left to the general sweep: nearer than the clearance, or a shape it does not answer for.
        ClearCase{"FallOneAndAHalfMillimetresBeside", Fall(0.003f), Neighbour(0.0015f), false, false},
        ClearCase{"WalkIntoANeighbour", Walk({0.05f, -0.001f, 0}), Neighbour(0.03f), false, true},
        ClearCase{"WalkOntoASphere", Walk({0.05f, 0, 0}), {Other::Sphere, 0.25f, 0, {0.68f, 0.91f, 0}}, false, true},
        ClearCase{"TiltedCapsule", Fall(0.003f), {Other::TiltedCapsule, 0.4f, 1.0f, {2, 0.91f, 0}}, false, false},
        ClearCase{"Box", Walk({0.05f, 0, 0}), {Other::Box, 0.5f, 0, {0.92f, 0.91f, 0}}, false, true}),
    [](const auto& info) { return info.param.name; });

// Many sweeps at random beside, toward and past capsules and spheres a few millimetres either
// side of the clearance, over the board's whole range of places: none that ClearOfThePath
// answers for is hit, and the cases it leaves include hits, so the sample reaches the edge.
TEST(ClearPathAtRandom, NoneItAnswersForIsHit) {
    std::mt19937 random(14);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    int clear = 0, leftAndHit = 0;
    for (int i = 0; i < 40000; ++i) {
        Walker w{uniform(0.2f, 0.6f), uniform(0.2f, 1.4f), {uniform(-40, 40), uniform(0.5f, 2), uniform(-40, 40)}, {}};
        const bool fall = i % 3 == 0;
        const btVector3 step = fall ? btVector3(0, -uniform(0.001f, 0.3f), 0)
                                    : btVector3(uniform(-0.3f, 0.3f), uniform(-0.01f, 0.005f), uniform(-0.3f, 0.3f));
        w.to = w.from + step;
        // The other stands at a random gap from a random point of the path, seen from above.
        const bool sphere = i % 4 == 1;
        Obstacle o{sphere ? Other::Sphere : Other::Capsule, uniform(0.1f, 0.6f), uniform(0.2f, 1.4f), {},
                   uniform(0, 360)};
        const btVector3 along = w.from.lerp(w.to, uniform(0, 1));
        const float angle = uniform(0, 2 * SIMD_PI);
        const float apart = w.radius + o.radius + uniform(-0.004f, 0.006f);
        o.centre = btVector3(along.x() + apart * std::cos(angle), w.from.y() + uniform(-1.5f, 1.5f),
                             along.z() + apart * std::sin(angle));

        std::unique_ptr<btCollisionShape> shape = ShapeOf(o);
        btCollisionObject other;
        other.setCollisionShape(shape.get());
        other.setWorldTransform(PoseOf(o));
        const bool hits = GeneralSweepHits(w, other);
        if (ClearOfThePath(w.radius, w.from, w.to, other)) {
            ++clear;
            ASSERT_FALSE(hits) << "case " << i;
        } else if (hits) {
            ++leftAndHit;
        }
    }
    EXPECT_GT(clear, 5000);
    EXPECT_GT(leftAndHit, 1000);
}

}  // namespace
