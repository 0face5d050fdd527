#pragma once
// A walker's fall or ground probe onto flat ground, worked out directly: an upright capsule
// moving straight down onto the top face of a box that is not turned. The general sweep moves
// the capsule on by the distance it measures over the speed of approach until it is within a
// millimetre of the other shape; over a flat face its first such step lands on the face, so
// its hit is at (distance to the face) / (length of the drop), which this gives without the
// general sweep's searches for the closest points. It answers only where the capsule's lowest
// point is over the flat part of the face (inside the box's rounded edges) and more than that
// millimetre above it; anything else is left to the general sweep.
#include <btBulletCollisionCommon.h>

namespace mk::detail {

enum class Drop { NotFlatGround, Misses, Lands };

// `from` is the capsule's centre, `drop` how far it goes down. On Lands, `fraction` is the
// share of the drop done at the touch, `point` where it touches (on the face).
Drop DropOntoBoxTop(const btCapsuleShape& capsule, const btVector3& from, btScalar drop, const btBoxShape& box,
                    const btTransform& boxPose, btScalar& fraction, btVector3& point);

}  // namespace mk::detail
