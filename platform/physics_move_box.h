#pragma once
// A walker's box in the broadphase at the end of a move, without a second full box update.
//
// A move that walks and falls places the walker twice: after the walk (so that the broadphase
// sees both legs, as it always did) and after the fall. The fall goes a few millimetres at most,
// so the box of its end nearly always lies inside the broadphase's padded leaf, which the walk's
// placing has just fitted; the broadphase's setAabb then changes no tree, walks nothing and only
// takes the new box, counts the call and puts the proxy at the front of its stage's list. That
// is what a hand-over of a proxy's own box does too (SolidsBroadphase::KeepAmongMoving), so
// with the new box given to the proxy first it comes to the very same state, without the shape's
// virtual box and the base's checks.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include "platform/physics_solids.h"

namespace mk::detail {

// The box the world's updateSingleAabb gives an upright capsule whose box at the origin (from the
// shape's getAabb with the identity pose) is [shapeLow, shapeHigh], with its centre at `centre`:
// for the identity basis the shape's own sums are the centre less and plus its half extents, and
// the world grows the box by the contact gap. (Only a kinematic or static body's box is that:
// the world widens a simulated body's box by its motion.)
inline void CapsuleWorldBox(const btVector3& shapeLow, const btVector3& shapeHigh, const btVector3& centre,
                            btVector3& low, btVector3& high) {
    const btVector3 gap(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    low = (centre + shapeLow) - gap;
    high = (centre + shapeHigh) + gap;
}

// Gives `proxy` the box [low, high] as the broadphase's setAabb would, when the proxy is in the
// dynamic tree and its leaf holds the box; false (nothing done) when the full call is needed.
inline bool HandOverHeldBox(SolidsBroadphase& broadphase, btBroadphaseProxy* absproxy, const btVector3& low,
                            const btVector3& high, btDispatcher* dispatcher) {
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    if (proxy->stage == btDbvtBroadphase::STAGECOUNT) return false;
    if (!proxy->leaf->volume.Contain(btDbvtVolume::FromMM(low, high))) return false;
    proxy->m_aabbMin = low;
    proxy->m_aabbMax = high;
    broadphase.KeepAmongMoving(proxy, dispatcher);
    return true;
}

}  // namespace mk::detail
