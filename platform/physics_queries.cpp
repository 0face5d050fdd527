// Queries: rays (the nearest hit, or every hit nearest first) and overlap spheres, filtered
// by a layer mask and by whether triggers count.
#include <algorithm>

#include "platform/physics_internal.h"

namespace mk {

namespace {

using detail::PhysicsSlot;
using detail::SlotOf;
using detail::ToBt;
using detail::ToVec;

// Caps the segment handed to the broadphase: an infinite reach comes down to this length too, so
// the ray's end point stays finite.
constexpr float kMaxRayLength = 10000.0f;

struct QueryFilter {
    uint32_t mask;
    bool triggers;
    // A proxy without a slot is refused. The `& 31` keeps the shift within the mask's 32 bits, so
    // layer 33 would be tested as layer 1. With mask 5 (binary 101), layer 2 gives 5 >> 2 = 1 and
    // passes, while layer 1 gives 2, whose low bit is clear, and is refused.
    bool Accepts(const PhysicsSlot* s) const {
        return s && ((mask >> (s->desc.layer & 31)) & 1u) && (triggers || !s->desc.trigger);
    }
};

// The filter takes the place of the base's group and mask test and runs before the shape is
// tested, so a refused trigger can't hide a collider behind it by being the nearest hit.
struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
    QueryFilter filter;
    ClosestRay(const btVector3& from, const btVector3& to, QueryFilter f)
        : ClosestRayResultCallback(from, to), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accepts(SlotOf(proxy)); }
};

struct AllRays : btCollisionWorld::AllHitsRayResultCallback {
    QueryFilter filter;
    AllRays(const btVector3& from, const btVector3& to, QueryFilter f)
        : AllHitsRayResultCallback(from, to), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accepts(SlotOf(proxy)); }
};

// Collects into the caller's list by reference, once per contact point, so a collider touching at
// several points is in it several times until OverlapSphere removes the repeats.
struct Overlaps : btCollisionWorld::ContactResultCallback {
    QueryFilter filter;
    const btCollisionObject* probe;
    std::vector<Collider*>& found;
    PhysicsWorld::ColliderTest keep;
    Overlaps(QueryFilter f, const btCollisionObject* p, std::vector<Collider*>& out, PhysicsWorld::ColliderTest k)
        : filter(f), probe(p), found(out), keep(k) {}
    // Asked before the shapes are tested against the probe.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const PhysicsSlot* s = SlotOf(proxy);
        // The caller's test runs last, only on slots the layer and trigger filter let through; a
        // null `keep` accepts them all.
        return filter.Accepts(s) && (!keep || (s->collider && keep(*s->collider)));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // The library also reports points where a small gap remains between the shapes; only
        // touching (0) or penetrating (below 0) ones count as overlap.
        if (cp.getDistance() > 0) return 0;
        // The probe may come as either of the two objects, so the other one is picked by comparing
        // addresses.
        const btCollisionObject* o = w0->getCollisionObject() == probe ? w1->getCollisionObject()
                                                                        : w0->getCollisionObject();
        if (PhysicsSlot* s = SlotOf(o)) found.push_back(s->collider);
        return 0;
    }
};

// The segment a ray query tests: from the origin along the direction, as far as asked but no
// farther than the longest ray. False for a direction of no length or a reach of none.
bool RaySpan(const vec3& origin, const vec3& direction, float maxDistance, btVector3& from, btVector3& to,
             float& reach) {
    const float len = glm::length(direction);
    // Written as a negated comparison so that a NaN distance is turned away as well as zero and
    // negative ones.
    if (len < 1e-8f || !(maxDistance > 0)) return false;
    reach = std::min(maxDistance, kMaxRayLength);
    from = ToBt(origin);
    // The direction need not be of unit length: (0, 0, 2) with a reach of 5 is divided by its
    // length 2, and the segment ends 5 along z from the origin.
    to = ToBt(origin + direction / len * reach);
    return true;
}

}  // namespace

// `out` is written only on a hit; on false it keeps what the caller had in it.
bool PhysicsWorld::Raycast(const vec3& origin, const vec3& direction, RaycastHit& out, float maxDistance,
                           uint32_t layerMask) {
    if (autoSyncTransforms) impl_->SyncForQuery();
    btVector3 from, to;
    float reach = 0;
    if (!RaySpan(origin, direction, maxDistance, from, to, reach)) return false;
    ClosestRay cb(from, to, {layerMask, queriesHitTriggers});
    impl_->world.rayTest(from, to, cb);
    const PhysicsSlot* s = SlotOf(cb.m_collisionObject);
    if (!cb.hasHit() || !s) return false;
    out.collider = s->collider;
    out.object = s->owner;
    out.point = ToVec(cb.m_hitPointWorld);
    out.normal = glm::normalize(ToVec(cb.m_hitNormalWorld));
    // The fraction runs from 0 to 1 along the clamped segment, so it is scaled by `reach`, not by
    // `maxDistance`: 0.25 of a reach of 8 is a distance of 2.
    out.distance = cb.m_closestHitFraction * reach;
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const vec3& origin, const vec3& direction, float maxDistance,
                                                 uint32_t layerMask) {
    if (autoSyncTransforms) impl_->SyncForQuery();
    std::vector<RaycastHit> hits;
    btVector3 from, to;
    float reach = 0;
    if (!RaySpan(origin, direction, maxDistance, from, to, reach)) return hits;
    AllRays cb(from, to, {layerMask, queriesHitTriggers});
    impl_->world.rayTest(from, to, cb);
    for (int i = 0; i < cb.m_collisionObjects.size(); ++i) {
        const PhysicsSlot* s = SlotOf(cb.m_collisionObjects[i]);
        if (!s) continue;
        hits.push_back({s->collider, s->owner, ToVec(cb.m_hitPointWorld[i]),
                        glm::normalize(ToVec(cb.m_hitNormalWorld[i])), cb.m_hitFractions[i] * reach});
    }
    // Hits arrive in the order the broadphase walk meets them. Equal distances are settled by
    // instance id, so the result doesn't depend on that order.
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.collider->InstanceId() < b.collider->InstanceId();
    });
    return hits;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const vec3& center, float radius, uint32_t layerMask) {
    std::vector<Collider*> found;
    OverlapSphere(center, radius, found, layerMask);
    return found;
}

void PhysicsWorld::OverlapSphere(const vec3& center, float radius, std::vector<Collider*>& found, uint32_t layerMask) {
    OverlapSphere(center, radius, found, nullptr, layerMask);
}

void PhysicsWorld::OverlapSphere(const vec3& center, float radius, std::vector<Collider*>& found, ColliderTest keep,
                                 uint32_t layerMask) {
    // The list is emptied, not added to, so a caller can pass the same vector again and reuse its
    // storage.
    found.clear();
    if (autoSyncTransforms) impl_->SyncForQuery();
    // A zero or negative radius is raised to the smallest size. The sphere is declared before the
    // probe, which keeps only a pointer to it.
    btSphereShape sphere(std::max(radius, detail::kMinSize));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    Overlaps cb({layerMask, queriesHitTriggers}, &probe, found, keep);
    impl_->world.contactTest(&probe, cb);
    // Sorting by id brings the repeats of a collider together, which std::unique needs as it drops
    // only neighbours: ids 7, 3, 7 become 3, 7, 7 and then 3, 7. It also gives callers a steady
    // order.
    std::sort(found.begin(), found.end(),
              [](const Collider* a, const Collider* b) { return a->InstanceId() < b->InstanceId(); });
    found.erase(std::unique(found.begin(), found.end()), found.end());
}

}  // namespace mk
