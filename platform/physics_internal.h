#pragma once
// Inside the physics layer: the world's record of each collider and the state the physics
// units share. Only platform/physics*.cpp include this; game code sees platform/physics.h.
//
// The units, one job each:
//   physics.cpp             components, settings, the world's public calls, registration, the step
//   physics_sync.cpp        engine objects -> collision bodies and shapes, and simulated bodies back
//   physics_contacts.cpp    a step's contacts -> trigger and collision events, and their delivery
//   physics_queries.cpp     rays and overlap spheres
//   physics_controller.cpp  character controllers: sweeps, sliding, ground check
//   physics_ground.cpp      what a walker's sweep meets, worked out directly where that is known
//   physics_move_solids.cpp the solids a walker's move can meet, searched for once a move
//   physics_move_box.h      a walker's box at the end of its move, without a second box update
//   physics_solids.cpp      the solid colliders a sweep meets, from the broadphase's trees by layer
//   physics_broadphase.cpp  the broadphase's trees by layer, and its pair walk through them
//   physics_box_grid.cpp    a grid of a still tree's leaves, walked instead of the tree
//   physics_pairs.cpp       the broadphase's pair cache, with every proxy's partners
//   physics_boxes.cpp       the step's box pass: moved bodies' boxes to the broadphase
//   physics_narrow.cpp      the pair pass's skip of round shapes that are far apart
//   physics_dispatch.cpp    the pair pass's walk, in the library's deterministic order
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics.h"
#include "platform/physics_dispatch.h"
#include "platform/physics_narrow.h"
#include "platform/physics_solids.h"

namespace mk::detail {

inline btVector3 ToBt(const vec3& v) { return {v.x, v.y, v.z}; }
inline vec3 ToVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const quat& q) { return {q.x, q.y, q.z, q.w}; }
inline quat ToQuat(const btQuaternion& q) { return quat(q.w(), q.x(), q.y(), q.z()); }

// No shape gets smaller than this on any axis, whatever its fields or scale say.
constexpr float kMinSize = 1e-3f;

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

    // What the last step saw of a body that is not simulated, so the next one can tell whether
    // it moved: its pose and its shape's scaling and margin, read from the body itself (so no
    // writer of a pose can be missed). Simulated bodies always count as moved; of them only the
    // shape's scaling and margin are kept, for `reshaped`.
    btTransform seenPose;
    btVector3 seenScaling{0, 0, 0};
    btScalar seenMargin = 0;
    // The signs of a write since then, which spare reading the pose while neither changed: every
    // write of a body's pose or shape here takes the transform's new version into `version`
    // (SyncPose, Place) and goes through the body's setters, which count its update revision
    // (a rescale is followed by its pose); a new body starts unseen (Build).
    uint64_t seenVersion = 0;
    int seenRevision = 0;
    bool seen = false;     // false for a new body: it counts as moved
    bool moved = true;     // this step: its pose or shape differs from what the last step saw
    // This step: its shape's scaling or margin differs from what the last step saw (simulated
    // bodies too), so the contact points its pairs kept were found on a shape it no longer has.
    bool reshaped = false;
    bool boxFromAdd = true;  // the box the world made when adding the body (without the contact gap)
    Travel travel;  // how far its shape has gone, for the pair pass's far pairs (physics_narrow.h; NoteMove)

    // A kinematic body's velocities as the world last derived them from a pose it had not left
    // since the step before (StepWorld::saveKinematicState): while it stays in that pose, with
    // those velocities and the same step length, the world would derive the very same again.
    struct KinematicRest {
        bool valid = false;
        btTransform pose;
        btVector3 linear{0, 0, 0}, angular{0, 0, 0};
        btScalar step = 0;
    } rest;

    // Delivery's list of the object's active, enabled components, in their order, as the last
    // delivery found them; checked against the object before each use (pointer and InstanceId,
    // which is never reused, of every active, enabled component) and rebuilt when it differs.
    struct Receiver {
        Component* component;
        uint64_t id;
        Ref<Component> ref;
        bool stays;  // Component::handlesTriggerStay() as of its last stay (or the list's making)
    };
    std::vector<Receiver> receivers;
    uint64_t receiversAt = ~uint64_t{0};  // the owner's componentSwitches() when `receivers` was checked
    uint64_t stayingReceivers = 0;  // bit i: receivers[i].stays, for the first 64
    Ref<Collider> self;  // the collider, for delivery's liveness checks once the slot is dead
};

inline PhysicsSlot* SlotOf(const btCollisionObject* o) {
    return o ? static_cast<PhysicsSlot*>(o->getUserPointer()) : nullptr;
}
inline PhysicsSlot* SlotOf(const btBroadphaseProxy* p) {
    return SlotOf(static_cast<const btCollisionObject*>(p->m_clientObject));
}

// The dynamics world with a cheaper box pass: the library recomputes the box of every awake
// object before each step; here only simulated bodies (which the step moves) and bodies whose
// pose or shape changed since the last step (PhysicsSlot::moved) are recomputed: any other box
// was made for the pose and shape the body still has.
struct StepWorld : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void updateAabbs() override;
    // The library's pass, less the kinematic bodies at rest (PhysicsSlot::rest); physics_sync.cpp.
    void saveKinematicState(btScalar timeStep) override;
};

struct PhysicsImpl {
    // A pair that touched in the last step; `a` has the lower collider id.
    struct Pair {
        PhysicsSlot* a;
        PhysicsSlot* b;
        const btPersistentManifold* manifold;  // valid while gathering only
        uint64_t aId, bId;  // a->id and b->id, so that sorting and searching read no slot
        bool operator<(const Pair& o) const { return aId != o.aId ? aId < o.aId : bId < o.bId; }
        bool SameAs(const Pair& o) const { return a == o.a && b == o.b; }
    };
    enum class EventType : uint8_t { Enter, Stay, Leave, Collision };
    struct Event {
        EventType type;
        PhysicsSlot* a;  // slots stay in memory through the delivery (see `delivering`)
        PhysicsSlot* b;
        size_t contactsBegin = 0, contactsEnd = 0;  // normals point toward a
        vec3 relativeVelocity{0.0f};               // a's minus b's
    };

    struct Filter : btOverlapFilterCallback {
        const PhysicsImpl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            // Layers first, from the proxies themselves: most candidates end here, before
            // their bodies are looked at (AddToWorld sets a proxy's group and mask).
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
            const PhysicsSlot* a = SlotOf(p0);
            const PhysicsSlot* b = SlotOf(p1);
            if (!a || !b) return false;
            return impl->Meet(*a, *b);
        }
    };

    // The library fills its pools of contact manifolds and pair algorithms in full when the
    // world is made (4096 of each by default: about 4.4 MB written page by page before the first
    // frame). A full pool hands out heap blocks instead, which changes no result, so the pools
    // are sized for a large fight's live pairs rather than the library's default.
    static btDefaultCollisionConstructionInfo CollisionPools() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 512;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
        return info;
    }
    btDefaultCollisionConfiguration config{CollisionPools()};
    PairDispatcher dispatcher{&config};  // the pair pass's walk (physics_dispatch.h)
    SolidsBroadphase broadphase;  // also files the solid colliders by layer, for sweeps
    btSequentialImpulseConstraintSolver solver;
    StepWorld world{&dispatcher, &broadphase, &solver, &config};
    Filter filter;

    std::array<uint32_t, 32> layerMatrix;
    bool filtersDirty = false;
    std::vector<std::unique_ptr<PhysicsSlot>> slots;
    std::vector<PhysicsSlot*> unbuilt;  // registered since the last full sync (may hold dead ones)
    std::vector<PhysicsSlot*> simulated;  // the step's dynamic slots (NoteMove), which Pull writes back
    std::vector<std::unique_ptr<PhysicsSlot>> forgotten;  // dead slots the pair lists may still name
    // Transform::latestStamp() when every collider's pose was last brought into the world:
    // while it has not moved, no transform changed and the pose pass is skipped.
    uint64_t posesSyncedAt = 0;
    std::vector<Pair> triggerPairs, solidPairs;  // sorted
    std::vector<Pair> gatheredTriggers, gatheredSolids;
    std::vector<Pair> lastTriggerOrder;  // the last sorted trigger pairs as they came, unsorted (Gather)
    std::vector<Event> events;
    std::vector<ContactPoint> contacts;
    bool delivering = false;  // forgotten slots are not freed meanwhile: events name them

    PhysicsImpl();
    ~PhysicsImpl();

    bool LayersMeet(int a, int b) const { return (layerMatrix[a & 31] >> (b & 31)) & 1u; }

    bool Meet(const PhysicsSlot& a, const PhysicsSlot& b) const {
        if (a.owner == b.owner) return false;
        if (!LayersMeet(a.desc.layer, b.desc.layer)) return false;
        if (a.desc.trigger || b.desc.trigger)
            return a.desc.kind != BodyKind::Static || b.desc.kind != BodyKind::Static;
        return a.desc.kind == BodyKind::Dynamic || b.desc.kind == BodyKind::Dynamic;
    }

    // Registration (physics.cpp).
    void Register(PhysicsWorld& owner, Collider& c);
    void Forget(PhysicsSlot& s);
    void DropForgottenPairs();
    void FreeForgotten();
    static void MarkObjectDirty(SceneObject& o);
    // One physics step: sync, simulate, pull, gather, deliver.
    void Step(float dt);
    // Before a step, in the sync's pass: whether the body moved since the last step
    // (PhysicsSlot::moved), a simulated body's velocity going in, and the list Pull reads.
    void NoteMove(PhysicsSlot& s);
    // The pair pass of a step: a pair whose two bodies did not move keeps the contacts it had.
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                             const btDispatcherInfo& info);

    // Body sync (physics_sync.cpp).
    static void Rebind(PhysicsSlot& s);
    bool Rescale(PhysicsSlot& s);
    void Build(PhysicsSlot& s);
    void PushPose(PhysicsSlot& s);
    void AddToWorld(btRigidBody& b);
    void SyncPose(PhysicsSlot& s);
    void Sync(PhysicsSlot& s, bool posesMayHaveMoved = true);
    void ApplyFilterChanges();
    void SyncAll(bool forStep = false);  // forStep: NoteMove for each slot as well
    void SyncNew();
    void SyncForQuery();
    void Pull();

    // Contact delivery (physics_contacts.cpp).
    void Gather();
    void Deliver();

    // Character controllers (physics_controller.cpp).
    bool SweepCapsule(const PhysicsSlot& s, const vec3& from, const vec3& to, float& fraction, vec3& normal) const;
    void Move(CharacterController& cc, const vec3& walk, const vec3& fall);
    // Slides the capsule's centre `pos` by `delta`; true when it came to rest on walkable ground.
    bool Slide(const PhysicsSlot& s, const CharacterController& cc, vec3& pos, const vec3& delta) const;
    // Puts a controller's capsule at `centre` and its object `offset` below it.
    void Place(PhysicsSlot& s, Transform& t, const vec3& centre, const vec3& offset);
};

}  // namespace mk::detail
