// A walker's sweeps worked out directly (see physics_ground.h).
#include "platform/physics_ground.h"

#include <algorithm>
#include <cmath>

namespace mk::detail {

namespace {

// The general sweep stops once the shapes are this close, and reports no hit for a drop
// slower than the float epsilon.
constexpr btScalar kTouch = 0.001f;
static_assert(kClearance > kTouch);

// The square of the distance, seen from above, from `p` to the segment from `a` to `b`.
btScalar FlatDistanceToPath2(const btVector3& p, const btVector3& a, const btVector3& b) {
    const btScalar px = p.x() - a.x(), pz = p.z() - a.z();
    const btScalar dx = b.x() - a.x(), dz = b.z() - a.z();
    const btScalar len2 = dx * dx + dz * dz;
    btScalar t = len2 > 0 ? (px * dx + pz * dz) / len2 : 0;
    t = std::clamp(t, btScalar(0), btScalar(1));
    const btScalar ex = px - t * dx, ez = pz - t * dz;
    return ex * ex + ez * ez;
}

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

// Every point of the upright capsule lies within its radius of its axis, so seen from above it
// never leaves the band of that radius around the path of its centre; a sphere, or a capsule
// standing upright, never leaves the disc of its radius around its centre. Seen from above no
// distance gets longer, so the shapes stay at least as far apart as band and disc all along the
// sweep. The general sweep reports a hit only where it measures the shapes within kTouch, and
// it measures from a point of the shapes' difference, never nearer than they are but for
// rounding (micrometres at the board's distances); a gap of more than kClearance between band
// and disc leaves it none to find.
bool ClearOfThePath(btScalar radius, const btVector3& from, const btVector3& to, const btCollisionObject& other) {
    const btCollisionShape* shape = other.getCollisionShape();
    const btTransform& pose = other.getWorldTransform();
    btScalar otherRadius = 0;
    if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        otherRadius = static_cast<const btSphereShape*>(shape)->getRadius();
    } else if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
        const auto* capsule = static_cast<const btCapsuleShape*>(shape);
        const btMatrix3x3& basis = pose.getBasis();
        const bool upright = capsule->getUpAxis() == 1 && basis[0][1] == 0 && basis[2][1] == 0;
        if (!upright) return false;
        otherRadius = capsule->getRadius();
    } else {
        return false;
    }
    const btScalar reach = radius + otherRadius + kClearance;
    return FlatDistanceToPath2(pose.getOrigin(), from, to) > reach * reach;
}

}  // namespace mk::detail
