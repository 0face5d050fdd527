// Character controllers: an upright capsule swept through the world by Move(), sliding
// along what it hits, then checking for ground right below.
#include <algorithm>
#include <cmath>

#include "platform/physics_internal.h"

namespace mk {

namespace detail {

namespace {

constexpr int kMoveIterations = 4;

// Sweeps a controller's capsule, ignoring its own object, triggers, layers it does not
// meet, and surfaces it is moving away from.
struct Sweep : btCollisionWorld::ConvexResultCallback {
    const PhysicsSlot* self;
    const PhysicsImpl* impl;
    btVector3 direction;
    btVector3 normal{0, 0, 0};
    bool hit = false;
    Sweep(const PhysicsSlot* s, const PhysicsImpl* i, const btVector3& dir) : self(s), impl(i), direction(dir) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const PhysicsSlot* other = SlotOf(proxy);
        if (!other || other->desc.trigger) return false;
        // Its own colliders (weapons, ragdoll bones on child objects) never block it.
        if (other->owner->transform().IsChildOf(&self->owner->transform())) return false;
        return impl->LayersMeet(self->desc.layer, other->desc.layer);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.dot(direction) > -1e-5f) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        normal = n;
        hit = true;
        return r.m_hitFraction;
    }
};

}  // namespace

bool PhysicsImpl::SweepCapsule(const PhysicsSlot& s, const vec3& from, const vec3& to, float& fraction,
                               vec3& normal) const {
    const btVector3 dir = ToBt(glm::normalize(to - from));
    Sweep cb(&s, this, dir);
    const btTransform a(btQuaternion::getIdentity(), ToBt(from));
    const btTransform b(btQuaternion::getIdentity(), ToBt(to));
    world.convexSweepTest(static_cast<const btConvexShape*>(s.shape.get()), a, b, cb);
    if (!cb.hit) return false;
    fraction = cb.m_closestHitFraction;
    normal = glm::normalize(ToVec(cb.normal));
    return true;
}

void PhysicsImpl::Move(CharacterController& cc, const vec3& delta) {
    PhysicsSlot& s = *cc.slot_;
    SyncNew();
    Sync(s);
    Transform& t = cc.transform();
    const vec3 offset = s.desc.center * s.scale;
    vec3 pos = t.position() + offset;
    const float skin = std::max(cc.skinWidth, 1e-4f);
    const float walkable = std::cos(glm::radians(std::clamp(cc.slopeLimit, 0.0f, 90.0f)));
    bool grounded = false;
    vec3 remaining = delta;
    for (int iter = 0; iter < kMoveIterations; ++iter) {
        const float len = glm::length(remaining);
        if (len < 1e-6f) break;
        float fraction = 1;
        vec3 n;
        if (!SweepCapsule(s, pos, pos + remaining, fraction, n)) {
            pos += remaining;
            break;
        }
        const vec3 dir = remaining / len;
        const float travel = fraction * len;
        pos += dir * travel;
        if (n.y >= walkable) {
            grounded = true;
        } else if (n.y > 0) {
            // Too steep to walk: treat it as an upright wall, so sliding never climbs it.
            const vec3 flat(n.x, 0, n.z);
            if (glm::length(flat) > 1e-4f) n = glm::normalize(flat);
        }
        // Back off from the surface along its normal, not along the motion: a glancing
        // approach would otherwise end up touching, and the next sweep starts stuck.
        pos += n * skin;
        vec3 rest = remaining - dir * travel;
        const float into = glm::dot(rest, n);
        if (into < 0) rest -= n * into;
        remaining = rest;
    }
    if (!grounded && delta.y <= 0) {
        float fraction = 1;
        vec3 n;
        const vec3 probe(0, -(2 * skin + 0.02f), 0);
        grounded = SweepCapsule(s, pos, pos + probe, fraction, n) && n.y >= walkable;
    }
    cc.grounded_ = grounded;
    t.SetPosition(pos - offset);
    s.version = t.version();
    s.body->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(pos)));
    world.updateSingleAabb(s.body.get());
}

}  // namespace detail

void CharacterController::Move(const vec3& delta) {
    if (!world_ || !slot_) {
        grounded_ = false;
        return;
    }
    world_->impl_->Move(*this, delta);
}

}  // namespace mk
