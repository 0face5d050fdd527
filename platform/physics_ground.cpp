// The capsule's drop onto a box's top face (see physics_ground.h).
#include "platform/physics_ground.h"

#include <cmath>

namespace mk::detail {

namespace {

// The general sweep stops once the shapes are this close, and reports no hit for a drop
// slower than the float epsilon.
constexpr btScalar kTouch = 0.001f;

}  // namespace

Drop DropOntoBoxTop(const btCapsuleShape& capsule, const btVector3& from, btScalar drop, const btBoxShape& box,
                    const btTransform& boxPose, btScalar& fraction, btVector3& point) {
    // The capsule is its straight part grown by its radius; the box its inner box (the half
    // extents without the margin) grown by the margin, so its faces are flat over the inner box.
    if (capsule.getUpAxis() != 1 || capsule.getMargin() != capsule.getRadius()) return Drop::NotFlatGround;
    if (!(drop > SIMD_EPSILON)) return Drop::NotFlatGround;
    const btMatrix3x3& basis = boxPose.getBasis();
    if (!(basis == btMatrix3x3::getIdentity())) return Drop::NotFlatGround;
    const btVector3 inner = box.getHalfExtentsWithoutMargin();
    const btVector3& centre = boxPose.getOrigin();
    if (!(std::abs(from.x() - centre.x()) < inner.x() && std::abs(from.z() - centre.z()) < inner.z()))
        return Drop::NotFlatGround;
    const btScalar lowest = from.y() - capsule.getHalfHeight();
    const btScalar innerTop = centre.y() + inner.y();
    const btScalar gap = (lowest - innerTop) - (capsule.getMargin() + box.getMargin());
    if (!(gap > kTouch)) return Drop::NotFlatGround;
    fraction = gap / drop;
    if (fraction > 1) return Drop::Misses;
    point = btVector3(from.x(), innerTop + box.getMargin(), from.z());
    return Drop::Lands;
}

}  // namespace mk::detail
