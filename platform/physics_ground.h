#pragma once
// What a walker's sweep meets, worked out directly where the general sweep's answer is known
// without its searches for the closest points.
//
// Its fall or ground probe onto flat ground: an upright capsule moving straight down onto the
// top face of a box that is not turned. The general sweep moves the capsule on by the distance
// it measures over the speed of approach until it is within a millimetre of the other shape;
// over a flat face its first such step lands on the face, so its hit is at (distance to the
// face) / (length of the drop), which this gives without the general sweep's searches for the
// closest points. It answers only where the capsule's lowest point is over the flat part of the
// face (inside the box's rounded edges) and more than that millimetre above it; anything else is
// left to the general sweep.
//
// A sphere or an upright capsule beside its path: the general sweep counts a touch only once it
// measures the two within that millimetre, so one that stays farther than that all along the
// sweep cannot be hit (ClearOfThePath).
#include <btBulletCollisionCommon.h>

namespace mk::detail {

enum class Drop { NotFlatGround, Misses, Lands };

// `from` is the capsule's centre, `drop` how far it goes down. On Lands, `fraction` is the
// share of the drop done at the touch, `point` where it touches (on the face).
Drop DropOntoBoxTop(const btCapsuleShape& capsule, const btVector3& from, btScalar drop, const btBoxShape& box,
                    const btTransform& boxPose, btScalar& fraction, btVector3& point);

// True when a sweep of an upright capsule of `radius` whose centre goes from `from` to `to`
// cannot touch `other`, a sphere or an upright capsule (any other shape: false), because seen
// from above the two stay more than kClearance apart all along it.
bool ClearOfThePath(btScalar radius, const btVector3& from, const btVector3& to, const btCollisionObject& other);

// The gap, seen from above, that ClearOfThePath wants between the capsule's path and the other
// shape: twice the general sweep's touch distance.
constexpr btScalar kClearance = 0.002f;

}  // namespace mk::detail
