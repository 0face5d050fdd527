// Body sync: brings colliders, rigid bodies and their transforms into the collision world
// (building, rebuilding or resizing their bodies and shapes as their fields change), and
// writes simulated bodies back to their objects after a step.
#include <algorithm>
#include <cmath>

#include "platform/physics_internal.h"
#include "platform/by_name_call.h"

namespace mk::detail {

namespace {

Desc Describe(const PhysicsSlot& s) {
    const Collider& c = *s.collider;
    Desc d;
    d.layer = s.owner->layer();
    d.center = c.center;
    d.shape = c.shape();
    if (s.controller) {
        const auto& cc = static_cast<const CharacterController&>(c);
        d.kind = BodyKind::Controller;
        d.dims = {cc.radius, cc.height, 0};
        return d;
    }
    d.trigger = c.isTrigger;
    switch (d.shape) {
        case ColliderShape::Box: d.dims = static_cast<const BoxCollider&>(c).size; break;
        case ColliderShape::Sphere: d.dims = {static_cast<const SphereCollider&>(c).radius, 0, 0}; break;
        case ColliderShape::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            d.dims = {cap.radius, cap.height, 0};
            break;
        }
    }
    if (const Rigidbody* rb = s.rigidbody.get()) {
        if (!rb->isKinematic && s.primary) {
            d.kind = BodyKind::Dynamic;
            d.mass = rb->mass;
            d.gravity = rb->useGravity;
        } else {
            d.kind = BodyKind::Kinematic;
        }
    }
    return d;
}

// The shape's size at a scale: box half extents, sphere radius on every axis, capsule
// (radius, half the length of its straight part, radius).
vec3 ShapeExtent(const Desc& d, const vec3& scale) {
    switch (d.shape) {
        case ColliderShape::Box: return glm::max(glm::abs(d.dims * scale) * 0.5f, vec3(kMinSize));
        case ColliderShape::Sphere: {
            const float r = std::abs(d.dims.x) * std::max({scale.x, scale.y, scale.z});
            return vec3(std::max(r, kMinSize));
        }
        case ColliderShape::Capsule: {
            const float r = std::max(std::abs(d.dims.x) * std::max(scale.x, scale.z), kMinSize);
            const float h = std::abs(d.dims.y) * scale.y;
            return {r, std::max(h - 2 * r, 0.0f) * 0.5f, r};
        }
    }
    return vec3(kMinSize);
}

std::unique_ptr<btCollisionShape> MakeShape(const Desc& d, const vec3& extent) {
    switch (d.shape) {
        case ColliderShape::Box: return std::make_unique<btBoxShape>(ToBt(extent));
        case ColliderShape::Sphere: return std::make_unique<btSphereShape>(extent.x);
        case ColliderShape::Capsule: return std::make_unique<btCapsuleShape>(extent.x, 2 * extent.y);
    }
    return nullptr;
}

// Where the shape sits for the object's current pose.
btTransform ShapePose(const PhysicsSlot& s) {
    const Transform& t = s.collider->transform();
    const vec3 offset = s.desc.center * s.scale;
    if (s.controller) return btTransform(btQuaternion::getIdentity(), ToBt(t.position() + offset));
    const quat r = t.rotation();
    return btTransform(ToBt(r), ToBt(t.position() + r * offset));
}

}  // namespace

void PhysicsImpl::Rebind(PhysicsSlot& s) {
    Rigidbody* rb = nullptr;
    const Collider* first = nullptr;
    for (const auto& comp : s.owner->components()) {
        Component* c = comp.get();
        if (!rb)
            if (auto* r = dynamic_cast<Rigidbody*>(c); r && r->isActiveAndEnabled()) rb = r;
        if (!first)
            if (auto* col = dynamic_cast<Collider*>(c); col && col->slot_ && !col->slot_->controller)
                first = col;
    }
    s.rigidbody.Reset(rb);
    s.primary = first == s.collider;
    s.bindDirty = false;
}

// Resizes the built shape for the slot's new scale without making a new body, so its
// pairs, contacts and sleep state carry on. False when only a new shape will do: a
// capsule whose straight part appears or vanishes (a zero factor cannot be undone).
bool PhysicsImpl::Rescale(PhysicsSlot& s) {
    const vec3 want = ShapeExtent(s.desc, s.scale);
    vec3 factor = want / s.builtExtent;
    if (s.desc.shape == ColliderShape::Capsule) {
        const bool had = s.builtExtent.y > 0, has = want.y > 0;
        if (had != has) return false;
        if (!had) factor.y = 1;
    }
    btRigidBody& b = *s.body;
    btCollisionShape& shape = *s.shape;
    shape.setLocalScaling(ToBt(factor));
    if (s.desc.shape == ColliderShape::Box) {
        // What a box made at this size would get: the default margin, less for thin boxes.
        const float thinnest = std::min({want.x, want.y, want.z});
        shape.setMargin(std::min(btScalar(CONVEX_DISTANCE_MARGIN), btScalar(0.1f * thinnest)));
    }
    if (s.desc.kind == BodyKind::Dynamic) {
        const float mass = std::max(s.desc.mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        shape.calculateLocalInertia(mass, inertia);
        b.setMassProps(mass, inertia);
        b.updateInertiaTensor();
    }
    return true;
}

void PhysicsImpl::Build(PhysicsSlot& s) {
    if (s.body) world.removeRigidBody(s.body.get());
    s.body.reset();
    s.builtExtent = ShapeExtent(s.desc, s.scale);
    s.shape = MakeShape(s.desc, s.builtExtent);
    const bool dynamic = s.desc.kind == BodyKind::Dynamic;
    const float mass = dynamic ? std::max(s.desc.mass, 1e-4f) : 0.0f;
    btVector3 inertia(0, 0, 0);
    if (dynamic) s.shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, s.shape.get(), inertia);
    info.m_startWorldTransform = ShapePose(s);
    s.body = std::make_unique<btRigidBody>(info);
    s.seen = false;  // a new body: the next step counts it as moved
    btRigidBody& b = *s.body;
    b.setUserPointer(&s);
    int flags = b.getCollisionFlags();
    if (s.desc.kind == BodyKind::Kinematic || s.desc.kind == BodyKind::Controller) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        b.setActivationState(DISABLE_DEACTIVATION);
    }
    if (s.desc.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    b.setCollisionFlags(flags);
    if (dynamic && !s.desc.gravity) b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    AddToWorld(b);
    // The world puts static objects to sleep, and two sleeping objects are not tested: a
    // trigger (re-)enabled around a body at rest must still see it enter.
    if (s.desc.trigger && s.desc.kind == BodyKind::Static) b.setActivationState(DISABLE_DEACTIVATION);
    if (dynamic) {
        if (!s.desc.gravity) b.setGravity(btVector3(0, 0, 0));
        if (const Rigidbody* rb = s.rigidbody.get()) {
            b.setLinearVelocity(ToBt(rb->velocity));
            s.lastVelocity = rb->velocity;
        }
    }
    s.wasActive = b.isActive();
    s.built = true;
}

void PhysicsImpl::PushPose(PhysicsSlot& s) {
    btRigidBody& b = *s.body;
    const btTransform pose = ShapePose(s);
    b.setWorldTransform(pose);
    // Kinematic bodies keep their previous pose there: the step derives their velocity.
    if (s.desc.kind == BodyKind::Dynamic || s.desc.kind == BodyKind::Static) b.setInterpolationWorldTransform(pose);
    if (s.desc.kind == BodyKind::Dynamic) b.activate(true);
    world.updateSingleAabb(&b);
}

// Every pair is decided by our Filter, and every query by its own needsCollision. The
// proxy's group is the bit of the collider's layer and its mask the layers that layer meets,
// which the Filter tests before anything else; a change of either (a new layer, a new layer
// matrix) adds the body again (Build, ApplyFilterChanges), so they are never out of date.
void PhysicsImpl::AddToWorld(btRigidBody& b) {
    PhysicsSlot* s = SlotOf(&b);
    const int layer = s ? s->desc.layer & 31 : 0;
    world.addRigidBody(&b, static_cast<int>(1u << layer), static_cast<int>(layerMatrix[layer]));
    if (s) s->boxFromAdd = true;
}

// Brings a built collider's moved transform into the world; a new scale resizes its shape.
void PhysicsImpl::SyncPose(PhysicsSlot& s) {
    const Transform& t = s.collider->transform();
    const uint64_t v = t.version();
    if (v == s.version) return;
    s.version = v;
    const vec3 scale = glm::abs(t.lossyScale());
    if (scale != s.scale) {
        s.scale = scale;
        if (!Rescale(s)) {
            Build(s);
            return;
        }
    }
    PushPose(s);
}

// Brings one collider's changes into the world: new fields, a moved transform (unless
// no transform at all has been written since the last pose pass), and for simulated
// bodies the velocity, impulses and forces set from code.
void PhysicsImpl::Sync(PhysicsSlot& s, bool posesMayHaveMoved) {
    if (s.bindDirty) Rebind(s);
    const Desc d = Describe(s);
    if (!s.built || !(d == s.desc)) {
        const Transform& t = s.collider->transform();
        s.desc = d;
        s.version = t.version();
        s.scale = glm::abs(t.lossyScale());
        Build(s);
    } else if (posesMayHaveMoved) {
        SyncPose(s);
    }
    if (s.desc.kind != BodyKind::Dynamic) return;
    Rigidbody* rb = s.rigidbody.get();
    btRigidBody& b = *s.body;
    if (rb->velocity != s.lastVelocity) {
        b.activate(true);
        b.setLinearVelocity(ToBt(rb->velocity));
        s.lastVelocity = rb->velocity;
    }
    if (rb->pendingImpulse_ != vec3(0.0f)) {
        b.activate(true);
        b.applyCentralImpulse(ToBt(rb->pendingImpulse_));
        rb->pendingImpulse_ = vec3(0.0f);
    }
    if (rb->pendingForce_ != vec3(0.0f)) {
        b.activate(true);
        b.applyCentralForce(ToBt(rb->pendingForce_));
        rb->pendingForce_ = vec3(0.0f);
    }
}

void PhysicsImpl::ApplyFilterChanges() {
    if (!filtersDirty) return;
    filtersDirty = false;
    for (auto& s : slots) {
        if (!s->body) continue;
        // Re-adding re-runs the pair filter against every other collider.
        world.removeRigidBody(s->body.get());
        AddToWorld(*s->body);
        // Re-adding drops the contacts; a body at rest must be tested again to keep them.
        if (s->desc.kind == BodyKind::Dynamic) s->body->activate(true);
        else if (s->desc.trigger && s->desc.kind == BodyKind::Static)
            s->body->setActivationState(DISABLE_DEACTIVATION);
    }
}

// Before a step and on SyncTransforms(): every collider's fields, and the poses of those
// whose transform version moved.
void PhysicsImpl::SyncAll(bool forStep) {
    ApplyFilterChanges();
    const uint64_t stamp = Transform::latestStamp();
    const bool moved = stamp != posesSyncedAt;
    if (forStep) simulated.clear();
    for (auto& s : slots) {
        Sync(*s, moved);
        if (forStep) NoteMove(*s);
    }
    unbuilt.clear();
    posesSyncedAt = stamp;
    FreeForgotten();
}

// Colliders that joined since the last step, so a controller moved in the same frame
// already meets them; moved ones are seen as of the last step (or query).
void PhysicsImpl::SyncNew() {
    ApplyFilterChanges();
    if (unbuilt.empty()) return;
    std::vector<PhysicsSlot*> fresh;
    fresh.swap(unbuilt);
    for (PhysicsSlot* s : fresh)
        if (!s->dead) Sync(*s);
    FreeForgotten();
}

// Before a query: new colliders, and moved transforms. Nothing at all when no transform
// was written since the last pass, which makes a frame's second and later queries free.
void PhysicsImpl::SyncForQuery() {
    SyncNew();
    const uint64_t stamp = Transform::latestStamp();
    if (stamp == posesSyncedAt) return;
    for (auto& s : slots) SyncPose(*s);
    posesSyncedAt = stamp;
}

// Simulated bodies write their pose and velocity back to their objects: those the step's
// sync pass listed, in slot order (no game code runs inside the step to add or drop one).
void PhysicsImpl::Pull() {
    for (PhysicsSlot* sp : simulated) {
        PhysicsSlot& s = *sp;
        btRigidBody& b = *s.body;
        const bool active = b.isActive();
        if (active || s.wasActive) {
            const btTransform& pose = b.getWorldTransform();
            const quat r = ToQuat(pose.getRotation());
            Transform& t = s.collider->transform();
            t.SetPositionAndRotation(ToVec(pose.getOrigin()) - r * (s.desc.center * s.scale), r);
            s.version = t.version();
        }
        s.wasActive = active;
        if (Rigidbody* rb = s.rigidbody.get()) {
            rb->velocity = ToVec(b.getLinearVelocity());
            s.lastVelocity = rb->velocity;
        }
    }
    simulated.clear();  // a slot may be forgotten before the next step
}

namespace {

// The library derives a kinematic body's velocities from where it was at the last step
// (its interpolation pose) to where it is now, and stores them with the pose. That is a
// function of the two poses and the step alone: a body in the pose it had at the last step,
// holding the velocities the last derivation from that same still pose gave, would get them
// again, so that derivation is kept.
bool RestsAsDerived(const btRigidBody& b, const PhysicsSlot::KinematicRest& rest, btScalar step) {
    return rest.valid && rest.step == step && !b.getMotionState() && b.getWorldTransform() == rest.pose &&
           b.getInterpolationWorldTransform() == rest.pose && b.getLinearVelocity() == rest.linear &&
           b.getAngularVelocity() == rest.angular && b.getInterpolationLinearVelocity() == rest.linear &&
           b.getInterpolationAngularVelocity() == rest.angular;
}

}  // namespace

void StepWorld::saveKinematicState(btScalar timeStep) {
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btRigidBody* body = btRigidBody::upcast(m_collisionObjects[i]);
        if (!body || body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject()) continue;
        PhysicsSlot* s = SlotOf(body);
        if (s && RestsAsDerived(*body, s->rest, timeStep)) continue;
        const bool still = body->getInterpolationWorldTransform() == body->getWorldTransform();
        body->saveKinematicState(timeStep);
        if (!s) continue;
        PhysicsSlot::KinematicRest& rest = s->rest;
        rest.valid = still && timeStep != 0 && !body->getMotionState();
        rest.pose = body->getWorldTransform();
        rest.linear = body->getLinearVelocity();
        rest.angular = body->getAngularVelocity();
        rest.step = timeStep;
    }
}

}  // namespace mk::detail
