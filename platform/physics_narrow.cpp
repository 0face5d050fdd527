// Round shapes' cores, the gap between them, and the pair pass's record of far pairs (see
// physics_narrow.h).
#include "platform/physics_narrow.h"

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/geometric.hpp>

namespace mk::detail {

namespace {

using glm::dvec3;

// Added to an odometer where no bound on the move is known: more than any gap a pair can have.
constexpr double kUnbounded = 1e9;
// The slack kept for the library's own rounding, which works in single precision: a millimetre,
// and a part in 2^16 of the largest coordinate (some hundred ulps of it).
constexpr double kSlack = 1e-3;
constexpr double kRelativeSlack = 1.0 / 65536;
// A gap smaller than this is not worth noting: the pair would be tested again at once.
constexpr double kWorthNoting = 1e-3;

dvec3 ToD(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// The distance between the segments [p0, p1] and [q0, q1] (either may be a point), by the
// closest pair of their points: the parameters on both lines that meet the common
// perpendicular, clamped to the segments, each again after the other was clamped.
double SegmentDistance(const dvec3& p0, const dvec3& p1, const dvec3& q0, const dvec3& q1) {
    const dvec3 u = p1 - p0, v = q1 - q0, w = p0 - q0;
    const double uu = glm::dot(u, u), vv = glm::dot(v, v), uv = glm::dot(u, v);
    const double uw = glm::dot(u, w), vw = glm::dot(v, w);
    constexpr double tiny = 1e-18;
    double s = 0, t = 0;
    if (uu <= tiny && vv <= tiny) return glm::length(w);
    if (uu <= tiny) {
        t = std::clamp(vw / vv, 0.0, 1.0);
    } else if (vv <= tiny) {
        s = std::clamp(-uw / uu, 0.0, 1.0);
    } else {
        const double d = uu * vv - uv * uv;
        s = d > tiny * uu * vv ? std::clamp((uv * vw - vv * uw) / d, 0.0, 1.0) : 0.0;
        t = (uv * s + vw) / vv;
        if (t < 0) {
            t = 0;
            s = std::clamp(-uw / uu, 0.0, 1.0);
        } else if (t > 1) {
            t = 1;
            s = std::clamp((uv - uw) / uu, 0.0, 1.0);
        }
    }
    return glm::length(p0 + u * s - (q0 + v * t));
}

double LargestCoordinate(const RoundCore& c) {
    double m = 0;
    for (const dvec3& e : c.ends) m = std::max({m, std::abs(e.x), std::abs(e.y), std::abs(e.z)});
    return m;
}

double BudgetOf(const btBroadphasePair& pair) {
    double budget;
    std::memcpy(&budget, &pair.m_internalInfo1, sizeof budget);
    return budget;
}

void SetBudget(btBroadphasePair& pair, double budget) {
    static_assert(sizeof(pair.m_internalInfo1) == sizeof(double));
    std::memcpy(&pair.m_internalInfo1, &budget, sizeof budget);
}

}  // namespace

bool RoundCoreOf(const btCollisionShape& shape, const btTransform& pose, RoundCore& out) {
    const dvec3 origin = ToD(pose.getOrigin());
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            out.ends[0] = out.ends[1] = origin;
            out.radius = static_cast<const btSphereShape&>(shape).getRadius();
            return true;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            const dvec3 half = ToD(pose.getBasis().getColumn(capsule.getUpAxis())) * double(capsule.getHalfHeight());
            out.ends[0] = origin - half;
            out.ends[1] = origin + half;
            out.radius = capsule.getRadius();
            return true;
        }
        default: return false;
    }
}

double RoundGap(const RoundCore& a, const RoundCore& b) {
    return SegmentDistance(a.ends[0], a.ends[1], b.ends[0], b.ends[1]) - a.radius - b.radius;
}

void Travel::Note(const btCollisionObject& body, bool reshaped) {
    RoundCore now;
    const bool isRound = RoundCoreOf(*body.getCollisionShape(), body.getWorldTransform(), now);
    if (!isRound && !round) return;  // pairs with it are never noted apart
    if (isRound && round && !reshaped && now.radius == core.radius)
        odometer += std::max(glm::length(now.ends[0] - core.ends[0]), glm::length(now.ends[1] - core.ends[1]));
    else
        odometer += kUnbounded;
    core = now;
    round = isRound;
}

bool KnownApart(const btBroadphasePair& pair, const Travel& a, const Travel& b) {
    return a.round && b.round && a.odometer + b.odometer < BudgetOf(pair);
}

void NoteApart(btBroadphasePair& pair, const Travel& a, const Travel& b) {
    double budget = 0;
    if (a.round && b.round && pair.m_algorithm) {
        thread_local btManifoldArray manifolds;
        manifolds.resize(0);
        pair.m_algorithm->getAllContactManifolds(manifolds);
        if (manifolds.size() == 1 && manifolds[0]->getNumContacts() == 0) {
            // While the pair is skipped neither shape goes further than the gap, so no coordinate
            // grows beyond the largest now plus the gap.
            const double gap = RoundGap(a.core, b.core);
            const double reach = std::max(LargestCoordinate(a.core), LargestCoordinate(b.core)) + std::max(gap, 0.0);
            const double spare = gap - manifolds[0]->getContactBreakingThreshold() - (kSlack + kRelativeSlack * reach);
            if (spare > kWorthNoting) budget = a.odometer + b.odometer + spare;
        }
    }
    SetBudget(pair, budget);
}

}  // namespace mk::detail
