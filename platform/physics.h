#pragma once
// Physics of the scene: colliders, rigid bodies, character controllers, contact events and
// queries. The collision library stays behind the physics*.cpp units and their internal header
// physics_internal.h; nothing here names it.
//
// What meets what:
//   - a collider without a rigid body on its object is static (it may still be moved by code);
//     with a kinematic rigid body it is kinematic; with a dynamic one it is simulated;
//   - a trigger meets any collider of a moving object (a rigid body or a character
//     controller); two colliders without bodies never meet, whatever their trigger flags;
//   - two solid colliders meet when at least one of them is simulated (dynamic);
//   - colliders of the same object never meet each other;
//   - the layer matrix decides first: layers that do not meet are never tested.
//
// Events are gathered for a whole physics step and delivered right after it, in order of the
// pair (lower collider InstanceId first): trigger enter / stay / leave first, then collisions.
// Each event goes to every active, enabled component of both objects, the object of the lower
// id first; once an event has started it reaches both sides even if a receiver deactivates or
// disables either object. A collider that is disabled or deactivated drops its pairs
// silently (no leave); enabled again, it enters again. OnCollision is sent when a solid pair
// starts touching.
//
// During delivery a receiver may deactivate, disable, destroy or create objects and colliders,
// move them, and run queries. A collider it drops hears nothing more of that step: its later
// events are skipped (for both sides), as if its pairs had ended silently. Changes to the
// layer matrix, and new colliders, count from the next step.
//
// Within a frame: physics steps run after the first-frame calls and before the per-frame
// calls, at most EngineOptions::maxPhysicsStepsPerFrame of them; each step first brings the
// colliders' fields and moved transforms into the world, then steps it once, writes simulated
// bodies back to their objects, and delivers the step's events.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"

namespace mk {

class PhysicsWorld;
class Rigidbody;
namespace detail {
struct PhysicsSlot;
struct PhysicsImpl;
}

enum class ColliderShape { Box, Sphere, Capsule };

// Base of every collider. Its center is in the object's local space (scaled and rotated with
// the object); it belongs to its object's layer and tag.
class Collider : public Component {
    MK_TYPE(Collider)
public:
    ~Collider() override;

    vec3 center{0.0f};
    bool isTrigger = false;

    virtual ColliderShape shape() const = 0;
    // The active rigid body on this collider's object, if any.
    Rigidbody* attachedRigidbody() const;

private:
    friend class PhysicsWorld;
    friend struct detail::PhysicsImpl;
    friend class CharacterController;
    PhysicsWorld* world_ = nullptr;
    detail::PhysicsSlot* slot_ = nullptr;
};

class BoxCollider : public Collider {
    MK_TYPE(BoxCollider)
public:
    vec3 size{1.0f};  // full edge lengths, local space
    ColliderShape shape() const override { return ColliderShape::Box; }
};

class SphereCollider : public Collider {
    MK_TYPE(SphereCollider)
public:
    float radius = 0.5f;  // scaled by the largest axis of the object's scale
    ColliderShape shape() const override { return ColliderShape::Sphere; }
};

// A capsule along the object's local Y; height is end to end (at least twice the radius).
class CapsuleCollider : public Collider {
    MK_TYPE(CapsuleCollider)
public:
    float radius = 0.5f;
    float height = 2.0f;
    ColliderShape shape() const override { return ColliderShape::Capsule; }
};

// Makes the colliders of its object move under physics (dynamic) or follow the transform and
// push simulated bodies out of the way (kinematic). The first collider of the object is the
// simulated one; further colliders on it follow the object like kinematic ones.
class Rigidbody : public Component {
    MK_TYPE(Rigidbody)
public:
    float mass = 1.0f;
    vec3 velocity{0.0f};  // read back after each step; writing it sets the body's velocity
    bool isKinematic = false;
    bool useGravity = true;

    // Both take effect at the next physics step; forces last for that step only.
    void AddImpulse(const vec3& impulse) { pendingImpulse_ += impulse; }
    void AddForce(const vec3& force) { pendingForce_ += force; }

private:
    friend struct detail::PhysicsImpl;
    vec3 pendingImpulse_{0.0f};
    vec3 pendingForce_{0.0f};
};

// An upright capsule moved by Move(): it sweeps against solid colliders and slides along
// them. It meets triggers like a moving body and blocks simulated bodies; it is never pushed
// by them. Its center is an offset from the object's position (not rotated with the object).
class CharacterController : public Collider {
    MK_TYPE(CharacterController)
public:
    float radius = 0.5f;
    float height = 2.0f;
    float slopeLimit = 45.0f;  // degrees; steeper surfaces are walls
    float skinWidth = 0.01f;   // gap kept to the surfaces it touches

    ColliderShape shape() const override { return ColliderShape::Capsule; }

    // Moves by `delta` (world units), sliding along what it hits, then checks the ground
    // right below. It meets colliders where the last physics step (or query) saw them, and
    // colliders added since. Its own colliders and those of its descendants never block it.
    // An inactive controller does not move.
    void Move(const vec3& delta);
    // A walker's frame in one move: slides by `walk`, then by `fall` from where the walk
    // ended, and checks the ground once, at the end. It ends where Move(walk) then
    // Move(fall) would, with the ground check of the walk (which the fall decides anew) left out.
    void Move(const vec3& walk, const vec3& fall);
    bool isGrounded() const { return grounded_; }

private:
    friend struct detail::PhysicsImpl;
    bool grounded_ = false;
};

struct ContactPoint {
    vec3 point{0.0f};
    vec3 normal{0.0f};       // out of the other collider, toward the receiver
    float separation = 0.0f;  // negative when the colliders overlap
};

// What a receiver learns about a collision: the other side, and how they touch.
struct Collision {
    Collider* collider = nullptr;
    SceneObject* object = nullptr;
    std::vector<ContactPoint> contacts;
    vec3 relativeVelocity{0.0f};  // receiver's velocity minus the other's, before the step
};

struct RaycastHit {
    Collider* collider = nullptr;
    SceneObject* object = nullptr;
    vec3 point{0.0f};
    vec3 normal{0.0f};
    float distance = 0.0f;
};

class PhysicsWorld : public EngineModule {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    vec3 gravity() const;
    void SetGravity(const vec3& g);

    // Which layers meet (0..31); by default all do. Symmetric. Changes take effect at the
    // next step or query.
    void SetLayersCollide(int a, int b, bool collide);
    bool LayersCollide(int a, int b) const;
    void SetAllLayersCollide();

    // Whether rays and overlap queries report triggers.
    bool queriesHitTriggers = true;
    // Queries first bring new colliders and moved (or rescaled) transforms into the world;
    // when no transform was written since, they skip that work, so many queries a frame cost
    // one pass at most. Other edits of a collider's fields (size, center, trigger flag, layer)
    // count from the next step or SyncTransforms(). Turned off, queries see the world as of
    // the last step (or the last SyncTransforms).
    bool autoSyncTransforms = true;
    void SyncTransforms();

    // Rays without a hit leave `out` untouched. Infinite rays reach 10 km.
    bool Raycast(const vec3& origin, const vec3& direction, RaycastHit& out,
                 float maxDistance = std::numeric_limits<float>::infinity(), uint32_t layerMask = ~0u);
    // Every collider the ray crosses, nearest first.
    std::vector<RaycastHit> RaycastAll(const vec3& origin, const vec3& direction,
                                       float maxDistance = std::numeric_limits<float>::infinity(),
                                       uint32_t layerMask = ~0u);
    // Every collider touching the sphere, each once, in the order the colliders were made
    // (ascending InstanceId), whatever their distance.
    std::vector<Collider*> OverlapSphere(const vec3& center, float radius, uint32_t layerMask = ~0u);
    // The same into `out` (emptied first), for a caller that keeps its storage between queries.
    void OverlapSphere(const vec3& center, float radius, std::vector<Collider*>& out, uint32_t layerMask = ~0u);
    // The same, only of the colliders `keep` accepts: the others are not tested at all (a
    // blast that hurts enemies alone need not work out which tiles and towers it touches).
    using ColliderTest = bool (*)(const Collider&);
    void OverlapSphere(const vec3& center, float radius, std::vector<Collider*>& out, ColliderTest keep,
                       uint32_t layerMask = ~0u);

    size_t colliderCount() const;

    // Engine hooks.
    void FixedStep(Engine& engine, double dt) override;
    void ComponentActivated(Component& c) override;
    void ComponentDeactivated(Component& c) override;

private:
    friend class Collider;
    friend class CharacterController;
    std::unique_ptr<detail::PhysicsImpl> impl_;
};

// Two layers that never meet.
struct LayerPair {
    static const char* StaticTypeName() { return "LayerPair"; }
    static void Reflect(TypeBuilder<LayerPair>& b);
    int32_t a = 0;
    int32_t b = 0;
};

// The physics settings of a scene, from content: when enabled it adds the physics module if
// needed and sets the world's gravity, whether queries report triggers, and the layer matrix
// (every pair of layers meets except those listed).
class PhysicsSettings : public Component {
    MK_TYPE(PhysicsSettings)
public:
    vec3 gravity{0.0f, -9.81f, 0.0f};
    bool queriesHitTriggers = true;
    std::vector<LayerPair> separateLayers;

    void OnEnable() override;
};

// Adds the physics module to the engine (or returns the one already there).
PhysicsWorld& AddPhysics(Engine& engine);

// Registers the collider, rigid body and character controller types.
void RegisterPhysicsTypes();

}  // namespace mk
