// The step's box pass: the bodies' world boxes handed to the broadphase before the pair pass.
#include "platform/physics_internal.h"

namespace mk::detail {

// The library's pass refreshes every awake object's box. A body that is not simulated and did
// not move since the last step (NoteMoves compared it) would get the very box it has, so the
// shape is not asked again and the broadphase only does what a hand-over of the same box does
// (SolidsBroadphase::KeepAmongMoving). That part stays, since it keeps the proxy among the
// moving ones (a proxy left alone moves to the broadphase's other tree, which changes the order
// pairs are made and queries meet colliders in). The box the world gives a body it adds lacks
// the contact gap, so a new body is refreshed in full.
void StepWorld::updateAabbs() {
    // The world is always made with this broadphase (PhysicsImpl).
    auto* broadphase = static_cast<SolidsBroadphase*>(m_broadphasePairCache);
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        if (!m_forceUpdateAllAabbs && !o->isActive()) continue;
        PhysicsSlot* s = SlotOf(o);
        if (s && !s->moved && !s->boxFromAdd) {
            broadphase->KeepAmongMoving(o->getBroadphaseHandle(), m_dispatcher1);
            continue;
        }
        updateSingleAabb(o);
        if (s) s->boxFromAdd = false;
    }
}

}  // namespace mk::detail
