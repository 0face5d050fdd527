// The physics module's front: the collider and body components, the scene's physics
// settings, the world's public calls, the colliders joining and leaving, and the step that
// runs the other units in turn (body sync, the simulation, contact delivery).
#include "platform/physics.h"

#include <utility>

#include "platform/physics_internal.h"
#include "platform/reflect.h"

namespace mk {

namespace detail {

namespace {
bool SkipsTest(const btBroadphasePair& pair);
}  // namespace

// ---- registration -------------------------------------------------------------------------

PhysicsImpl::PhysicsImpl() {
    layerMatrix.fill(~0u);
    filter.impl = this;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    dispatcher.setNearCallback(&PhysicsImpl::NearCallback);
    dispatcher.SetSkip(&SkipsTest);
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);
    world.getDispatchInfo().m_deterministicOverlappingPairs = true;
    world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
}

PhysicsImpl::~PhysicsImpl() {
    for (auto& s : slots) {
        if (s->body) world.removeRigidBody(s->body.get());
        s->collider->slot_ = nullptr;
        s->collider->world_ = nullptr;
    }
}

void PhysicsImpl::Register(PhysicsWorld& owner, Collider& c) {
    if (c.slot_) return;
    auto slot = std::make_unique<PhysicsSlot>();
    slot->collider = &c;
    slot->owner = &c.object();
    slot->id = c.InstanceId();
    slot->self.Reset(&c);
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
void PhysicsImpl::Forget(PhysicsSlot& s) {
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

void PhysicsImpl::DropForgottenPairs() {
    if (forgotten.empty()) return;
    auto dead = [](const Pair& p) { return p.a->dead || p.b->dead; };
    std::erase_if(triggerPairs, dead);
    std::erase_if(solidPairs, dead);
}

// Frees forgotten slots once nothing names them: no pair, no entry of `unbuilt`, no event
// being delivered (a receiver's query syncs, and would come here).
void PhysicsImpl::FreeForgotten() {
    if (delivering || forgotten.empty() || !unbuilt.empty()) return;
    DropForgottenPairs();
    forgotten.clear();
}

void PhysicsImpl::MarkObjectDirty(SceneObject& o) {
    for (const auto& comp : o.components())
        if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->slot_) c->slot_->bindDirty = true;
}

// ---- the step -----------------------------------------------------------------------------

void PhysicsImpl::Step(float dt) {
    SyncAll(true);  // with NoteMove for each slot: one pass over the colliders before the step
    world.stepSimulation(dt, 0);  // exactly one step of dt
    Pull();
    Gather();
    Deliver();
}

// Runs in the sync's pass, after the slot's own sync: nothing writes a pose between there and
// the step. A body that is not simulated is compared with what the last step saw of it (its
// pose, its shape's scaling and margin, read from the body), so whoever wrote a pose or resized
// a shape since, through any path, is seen; a rebuilt body starts unseen. While neither the
// slot's version nor the body's update revision moved, nothing wrote it (PhysicsSlot::seenVersion)
// and it is not read again.
void PhysicsImpl::NoteMove(PhysicsSlot& s) {
    if (s.desc.kind == BodyKind::Dynamic) {
        s.stepVelocity = s.body->getLinearVelocity();
        s.moved = true;
        simulated.push_back(&s);
        const btCollisionShape& shape = *s.body->getCollisionShape();
        s.reshaped = shape.getLocalScaling() != s.seenScaling || shape.getMargin() != s.seenMargin;
        s.seenScaling = shape.getLocalScaling();
        s.seenMargin = shape.getMargin();
        s.travel.Note(*s.body, s.reshaped);
        return;
    }
    if (!s.body) return;
    const btRigidBody& b = *s.body;
    if (s.seen && s.version == s.seenVersion && b.getUpdateRevisionInternal() == s.seenRevision) {
        s.moved = false;
        s.reshaped = false;
        return;
    }
    s.seenVersion = s.version;
    s.seenRevision = b.getUpdateRevisionInternal();
    const btCollisionShape& shape = *b.getCollisionShape();
    s.reshaped = s.seen && (shape.getLocalScaling() != s.seenScaling || shape.getMargin() != s.seenMargin);
    const bool same = s.seen && !s.reshaped && b.getWorldTransform() == s.seenPose;
    s.moved = !same;
    if (same) return;
    s.travel.Note(b, s.reshaped || !s.seen);
    s.seenPose = b.getWorldTransform();
    s.seenScaling = shape.getLocalScaling();
    s.seenMargin = shape.getMargin();
    s.seen = true;
}

// A pair the world has processed before whose two bodies did not move since (neither is
// simulated, neither pose nor shape changed: NoteMoves) would get the same contacts again:
// its manifold keeps those of the last step. A pair of round shapes the library found apart,
// with an empty manifold, is skipped while the two have not travelled the gap it had
// (physics_narrow.h): the library would find nothing either. New pairs and the others go the
// library's way. The rule reads the pair's own algorithm and note and its two slots' moves and
// odometers, which the sync pass wrote before the step and which no near callback writes (a
// callback makes and notes only its own pair), so the dispatcher asks it of every pair before
// the walk and leaves the skipped ones out (physics_dispatch.h).
namespace {
bool SkipsTest(const btBroadphasePair& pair) {
    if (!pair.m_algorithm) return false;
    const PhysicsSlot* a = SlotOf(pair.m_pProxy0);
    const PhysicsSlot* b = SlotOf(pair.m_pProxy1);
    if (!a || !b) return false;
    return (!a->moved && !b->moved) || KnownApart(pair, a->travel, b->travel);
}
}  // namespace

// A trigger pair one of whose shapes was resized in place (PhysicsImpl::Rescale keeps the body
// and its pairs) drops the contact points it kept before the library tests it again: the library
// refreshes kept points by the bodies' poses only, so with both poses unchanged a point found
// inside the old, larger shape stays as deep as it was, and a collider a shrunken trigger no
// longer reaches would stay inside for good. A trigger pair's points only tell whether it
// touches (Gather), so finding them afresh from the shapes as they are changes nothing else;
// solid pairs keep theirs, which the solver starts from.
void PhysicsImpl::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                               const btDispatcherInfo& info) {
    if (pair.m_algorithm) {
        const PhysicsSlot* a = SlotOf(pair.m_pProxy0);
        const PhysicsSlot* b = SlotOf(pair.m_pProxy1);
        if (a && b) {
            if ((a->reshaped || b->reshaped) && (a->desc.trigger || b->desc.trigger)) {
                thread_local btManifoldArray kept;
                kept.resize(0);
                pair.m_algorithm->getAllContactManifolds(kept);
                for (int i = 0; i < kept.size(); ++i) kept[i]->clearManifold();
            }
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    const PhysicsSlot* a = SlotOf(pair.m_pProxy0);
    const PhysicsSlot* b = SlotOf(pair.m_pProxy1);
    if (a && b) NoteApart(pair, a->travel, b->travel);
}

}  // namespace detail

using detail::BodyKind;
using detail::PhysicsImpl;
using detail::ToBt;
using detail::ToVec;

// ---- components ---------------------------------------------------------------------------

Collider::~Collider() {
    if (world_ && slot_) world_->impl_->Forget(*slot_);
}

Rigidbody* Collider::attachedRigidbody() const {
    for (const auto& c : object().components())
        if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

void Collider::Reflect(TypeBuilder<Collider>& b) {
    b.Field("center", &Collider::center).Field("isTrigger", &Collider::isTrigger);
}
void BoxCollider::Reflect(TypeBuilder<BoxCollider>& b) {
    b.Inherit<Collider>().Field("size", &BoxCollider::size).Above(0);
}
void SphereCollider::Reflect(TypeBuilder<SphereCollider>& b) {
    b.Inherit<Collider>().Field("radius", &SphereCollider::radius).Above(0);
}
void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& b) {
    b.Inherit<Collider>()
        .Field("radius", &CapsuleCollider::radius).Above(0)
        .Field("height", &CapsuleCollider::height).Above(0);
}
void Rigidbody::Reflect(TypeBuilder<Rigidbody>& b) {
    b.Field("mass", &Rigidbody::mass).AtLeast(0)
        .Field("velocity", &Rigidbody::velocity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("useGravity", &Rigidbody::useGravity);
}
void CharacterController::Reflect(TypeBuilder<CharacterController>& b) {
    b.Inherit<Collider>()
        .Field("radius", &CharacterController::radius).Above(0)
        .Field("height", &CharacterController::height).Above(0)
        .Field("slopeLimit", &CharacterController::slopeLimit).Range(0, 90)
        .Field("skinWidth", &CharacterController::skinWidth).AtLeast(0);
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

PhysicsWorld& AddPhysics(Engine& engine) {
    if (PhysicsWorld* existing = engine.module<PhysicsWorld>()) return *existing;
    PhysicsWorld& physics = engine.AddModule(std::make_unique<PhysicsWorld>());
    // Colliders that were already active join now.
    for (Collider* c : engine.FindComponents<Collider>())
        if (c->isActiveAndEnabled()) physics.ComponentActivated(*c);
    return physics;
}

}  // namespace mk
