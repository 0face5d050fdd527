// Character controllers: an upright capsule swept through the world by Move(), sliding
// along what it hits, then checking for ground right below.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/physics_ground.h"
#include "platform/physics_internal.h"
#include "platform/physics_move_box.h"
#include "platform/physics_move_solids.h"

namespace mk {

namespace detail {

namespace {

constexpr int kMoveIterations = 4;

// The candidates of the move under way: Move searches for them, its sweeps read them, and it
// forgets them when it ends, so a sweep outside a move makes its own search. A move never starts
// another, and each thread has its own list.
thread_local MoveSolids moveSolids;

// Whether a controller's sweeps look at a solid at all: never at its own capsule (among the
// solids of its layer on every sweep), triggers, layers it does not meet, or its own colliders
// (weapons, ragdoll bones on child objects). None of it changes during a move.
bool MeetsInAMove(const PhysicsImpl& impl, const PhysicsSlot& self, const btBroadphaseProxy* proxy) {
    const PhysicsSlot* other = SlotOf(proxy);
    if (!other || other == &self || other->desc.trigger) return false;
    if (!impl.LayersMeet(self.desc.layer, other->desc.layer)) return false;
    return !other->owner->transform().IsChildOf(&self.owner->transform());
}

// Sweeps a controller's capsule, ignoring surfaces it is moving away from and, on a sweep that
// does not go down, whatever lies wholly below the capsule (the ground under a walk): only an
// upward face could meet it there, and such a face is one the capsule moves along, never into.
// Spheres and upright capsules that stay clear of the capsule's path (seen from above) are left
// out before the exact test: it could not find them (physics_ground.h).
struct Sweep : btCollisionWorld::ConvexResultCallback {
    btVector3 direction;
    float bottom;  // the capsule's lowest point along the sweep; -infinity on a sweep going down
    btVector3 from, to;  // the capsule's centre at the start and at the end of the sweep
    btScalar radius;     // the capsule's
    btVector3 normal{0, 0, 0};
    bool hit = false;
    Sweep(const btVector3& dir, float low, const btVector3& a, const btVector3& b, btScalar r)
        : direction(dir), bottom(low), from(a), to(b), radius(r) {}
    bool LeftOut(const btBroadphaseProxy* proxy) const {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return BelowTheCapsule(o) || ClearOfThePath(radius, from, to, *o);
    }
    bool BelowTheCapsule(const btCollisionObject* o) const {
        constexpr float kGap = 1e-4f;
        if (bottom == -std::numeric_limits<float>::infinity()) return false;  // a sweep going down
        btVector3 low, high;
        o->getCollisionShape()->getAabb(o->getWorldTransform(), low, high);
        return high.y() < bottom - kGap;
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

// Where a move's sweeps go: the walk and the fall as asked, the ground probe below them, and the
// skin width a slide backs off by at each of up to two surfaces it meets, sideways as far as a
// slide along them can take it. A slide that goes further makes its own search.
void FindMoveSolids(const PhysicsImpl& impl, const PhysicsSlot& s, const vec3& start, const vec3& walk,
                    const vec3& fall, float skin, float probe, const btVector3& shapeLow, const btVector3& shapeHigh) {
    const float side = glm::length(vec2(walk.x, walk.z)) + glm::length(vec2(fall.x, fall.z)) + 2 * skin;
    const float up = std::max(walk.y, 0.0f) + std::max(fall.y, 0.0f) + 2 * skin;
    const float down = std::max(-walk.y, 0.0f) + std::max(-fall.y, 0.0f) + probe + 2 * skin;
    const btVector3 centre = ToBt(start);
    moveSolids.Find(impl.broadphase, impl.layerMatrix[s.desc.layer & 31], centre - btVector3(side, down, side),
                    centre + btVector3(side, up, side), shapeLow, shapeHigh,
                    [&](const btBroadphaseProxy* p) { return MeetsInAMove(impl, s, p); });
}

// Forgets the move's candidates however the move ends, so that no sweep after it reads them.
struct MoveUnderWay {
    MoveUnderWay() = default;
    MoveUnderWay(const MoveUnderWay&) = delete;
    MoveUnderWay& operator=(const MoveUnderWay&) = delete;
    ~MoveUnderWay() { moveSolids.Forget(); }
};

// Whether the world gave the controller's body the box CapsuleWorldBox makes for `centre` (the
// pose its last box update had): then it makes the box of any other centre of this shape too.
bool BoxAsTheWorldMakesIt(const PhysicsSlot& s, const btVector3& shapeLow, const btVector3& shapeHigh,
                          const btVector3& centre) {
    const btBroadphaseProxy* proxy = s.body->getBroadphaseHandle();
    if (!proxy || !s.body->isStaticOrKinematicObject()) return false;
    btVector3 low, high;
    CapsuleWorldBox(shapeLow, shapeHigh, centre, low, high);
    for (int i = 0; i < 3; ++i)
        if (!(low[i] == proxy->m_aabbMin[i] && high[i] == proxy->m_aabbMax[i])) return false;
    return true;
}

}  // namespace

bool PhysicsImpl::SweepCapsule(const PhysicsSlot& s, const vec3& from, const vec3& to, float& fraction,
                               vec3& normal) const {
    const btVector3 dir = ToBt(glm::normalize(to - from));
    const auto* shape = static_cast<const btConvexShape*>(s.shape.get());
    MoveSolids& move = moveSolids;
    btVector3 shapeLow, shapeHigh;
    if (!move.ShapeBox(shapeLow, shapeHigh)) shape->getAabb(btTransform::getIdentity(), shapeLow, shapeHigh);
    float bottom = -std::numeric_limits<float>::infinity();
    if (dir.y() >= 0) bottom = std::min(from.y, to.y) + shapeLow.y();
    // Upright: the identity basis, which is what the identity rotation gives to the last bit.
    const btTransform a(btMatrix3x3::getIdentity(), ToBt(from));
    const btTransform b(btMatrix3x3::getIdentity(), ToBt(to));
    const btScalar radius = static_cast<const btCapsuleShape&>(*s.shape).getRadius();
    Sweep cb(dir, bottom, a.getOrigin(), b.getOrigin(), radius);
    // Triggers never stop a capsule, nor layers it does not meet: only the solid colliders of
    // the layers it meets that lie on this sweep's way are looked at, and only those the sweep
    // does not leave out are swept against, in the order the world's own sweep would take them
    // (of two hits at one distance, the first one counts).
    const SweepRay ray(a.getOrigin(), b.getOrigin());
    std::vector<btBroadphaseProxy*>* onTheWay = move.OnTheWay(ray, shapeLow, shapeHigh);
    if (!onTheWay) {
        onTheWay = &broadphase.FindSolids(layerMatrix[s.desc.layer & 31], ray, shapeLow, shapeHigh);
        std::erase_if(*onTheWay, [&](const btBroadphaseProxy* p) { return !MeetsInAMove(*this, s, p); });
    }
    std::vector<btBroadphaseProxy*>& near = *onTheWay;
    std::erase_if(near, [&](const btBroadphaseProxy* p) { return cb.LeftOut(p); });
    if (near.size() > 1) SolidsBroadphase::SortInWalkOrder(near);
    // A fall or a ground probe goes straight down; onto flat ground its hit is worked out
    // directly, as the general sweep would find it (physics_ground.h).
    const bool straightDown = from.x == to.x && from.z == to.z && to.y < from.y;
    const auto& capsule = static_cast<const btCapsuleShape&>(*s.shape);
    for (btBroadphaseProxy* p : near) {
        if (cb.m_closestHitFraction == 0) break;  // nothing comes nearer than a hit where it starts
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        const btCollisionShape* other = o->getCollisionShape();
        if (straightDown && other->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            btScalar share = 1;
            btVector3 point;
            const Drop drop = DropOntoBoxTop(capsule, a.getOrigin(), from.y - to.y,
                                             static_cast<const btBoxShape&>(*other), o->getWorldTransform(), share,
                                             point);
            if (drop == Drop::Misses) continue;
            if (drop == Drop::Lands) {
                if (share < cb.m_closestHitFraction) {
                    btCollisionWorld::LocalConvexResult hit(o, nullptr, btVector3(0, 1, 0), point, share);
                    cb.addSingleResult(hit, true);
                }
                continue;
            }
        }
        btCollisionWorld::objectQuerySingle(shape, a, b, o, other, o->getWorldTransform(), cb, 0);
    }
    if (!cb.hit) return false;
    fraction = cb.m_closestHitFraction;
    normal = glm::normalize(ToVec(cb.normal));
    return true;
}

namespace {

// What a move's slides and its ground probe take from the controller, worked out once a move.
struct SlideLimits {
    float skin;      // how far a slide backs off from what it meets
    float walkable;  // the least upward share of a normal that counts as ground
    explicit SlideLimits(const CharacterController& cc)
        : skin(std::max(cc.skinWidth, 1e-4f)),
          walkable(std::cos(glm::radians(std::clamp(cc.slopeLimit, 0.0f, 90.0f)))) {}
};

bool SlideBy(const PhysicsImpl& impl, const PhysicsSlot& s, const SlideLimits& limits, vec3& pos,
             const vec3& delta) {
    const float skin = limits.skin;
    const float walkable = limits.walkable;
    bool grounded = false;
    vec3 remaining = delta;
    for (int iter = 0; iter < kMoveIterations; ++iter) {
        const float len = glm::length(remaining);
        if (len < 1e-6f) break;
        float fraction = 1;
        vec3 n;
        if (!impl.SweepCapsule(s, pos, pos + remaining, fraction, n)) {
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
    return grounded;
}

}  // namespace

bool PhysicsImpl::Slide(const PhysicsSlot& s, const CharacterController& cc, vec3& pos, const vec3& delta) const {
    return SlideBy(*this, s, SlideLimits(cc), pos, delta);
}

void PhysicsImpl::Move(CharacterController& cc, const vec3& walk, const vec3& fall) {
    PhysicsSlot& s = *cc.slot_;
    SyncNew();
    Sync(s);
    Transform& t = cc.transform();
    const vec3 offset = s.desc.center * s.scale;
    vec3 pos = t.position() + offset;
    const SlideLimits limits(cc);
    const float skin = limits.skin;
    const vec3 probe(0, -(2 * skin + 0.02f), 0);
    btVector3 shapeLow, shapeHigh;
    s.shape->getAabb(btTransform::getIdentity(), shapeLow, shapeHigh);
    const MoveUnderWay underWay;
    FindMoveSolids(*this, s, pos, walk, fall, skin, -probe.y, shapeLow, shapeHigh);
    bool grounded = SlideBy(*this, s, limits, pos, walk);
    bool boxKnown = false;  // the walk's placing showed how the world boxes this capsule
    if (fall != vec3(0.0f)) {
        // The fall starts where the walk put the object, to the last bit, with the body
        // there too: the broadphase keeps its boxes padded by the motion it is shown, and
        // contacts persist by that, so it is shown both legs as it always was.
        Place(s, t, pos, offset);
        boxKnown = BoxAsTheWorldMakesIt(s, shapeLow, shapeHigh, s.body->getWorldTransform().getOrigin());
        pos = t.position() + offset;
        grounded = SlideBy(*this, s, limits, pos, fall);
    }
    const vec3& last = fall != vec3(0.0f) ? fall : walk;
    if (!grounded && last.y <= 0) {
        float fraction = 1;
        vec3 n;
        grounded = SweepCapsule(s, pos, pos + probe, fraction, n) && n.y >= limits.walkable;
    }
    cc.grounded_ = grounded;
    if (!boxKnown) {
        Place(s, t, pos, offset);
        return;
    }
    // The second placing of the move: its box nearly always lies in the leaf the first one fitted
    // (physics_move_box.h), and nothing touched the broadphase in between.
    t.SetPosition(pos - offset);
    s.version = t.version();
    s.body->setWorldTransform(btTransform(btMatrix3x3::getIdentity(), ToBt(pos)));
    btVector3 low, high;
    CapsuleWorldBox(shapeLow, shapeHigh, s.body->getWorldTransform().getOrigin(), low, high);
    if (!HandOverHeldBox(broadphase, s.body->getBroadphaseHandle(), low, high, world.getDispatcher()))
        world.updateSingleAabb(s.body.get());
}

void PhysicsImpl::Place(PhysicsSlot& s, Transform& t, const vec3& centre, const vec3& offset) {
    t.SetPosition(centre - offset);
    s.version = t.version();
    s.body->setWorldTransform(btTransform(btMatrix3x3::getIdentity(), ToBt(centre)));
    world.updateSingleAabb(s.body.get());
}

}  // namespace detail

void CharacterController::Move(const vec3& delta) { Move(delta, vec3(0.0f)); }

void CharacterController::Move(const vec3& walk, const vec3& fall) {
    if (!world_ || !slot_) {
        grounded_ = false;
        return;
    }
    world_->impl_->Move(*this, walk, fall);
}

}  // namespace mk
