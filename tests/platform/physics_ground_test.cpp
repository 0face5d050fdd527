// A walker's drop onto flat ground worked out directly lands where the collision library's own
// sweep lands, at the same share of the drop with the same upward normal, and misses where it
// misses; where the case is not a drop onto a flat face (a turned box, over the rounded rim,
// already touching) it leaves the answer to the general sweep.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <ostream>
#include <string>

#include "platform/physics_ground.h"

namespace {

using mk::detail::Drop;

struct DropCase {
    std::string name;
    btScalar radius, straight;  // the capsule: radius and length of its straight part
    btVector3 from;             // its centre
    btScalar drop;
    btVector3 half;    // the box's half extents as made
    btVector3 centre;  // and where it stands
    btVector3 scale{1, 1, 1};
    btScalar turnDegrees = 0;  // about the up axis
    Drop expected = Drop::Lands;
};

void PrintTo(const DropCase& c, std::ostream* out) { *out << c.name; }

class DropOntoGround : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropOntoGround, AgreesWithTheGeneralSweep) {
    const DropCase& c = GetParam();
    btCapsuleShape capsule(c.radius, c.straight);
    btBoxShape box(c.half);
    if (c.scale != btVector3(1, 1, 1)) {
        // As a collider rescaled in the game is: the shape scaled, the margin of a box that size.
        box.setLocalScaling(c.scale);
        const btVector3 size = c.half * c.scale;
        box.setMargin(btMin(btScalar(CONVEX_DISTANCE_MARGIN), btScalar(0.1f) * size[size.minAxis()]));
    }
    btTransform pose(btQuaternion(btVector3(0, 1, 0), c.turnDegrees * SIMD_PI / 180), c.centre);
    btCollisionObject ground;
    ground.setCollisionShape(&box);
    ground.setWorldTransform(pose);

    btScalar fraction = -1;
    btVector3 point;
    const Drop direct = mk::detail::DropOntoBoxTop(capsule, c.from, c.drop, box, pose, fraction, point);
    ASSERT_EQ(direct, c.expected);
    if (direct == Drop::NotFlatGround) return;

    const btVector3 to = c.from - btVector3(0, c.drop, 0);
    btCollisionWorld::ClosestConvexResultCallback general(c.from, to);
    btCollisionWorld::objectQuerySingle(&capsule, btTransform(btQuaternion::getIdentity(), c.from),
                                        btTransform(btQuaternion::getIdentity(), to), &ground, &box, pose, general, 0);
    ASSERT_EQ(general.hasHit(), direct == Drop::Lands);
    if (direct == Drop::Misses) return;
    // The same place along the drop, to well under a thousandth of a millimetre.
    EXPECT_NEAR(fraction * c.drop, general.m_closestHitFraction * c.drop, 2e-6f);
    EXPECT_NEAR(general.m_hitNormalWorld.y(), 1.0f, 1e-5f);
    EXPECT_NEAR(point.y(), c.centre.y() + c.half.y() * c.scale.y(), 1e-5f);
}

const btVector3 kField(25, 0.5f, 25);  // ground with its top at 0
const btVector3 kUnder(0, -0.5f, 0);

INSTANTIATE_TEST_SUITE_P(
    Cases, DropOntoGround,
    ::testing::Values(
        // A walker standing its skin above the ground, falling a frame's worth and more.
        DropCase{"FallLandsAfterAQuarter", 0.4f, 1.2f, {1, 1.01f, 2}, 0.04f, kField, kUnder},
        DropCase{"FallLandsNearItsEnd", 0.4f, 1.2f, {-3, 1.03f, 7}, 0.0301f, kField, kUnder},
        DropCase{"ProbeLandsFromHigher", 0.5f, 1.0f, {0.3f, 1.2f, -4}, 0.5f, kField, kUnder},
        DropCase{"LongFallFarFromTheCentre", 0.3f, 0.8f, {20, 5.7f, -19}, 6.0f, kField, kUnder},
        DropCase{"FallThatStopsShort", 0.4f, 1.2f, {1, 1.05f, 2}, 0.04f, kField, kUnder, {1, 1, 1}, 0,
                 Drop::Misses},
        // A tile (a thin box: its margin, hence its rim, is a tenth of its half height), a raised
        // box, a box off the origin and a rescaled one.
        DropCase{"OntoATile", 0.35f, 1.1f, {4.2f, 1.3f, 5.9f}, 0.25f, {0.5f, 0.1f, 0.5f}, {4, 0.1f, 6}},
        DropCase{"OntoARaisedBlock", 0.5f, 1.0f, {10.1f, 3.6f, -9.8f}, 1.0f, {1, 1, 1}, {10, 1, -10}},
        DropCase{"OntoARescaledBox", 0.4f, 1.2f, {0.2f, 2.2f, 0.1f}, 0.5f, {0.5f, 0.5f, 0.5f}, {0, 0, 0},
                 {3, 1.5f, 2}},
        DropCase{"OverTheFlatPartNearItsEdge", 0.4f, 1.2f, {0.45f, 1.4f, 0}, 0.35f, {0.5f, 0.1f, 0.5f}, {0, 0, 0}},
        // Left to the general sweep.
        DropCase{"OverTheRoundedRim", 0.4f, 1.2f, {0.495f, 1.4f, 0}, 0.3f, {0.5f, 0.1f, 0.5f}, {0, 0, 0},
                 {1, 1, 1}, 0, Drop::NotFlatGround},
        DropCase{"PastTheEdge", 0.4f, 1.2f, {0.8f, 1.4f, 0}, 0.3f, {0.5f, 0.1f, 0.5f}, {0, 0, 0}, {1, 1, 1}, 0,
                 Drop::NotFlatGround},
        DropCase{"OntoATurnedBox", 0.4f, 1.2f, {0, 1.2f, 0}, 0.5f, {2, 0.5f, 2}, kUnder, {1, 1, 1}, 10,
                 Drop::NotFlatGround},
        DropCase{"AlreadyWithinAMillimetre", 0.4f, 1.2f, {0, 1.0005f, 0}, 0.05f, kField, kUnder, {1, 1, 1}, 0,
                 Drop::NotFlatGround}),
    [](const auto& info) { return info.param.name; });

}  // namespace
