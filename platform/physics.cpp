#include "platform/physics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace mk {

namespace {

btVector3 ToBt(const vec3& v) { return {v.x, v.y, v.z}; }
vec3 ToVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const quat& q) { return {q.x, q.y, q.z, q.w}; }
quat ToQuat(const btQuaternion& q) { return quat(q.w(), q.x(), q.y(), q.z()); }

constexpr float kMaxRayLength = 10000.0f;
constexpr float kMinSize = 1e-3f;
constexpr int kMoveIterations = 4;

}  // namespace

namespace detail {

enum class BodyKind : uint8_t { Static, Kinematic, Dynamic, Controller };

// Everything about a collider that, when it changes, means its collision object is rebuilt.
struct Desc {
    BodyKind kind = BodyKind::Static;
    ColliderShape shape = ColliderShape::Box;
    vec3 dims{0.0f};
    vec3 center{0.0f};
    bool trigger = false;
    int layer = 0;
    float mass = 0;
    bool gravity = true;
    bool operator==(const Desc&) const = default;
};

// The world's record of one active collider.
struct PhysicsSlot {
    Collider* collider = nullptr;
    SceneObject* owner = nullptr;
    uint64_t id = 0;  // the collider's InstanceId
    bool controller = false;
    size_t index = 0;  // position in the world's slot list

    bool bindDirty = true;  // rigid body / first collider of the object to look up again
    Ref<Rigidbody> rigidbody;
    bool primary = false;

    bool built = false;
    bool dead = false;  // forgotten; kept until the next step drops the pairs that name it
    Desc desc;
    vec3 scale{1.0f};
    vec3 builtExtent{1.0f};  // ShapeExtent() the shape was made with; rescaling is relative to it
    uint64_t version = 0;  // transform version last pushed or pulled
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> body;
    vec3 lastVelocity{0.0f};
    btVector3 stepVelocity{0, 0, 0};  // dynamic bodies: velocity going into the step
    bool wasActive = false;
};

}  // namespace detail

using detail::BodyKind;
using detail::Desc;
using detail::PhysicsSlot;

namespace {

PhysicsSlot* SlotOf(const btCollisionObject* o) {
    return o ? static_cast<PhysicsSlot*>(o->getUserPointer()) : nullptr;
}
PhysicsSlot* SlotOf(const btBroadphaseProxy* p) {
    return SlotOf(static_cast<const btCollisionObject*>(p->m_clientObject));
}

}  // namespace

namespace detail {

struct PhysicsImpl {
    // A pair that touched in the last step; `a` has the lower collider id.
    struct Pair {
        PhysicsSlot* a;
        PhysicsSlot* b;
        const btPersistentManifold* manifold;  // valid while gathering only
        bool operator<(const Pair& o) const {
            return a->id != o.a->id ? a->id < o.a->id : b->id < o.b->id;
        }
        bool SameAs(const Pair& o) const { return a == o.a && b == o.b; }
    };
    enum class EventType : uint8_t { Enter, Stay, Leave, Collision };
    struct Event {
        EventType type;
        Ref<Collider> a, b;
        size_t contactsBegin = 0, contactsEnd = 0;  // normals point toward a
        vec3 relativeVelocity{0.0f};               // a's minus b's
    };

    struct Filter : btOverlapFilterCallback {
        const PhysicsImpl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            const PhysicsSlot* a = SlotOf(p0);
            const PhysicsSlot* b = SlotOf(p1);
            if (!a || !b) return false;
            return impl->Meet(*a, *b);
        }
    };

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    Filter filter;

    std::array<uint32_t, 32> layerMatrix;
    bool filtersDirty = false;
    std::vector<std::unique_ptr<PhysicsSlot>> slots;
    std::vector<PhysicsSlot*> unbuilt;  // registered since the last full sync (may hold dead ones)
    std::vector<std::unique_ptr<PhysicsSlot>> forgotten;  // dead slots the pair lists may still name
    // Transform::latestStamp() when every collider's pose was last brought into the world:
    // while it has not moved, no transform changed and the pose pass is skipped.
    uint64_t posesSyncedAt = 0;
    std::vector<Pair> triggerPairs, solidPairs;  // sorted
    std::vector<Pair> gatheredTriggers, gatheredSolids;
    std::vector<Event> events;
    std::vector<ContactPoint> contacts;
    std::vector<Ref<Component>> receiversA, receiversB;

    PhysicsImpl() {
        layerMatrix.fill(~0u);
        filter.impl = this;
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        world.setGravity(btVector3(0, -9.81f, 0));
        world.setForceUpdateAllAabbs(false);
        world.getDispatchInfo().m_deterministicOverlappingPairs = true;
        world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
    }

    ~PhysicsImpl() {
        for (auto& s : slots) {
            if (s->body) world.removeRigidBody(s->body.get());
            s->collider->slot_ = nullptr;
            s->collider->world_ = nullptr;
        }
    }

    bool LayersMeet(int a, int b) const { return (layerMatrix[a & 31] >> (b & 31)) & 1u; }

    bool Meet(const PhysicsSlot& a, const PhysicsSlot& b) const {
        if (a.owner == b.owner) return false;
        if (!LayersMeet(a.desc.layer, b.desc.layer)) return false;
        if (a.desc.trigger || b.desc.trigger)
            return a.desc.kind != BodyKind::Static || b.desc.kind != BodyKind::Static;
        return a.desc.kind == BodyKind::Dynamic || b.desc.kind == BodyKind::Dynamic;
    }

    // ---- registration ---------------------------------------------------------------------

    void Register(PhysicsWorld& owner, Collider& c) {
        if (c.slot_) return;
        auto slot = std::make_unique<PhysicsSlot>();
        slot->collider = &c;
        slot->owner = &c.object();
        slot->id = c.InstanceId();
        slot->controller = dynamic_cast<CharacterController*>(&c) != nullptr;
        slot->index = slots.size();
        c.slot_ = slot.get();
        c.world_ = &owner;
        unbuilt.push_back(slot.get());
        slots.push_back(std::move(slot));
        MarkObjectDirty(c.object());
    }

    // Our side of it takes constant time, so a scene switch that drops every collider does
    // not scan the pair lists once per collider: the slot is only marked, and the next sync
    // or step drops its pairs in one pass (silently, as a disabled collider's pairs end) and
    // frees it.
    void Forget(PhysicsSlot& s) {
        if (s.body) world.removeRigidBody(s.body.get());
        s.collider->slot_ = nullptr;
        s.collider->world_ = nullptr;
        s.collider = nullptr;
        s.owner = nullptr;
        s.dead = true;
        const size_t i = s.index;
        if (i + 1 != slots.size()) {
            std::swap(slots[i], slots.back());
            slots[i]->index = i;
        }
        forgotten.push_back(std::move(slots.back()));
        slots.pop_back();
    }

    void DropForgottenPairs() {
        if (forgotten.empty()) return;
        auto dead = [](const Pair& p) { return p.a->dead || p.b->dead; };
        std::erase_if(triggerPairs, dead);
        std::erase_if(solidPairs, dead);
    }

    // Frees forgotten slots once nothing names them: no pair, and no entry of `unbuilt`.
    void FreeForgotten() {
        if (forgotten.empty() || !unbuilt.empty()) return;
        DropForgottenPairs();
        forgotten.clear();
    }

    static void MarkObjectDirty(SceneObject& o) {
        for (const auto& comp : o.components())
            if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->slot_) c->slot_->bindDirty = true;
    }

    static void Rebind(PhysicsSlot& s) {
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

    static Desc Describe(const PhysicsSlot& s) {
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

    // ---- transforms -----------------------------------------------------------------------

    // The shape's size at a scale: box half extents, sphere radius on every axis, capsule
    // (radius, half the length of its straight part, radius).
    static vec3 ShapeExtent(const Desc& d, const vec3& scale) {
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

    static std::unique_ptr<btCollisionShape> MakeShape(const Desc& d, const vec3& extent) {
        switch (d.shape) {
            case ColliderShape::Box: return std::make_unique<btBoxShape>(ToBt(extent));
            case ColliderShape::Sphere: return std::make_unique<btSphereShape>(extent.x);
            case ColliderShape::Capsule: return std::make_unique<btCapsuleShape>(extent.x, 2 * extent.y);
        }
        return nullptr;
    }

    // Resizes the built shape for the slot's new scale without making a new body, so its
    // pairs, contacts and sleep state carry on. False when only a new shape will do: a
    // capsule whose straight part appears or vanishes (a zero factor cannot be undone).
    bool Rescale(PhysicsSlot& s) {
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

    // Where the shape sits for the object's current pose.
    static btTransform ShapePose(const PhysicsSlot& s) {
        const Transform& t = s.collider->transform();
        const vec3 offset = s.desc.center * s.scale;
        if (s.controller) return btTransform(btQuaternion::getIdentity(), ToBt(t.position() + offset));
        const quat r = t.rotation();
        return btTransform(ToBt(r), ToBt(t.position() + r * offset));
    }

    void Build(PhysicsSlot& s) {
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

    void PushPose(PhysicsSlot& s) {
        btRigidBody& b = *s.body;
        const btTransform pose = ShapePose(s);
        b.setWorldTransform(pose);
        // Kinematic bodies keep their previous pose there: the step derives their velocity.
        if (s.desc.kind == BodyKind::Dynamic || s.desc.kind == BodyKind::Static)
            b.setInterpolationWorldTransform(pose);
        if (s.desc.kind == BodyKind::Dynamic) b.activate(true);
        world.updateSingleAabb(&b);
    }

    // Every pair is decided by our Filter, and every query by its own needsCollision, so the
    // library's group/mask test never runs: all objects go in with one group that accepts all.
    void AddToWorld(btRigidBody& b) {
        world.addRigidBody(&b, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    }

    // Brings a built collider's moved transform into the world; a new scale resizes its shape.
    void SyncPose(PhysicsSlot& s) {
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
    void Sync(PhysicsSlot& s, bool posesMayHaveMoved = true) {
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

    void ApplyFilterChanges() {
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
    void SyncAll() {
        ApplyFilterChanges();
        const uint64_t stamp = Transform::latestStamp();
        const bool moved = stamp != posesSyncedAt;
        for (auto& s : slots) Sync(*s, moved);
        unbuilt.clear();
        posesSyncedAt = stamp;
        FreeForgotten();
    }

    // Colliders that joined since the last step, so a controller moved in the same frame
    // already meets them; moved ones are seen as of the last step (or query).
    void SyncNew() {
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
    void SyncForQuery() {
        SyncNew();
        const uint64_t stamp = Transform::latestStamp();
        if (stamp == posesSyncedAt) return;
        for (auto& s : slots) SyncPose(*s);
        posesSyncedAt = stamp;
    }

    // Simulated bodies write their pose and velocity back to their objects.
    void Pull() {
        for (auto& sp : slots) {
            PhysicsSlot& s = *sp;
            if (s.desc.kind != BodyKind::Dynamic) continue;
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
    }

    // ---- contacts -------------------------------------------------------------------------

    static vec3 VelocityOf(const PhysicsSlot& s) {
        switch (s.desc.kind) {
            case BodyKind::Dynamic: return ToVec(s.stepVelocity);
            case BodyKind::Kinematic:
            case BodyKind::Controller: return ToVec(s.body->getLinearVelocity());
            case BodyKind::Static: break;
        }
        return vec3(0.0f);
    }

    static bool Contains(const std::vector<Pair>& sorted, const Pair& p) {
        return std::binary_search(sorted.begin(), sorted.end(), p);
    }

    static void SortUnique(std::vector<Pair>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end(), [](const Pair& x, const Pair& y) { return x.SameAs(y); }),
                v.end());
    }

    void Gather() {
        DropForgottenPairs();
        gatheredTriggers.clear();
        gatheredSolids.clear();
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const int points = m->getNumContacts();
            if (points == 0) continue;
            PhysicsSlot* s0 = SlotOf(m->getBody0());
            PhysicsSlot* s1 = SlotOf(m->getBody1());
            if (!s0 || !s1) continue;
            bool deep = false;
            for (int j = 0; j < points && !deep; ++j) deep = m->getContactPoint(j).getDistance() <= 0;
            Pair p = s0->id < s1->id ? Pair{s0, s1, m} : Pair{s1, s0, m};
            if (s0->desc.trigger || s1->desc.trigger) {
                if (deep) gatheredTriggers.push_back(p);
            } else if (s0->desc.kind == BodyKind::Dynamic || s1->desc.kind == BodyKind::Dynamic) {
                // A touching pair stays touching while its contact points last.
                if (deep || Contains(solidPairs, p)) gatheredSolids.push_back(p);
            }
        }
        SortUnique(gatheredTriggers);
        SortUnique(gatheredSolids);

        events.clear();
        contacts.clear();
        auto push = [&](EventType type, const Pair& p) { events.push_back({type, p.a->collider, p.b->collider}); };
        size_t i = 0, j = 0;
        const auto& prev = triggerPairs;
        const auto& cur = gatheredTriggers;
        while (i < prev.size() || j < cur.size()) {
            if (j == cur.size() || (i < prev.size() && prev[i] < cur[j])) {
                push(EventType::Leave, prev[i++]);
            } else if (i == prev.size() || cur[j] < prev[i]) {
                push(EventType::Enter, cur[j++]);
            } else {
                push(EventType::Stay, cur[j++]);
                ++i;
            }
        }
        for (const Pair& p : gatheredSolids) {
            if (Contains(solidPairs, p)) continue;
            Event e{EventType::Collision, p.a->collider, p.b->collider};
            e.contactsBegin = contacts.size();
            const bool aIsBody0 = SlotOf(p.manifold->getBody0()) == p.a;
            for (int k = 0; k < p.manifold->getNumContacts(); ++k) {
                const btManifoldPoint& pt = p.manifold->getContactPoint(k);
                // The library's normal points from body 1 toward body 0.
                const vec3 n = ToVec(pt.m_normalWorldOnB) * (aIsBody0 ? 1.0f : -1.0f);
                const vec3 at = ToVec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                contacts.push_back({at, n, pt.getDistance()});
            }
            e.contactsEnd = contacts.size();
            e.relativeVelocity = VelocityOf(*p.a) - VelocityOf(*p.b);
            events.push_back(std::move(e));
        }
        for (Pair& p : gatheredTriggers) p.manifold = nullptr;
        for (Pair& p : gatheredSolids) p.manifold = nullptr;
        triggerPairs.swap(gatheredTriggers);
        solidPairs.swap(gatheredSolids);
        // The pair lists are fresh from the manifolds now: no forgotten slot is named there.
        if (unbuilt.empty()) forgotten.clear();
    }

    static void Receivers(const SceneObject& o, std::vector<Ref<Component>>& out) {
        out.clear();
        for (const auto& c : o.components())
            if (c->isActiveAndEnabled()) out.emplace_back(c.get());
    }

    Collision MakeCollision(const Event& e, Collider& other, bool towardA) const {
        Collision c;
        c.collider = &other;
        c.object = &other.object();
        const float sign = towardA ? 1.0f : -1.0f;
        c.contacts.reserve(e.contactsEnd - e.contactsBegin);
        for (size_t k = e.contactsBegin; k < e.contactsEnd; ++k) {
            ContactPoint p = contacts[k];
            p.normal *= sign;
            c.contacts.push_back(p);
        }
        c.relativeVelocity = e.relativeVelocity * sign;
        return c;
    }

    static void Send(Component& to, const Event& e, Collider& other, const Collision* collision) {
        switch (e.type) {
            case EventType::Enter: GuardedCall(to, "OnTriggerEnter", [&] { to.OnTriggerEnter(other); }); break;
            case EventType::Stay: GuardedCall(to, "OnTriggerStay", [&] { to.OnTriggerStay(other); }); break;
            case EventType::Leave: GuardedCall(to, "OnTriggerLeave", [&] { to.OnTriggerLeave(other); }); break;
            case EventType::Collision: GuardedCall(to, "OnCollision", [&] { to.OnCollision(*collision); }); break;
        }
    }

    void Deliver() {
        std::vector<Event> list;
        list.swap(events);
        std::vector<ContactPoint> points;
        points.swap(contacts);
        for (const Event& e : list) {
            Collider* a = e.a.get();
            Collider* b = e.b.get();
            // A collider dropped by an earlier receiver of this step drops its later events.
            if (!a || !b || !a->slot_ || !b->slot_) continue;
            Receivers(a->object(), receiversA);
            Receivers(b->object(), receiversB);
            Collision toA, toB;
            if (e.type == EventType::Collision) {
                contacts.swap(points);
                toA = MakeCollision(e, *b, true);
                toB = MakeCollision(e, *a, false);
                contacts.swap(points);
            }
            // Both sides hear of an event once it has started, whatever the first side does.
            for (const auto& r : receiversA)
                if (Component* c = r.get())
                    if (Collider* other = e.b.get()) Send(*c, e, *other, &toA);
            for (const auto& r : receiversB)
                if (Component* c = r.get())
                    if (Collider* other = e.a.get()) Send(*c, e, *other, &toB);
        }
        receiversA.clear();
        receiversB.clear();
        list.clear();
        if (events.empty()) events.swap(list);  // keep the storage
        points.clear();
        if (contacts.empty()) contacts.swap(points);
    }

    void Step(float dt) {
        SyncAll();
        for (auto& s : slots)
            if (s->desc.kind == BodyKind::Dynamic) s->stepVelocity = s->body->getLinearVelocity();
        world.stepSimulation(dt, 0);  // exactly one step of dt
        Pull();
        Gather();
        Deliver();
    }

    // ---- queries --------------------------------------------------------------------------

    struct QueryFilter {
        uint32_t mask;
        bool triggers;
        bool Accepts(const PhysicsSlot* s) const {
            return s && ((mask >> (s->desc.layer & 31)) & 1u) && (triggers || !s->desc.trigger);
        }
    };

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

    struct Overlaps : btCollisionWorld::ContactResultCallback {
        QueryFilter filter;
        const btCollisionObject* probe;
        std::vector<Collider*> found;
        Overlaps(QueryFilter f, const btCollisionObject* p) : filter(f), probe(p) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accepts(SlotOf(proxy)); }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            if (cp.getDistance() > 0) return 0;
            const btCollisionObject* o = w0->getCollisionObject() == probe ? w1->getCollisionObject()
                                                                            : w0->getCollisionObject();
            if (PhysicsSlot* s = SlotOf(o)) found.push_back(s->collider);
            return 0;
        }
    };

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

    bool SweepCapsule(const PhysicsSlot& s, const vec3& from, const vec3& to, float& fraction, vec3& normal) const {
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

    void Move(CharacterController& cc, const vec3& delta) {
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
};

}  // namespace detail

using detail::PhysicsImpl;

// ---- components ---------------------------------------------------------------------------

Collider::~Collider() {
    if (world_ && slot_) world_->impl_->Forget(*slot_);
}

Rigidbody* Collider::attachedRigidbody() const {
    for (const auto& c : object().components())
        if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

void CharacterController::Move(const vec3& delta) {
    if (!world_ || !slot_) {
        grounded_ = false;
        return;
    }
    world_->impl_->Move(*this, delta);
}

void Collider::Reflect(TypeBuilder<Collider>& b) {
    b.Field("center", &Collider::center).Field("isTrigger", &Collider::isTrigger);
}
void BoxCollider::Reflect(TypeBuilder<BoxCollider>& b) { b.Inherit<Collider>().Field("size", &BoxCollider::size); }
void SphereCollider::Reflect(TypeBuilder<SphereCollider>& b) {
    b.Inherit<Collider>().Field("radius", &SphereCollider::radius);
}
void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& b) {
    b.Inherit<Collider>().Field("radius", &CapsuleCollider::radius).Field("height", &CapsuleCollider::height);
}
void Rigidbody::Reflect(TypeBuilder<Rigidbody>& b) {
    b.Field("mass", &Rigidbody::mass)
        .Field("velocity", &Rigidbody::velocity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("useGravity", &Rigidbody::useGravity);
}
void CharacterController::Reflect(TypeBuilder<CharacterController>& b) {
    b.Inherit<Collider>()
        .Field("radius", &CharacterController::radius)
        .Field("height", &CharacterController::height)
        .Field("slopeLimit", &CharacterController::slopeLimit)
        .Field("skinWidth", &CharacterController::skinWidth);
}

void LayerPair::Reflect(TypeBuilder<LayerPair>& b) { b.Field("a", &LayerPair::a).Field("b", &LayerPair::b); }
void PhysicsSettings::Reflect(TypeBuilder<PhysicsSettings>& b) {
    b.Field("gravity", &PhysicsSettings::gravity)
        .Field("queriesHitTriggers", &PhysicsSettings::queriesHitTriggers)
        .Field("separateLayers", &PhysicsSettings::separateLayers);
}

void PhysicsSettings::OnEnable() {
    PhysicsWorld& physics = AddPhysics(engine());
    physics.SetGravity(gravity);
    physics.queriesHitTriggers = queriesHitTriggers;
    physics.SetAllLayersCollide();
    for (const LayerPair& p : separateLayers) physics.SetLayersCollide(p.a, p.b, false);
}

void RegisterPhysicsTypes() {
    RegisterComponent<Collider>();
    RegisterComponent<BoxCollider>();
    RegisterComponent<SphereCollider>();
    RegisterComponent<CapsuleCollider>();
    RegisterComponent<Rigidbody>();
    RegisterComponent<CharacterController>();
    RegisterComponent<PhysicsSettings>();
}

// ---- world --------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<PhysicsImpl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

vec3 PhysicsWorld::gravity() const { return ToVec(impl_->world.getGravity()); }

void PhysicsWorld::SetGravity(const vec3& g) {
    impl_->world.setGravity(ToBt(g));
    // The library only updates awake bodies; sleeping ones would wake up with the old value.
    for (auto& s : impl_->slots)
        if (s->body && s->desc.kind == BodyKind::Dynamic && s->desc.gravity) s->body->setGravity(ToBt(g));
}

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
    a &= 31;
    b &= 31;
    auto& m = impl_->layerMatrix;
    const uint32_t before = m[a];
    if (collide) {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    } else {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    }
    if (m[a] != before) impl_->filtersDirty = true;
}

bool PhysicsWorld::LayersCollide(int a, int b) const { return impl_->LayersMeet(a, b); }

void PhysicsWorld::SetAllLayersCollide() {
    for (uint32_t& m : impl_->layerMatrix) {
        if (m != ~0u) impl_->filtersDirty = true;
        m = ~0u;
    }
}

void PhysicsWorld::SyncTransforms() { impl_->SyncAll(); }

size_t PhysicsWorld::colliderCount() const { return impl_->slots.size(); }

void PhysicsWorld::FixedStep(Engine&, double dt) { impl_->Step(static_cast<float>(dt)); }

void PhysicsWorld::ComponentActivated(Component& c) {
    if (auto* col = dynamic_cast<Collider*>(&c)) impl_->Register(*this, *col);
    else if (dynamic_cast<Rigidbody*>(&c)) PhysicsImpl::MarkObjectDirty(c.object());
}

void PhysicsWorld::ComponentDeactivated(Component& c) {
    if (auto* col = dynamic_cast<Collider*>(&c)) {
        if (col->slot_ && col->world_ == this) impl_->Forget(*col->slot_);
        PhysicsImpl::MarkObjectDirty(c.object());
    } else if (dynamic_cast<Rigidbody*>(&c)) {
        PhysicsImpl::MarkObjectDirty(c.object());
    }
}

bool PhysicsWorld::Raycast(const vec3& origin, const vec3& direction, RaycastHit& out, float maxDistance,
                           uint32_t layerMask) {
    if (autoSyncTransforms) impl_->SyncForQuery();
    const float len = glm::length(direction);
    if (len < 1e-8f || !(maxDistance > 0)) return false;
    const vec3 dir = direction / len;
    const float reach = std::min(maxDistance, kMaxRayLength);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
    PhysicsImpl::ClosestRay cb(from, to, {layerMask, queriesHitTriggers});
    impl_->world.rayTest(from, to, cb);
    const PhysicsSlot* s = SlotOf(cb.m_collisionObject);
    if (!cb.hasHit() || !s) return false;
    out.collider = s->collider;
    out.object = s->owner;
    out.point = ToVec(cb.m_hitPointWorld);
    out.normal = glm::normalize(ToVec(cb.m_hitNormalWorld));
    out.distance = cb.m_closestHitFraction * reach;
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const vec3& origin, const vec3& direction, float maxDistance,
                                                 uint32_t layerMask) {
    if (autoSyncTransforms) impl_->SyncForQuery();
    std::vector<RaycastHit> hits;
    const float len = glm::length(direction);
    if (len < 1e-8f || !(maxDistance > 0)) return hits;
    const vec3 dir = direction / len;
    const float reach = std::min(maxDistance, kMaxRayLength);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
    PhysicsImpl::AllRays cb(from, to, {layerMask, queriesHitTriggers});
    impl_->world.rayTest(from, to, cb);
    for (int i = 0; i < cb.m_collisionObjects.size(); ++i) {
        const PhysicsSlot* s = SlotOf(cb.m_collisionObjects[i]);
        if (!s) continue;
        hits.push_back({s->collider, s->owner, ToVec(cb.m_hitPointWorld[i]),
                        glm::normalize(ToVec(cb.m_hitNormalWorld[i])), cb.m_hitFractions[i] * reach});
    }
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.collider->InstanceId() < b.collider->InstanceId();
    });
    return hits;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const vec3& center, float radius, uint32_t layerMask) {
    if (autoSyncTransforms) impl_->SyncForQuery();
    btSphereShape sphere(std::max(radius, kMinSize));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    PhysicsImpl::Overlaps cb({layerMask, queriesHitTriggers}, &probe);
    impl_->world.contactTest(&probe, cb);
    auto& found = cb.found;
    std::sort(found.begin(), found.end(),
              [](const Collider* a, const Collider* b) { return a->InstanceId() < b->InstanceId(); });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return std::move(found);
}

PhysicsWorld& AddPhysics(Engine& engine) {
    if (PhysicsWorld* existing = engine.module<PhysicsWorld>()) return *existing;
    PhysicsWorld& physics = engine.AddModule(std::make_unique<PhysicsWorld>());
    // Colliders that were already active join now.
    for (Collider* c : engine.FindComponents<Collider>())
        if (c->isActiveAndEnabled()) physics.ComponentActivated(*c);
    return physics;
}

}  // namespace mk
