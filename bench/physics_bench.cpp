// Cost of the physics of a crowded fight's game frame: 500 walking character controllers among
// 100 tower trigger volumes and 200 flying bodies. As in the game, a frame is 1/60 s: every
// walker makes one move (its step ahead, then its fall) and the world takes its 0.02 s steps
// as they fall due (five in six frames). The same world is run twice, once through our physics
// layer and once written directly against the collision library with the same shapes, the
// same trigger scheme (no-response bodies read from the contact manifolds), the same
// controller sweeps and the same contact bookkeeping; the ratio is what our layer costs.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/reflect.h"

namespace {

// The counts, shapes and speeds from here to kMoveIterations feed both worlds, so a change keeps
// the comparison fair. The numbers written directly in the constructors (zone size, ball radius,
// floor margin) appear once per world and must be changed in pairs.
constexpr int kControllers = 500;
constexpr int kTriggers = 100;
constexpr int kBodies = 200;
constexpr float kDt = 0.02f;            // a physics step
constexpr double kFrame = 1.0 / 60.0;  // a game frame
constexpr float kFall = -9.81f * static_cast<float>(kFrame) * static_cast<float>(kFrame);  // a grounded walker's fall a frame
constexpr float kArena = 40.0f;  // half extent of the square arena
constexpr float kWalkSpeed = 2.0f;
constexpr float kRadius = 0.4f;
constexpr float kHeight = 1.8f;
constexpr float kSkin = 0.01f;
constexpr int kMoveIterations = 4;
// Warm-up frames run before the clock starts, but their events are still counted, which is why
// EventsPerFrame adds them to its divisor.
constexpr int kWarmUpFrames = 60;
constexpr int kTimedFrames = 600;

// Start positions and motions, shared by both worlds.
struct Layout {
    std::vector<glm::vec3> triggerAt, walkerAt, walkerDir, bodyAt, bodyVelocity;
};

// The fixed seed makes each call return the same layout, so the two benchmarks can build their own
// copy and still run the same fight.
Layout MakeLayout() {
    Layout l;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < kTriggers; ++i) {
        // A 10 by 10 grid with 8 between centres, from -36 to 36 on both axes. For i = 23 the
        // column is 3 and the row 2, giving x = -12 and z = -20.
        const float x = -kArena + 4 + (i % 10) * 8.0f, z = -kArena + 4 + (i / 10) * 8.0f;
        l.triggerAt.emplace_back(x, 1.0f, z);
    }
    for (int i = 0; i < kControllers; ++i) {
        // The capsule's centre starts at 0.9 + 0.01, which leaves its lowest point one skin width
        // above the floor's top at y = 0.
        l.walkerAt.emplace_back(u(rng) * (kArena - 1), kHeight / 2 + kSkin, u(rng) * (kArena - 1));
        // u + 1 lies between 0 and 2, so the angle covers the full circle.
        const float a = (u(rng) + 1) * 3.14159265f;
        l.walkerDir.emplace_back(std::cos(a), 0, std::sin(a));
    }
    for (int i = 0; i < kBodies; ++i) {
        l.bodyAt.emplace_back(u(rng) * (kArena - 1), 4 + (u(rng) + 1) * 4, u(rng) * (kArena - 1));
        // Vertical motion is damped before normalizing, so bodies fly mostly sideways, all at
        // speed 5.
        l.bodyVelocity.push_back(glm::normalize(glm::vec3(u(rng), u(rng) * 0.3f, u(rng))) * 5.0f);
    }
    return l;
}

// Walkers turn round at the arena's edge; bodies bounce off an invisible box.
glm::vec3 Steer(const glm::vec3& at, glm::vec3 dir) {
    // The product test flips a direction only while it points outwards. At x = 39.2 a dir.x of 0.5
    // becomes -0.5; on the next frame the walker may still be past 39, but the product is now
    // negative, so it keeps heading back instead of flipping again.
    if (std::abs(at.x) > kArena - 1 && at.x * dir.x > 0) dir.x = -dir.x;
    if (std::abs(at.z) > kArena - 1 && at.z * dir.z > 0) dir.z = -dir.z;
    return dir;
}
glm::vec3 Bounce(const glm::vec3& at, glm::vec3 v) {
    v = Steer(at, v);
    // The same outward-only rule holds for height, between 3 and 12. Start heights run from 4 to
    // 12, so no body begins below the lower bound.
    if ((at.y < 3 && v.y < 0) || (at.y > 12 && v.y > 0)) v.y = -v.y;
    return v;
}
glm::vec3 WalkDelta(const glm::vec3& dir) { return dir * (kWalkSpeed * static_cast<float>(kFrame)); }

// Physics steps as the engine takes them: those due by the end of each frame.
struct StepClock {
    double due = 0;
    int StepsThisFrame() {
        // With 1/60 s added per frame and 0.02 s taken per step, the first frame takes no step
        // (0.0167 due), the second takes one and leaves 0.0133, and the remainder shrinks to about
        // zero by the sixth. The 1e-9 keeps rounding from pushing that sixth frame's step into the
        // next one.
        due += kFrame;
        int n = 0;
        for (; due + 1e-9 >= kDt; due -= kDt) ++n;
        return n;
    }
};

// ---- through the engine -------------------------------------------------------------------

class ZoneCounter : public mk::Component {
    MK_TYPE(ZoneCounter)
public:
    // Sums the callbacks of one zone; Events() adds up the zones. It counts from construction,
    // warm-up included.
    long events = 0;
    void OnTriggerEnter(mk::Collider&) override { ++events; }
    void OnTriggerStay(mk::Collider&) override { ++events; }
    void OnTriggerLeave(mk::Collider&) override { ++events; }
    void OnCollision(const mk::Collision& c) override { events += static_cast<long>(c.contacts.size()); }
};
void ZoneCounter::Reflect(mk::TypeBuilder<ZoneCounter>&) {}

struct EngineWorld {
    // Declared before physics because members are built in declaration order and AddPhysics needs
    // a constructed engine.
    mk::Engine engine;
    mk::PhysicsWorld& physics;
    std::vector<mk::CharacterController*> walkers;
    std::vector<glm::vec3> dirs;
    std::vector<mk::Rigidbody*> bodies;
    std::vector<ZoneCounter*> counters;

    explicit EngineWorld(const Layout& l) : physics(mk::AddPhysics(engine)) {
        mk::RegisterComponent<ZoneCounter>();
        mk::SceneObject* floor = engine.CreateObject("Floor");
        floor->transform().SetPosition({0, -0.5f, 0});
        // A full size of 90 by 1 by 90, centred at y = -0.5 so that its top is at y = 0. BareWorld
        // passes half extents (45, 0.5, 45) for the same box.
        floor->AddComponent<mk::BoxCollider>()->size = {2 * kArena + 10, 1, 2 * kArena + 10};
        for (const auto& at : l.triggerAt) {
            mk::SceneObject* o = engine.CreateObject("Zone");
            o->transform().SetPosition(at);
            auto* box = o->AddComponent<mk::BoxCollider>();
            box->size = {3, 2, 3};
            box->isTrigger = true;
            counters.push_back(o->AddComponent<ZoneCounter>());
        }
        for (size_t i = 0; i < l.walkerAt.size(); ++i) {
            mk::SceneObject* o = engine.CreateObject("Walker");
            o->transform().SetPosition(l.walkerAt[i]);
            auto* cc = o->AddComponent<mk::CharacterController>();
            cc->radius = kRadius;
            cc->height = kHeight;
            cc->skinWidth = kSkin;
            walkers.push_back(cc);
            dirs.push_back(l.walkerDir[i]);
        }
        for (size_t i = 0; i < l.bodyAt.size(); ++i) {
            mk::SceneObject* o = engine.CreateObject("Body");
            o->transform().SetPosition(l.bodyAt[i]);
            auto* rb = o->AddComponent<mk::Rigidbody>();
            rb->useGravity = false;
            rb->velocity = l.bodyVelocity[i];
            o->AddComponent<mk::SphereCollider>()->radius = 0.3f;
            bodies.push_back(rb);
        }
    }

    StepClock clock;
    // Calls the physics module directly instead of running a whole engine frame, so the other
    // phases stay out of the measurement. Steps come first, then each walker is steered from its
    // current position and moved.
    void Frame() {
        for (int n = clock.StepsThisFrame(); n > 0; --n) physics.FixedStep(engine, kDt);
        for (size_t i = 0; i < walkers.size(); ++i) {
            dirs[i] = Steer(walkers[i]->transform().position(), dirs[i]);
            walkers[i]->Move(WalkDelta(dirs[i]), {0, kFall, 0});
        }
        for (mk::Rigidbody* rb : bodies) rb->velocity = Bounce(rb->transform().position(), rb->velocity);
    }
    long Events() const {
        long n = 0;
        for (const ZoneCounter* c : counters) n += c->events;
        return n;
    }
};

// ---- the collision library alone ----------------------------------------------------------

enum Group : int { kStatic = 1, kTrigger = 2, kWalker = 4, kBody = 8 };

struct BareWorld {
    // The world is given pointers to the configuration, dispatcher, broadphase and solver, so
    // these must be declared ahead of it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    // Owns the bodies. A body's position in this vector is also its user index, from which the
    // pair keys are made, so entries must not be reordered or erased while pairs are kept.
    std::vector<std::unique_ptr<btRigidBody>> objects;
    std::vector<btRigidBody*> walkers, bodies;
    std::vector<glm::vec3> dirs, bodyPoses;
    btCapsuleShape* capsule = nullptr;
    // Trigger pairs of the last step, as (lower index, higher index) keys, sorted.
    std::vector<uint64_t> pairs, gathered;
    // Solid pairs of the last step and those being collected now, under the same key scheme.
    // Gather needs the old list to tell a new contact from a continuing one.
    std::vector<uint64_t> solidPairs, gatheredSolids;
    // Contact normals of the solid pairs that began in the latest step; refilled by each Gather.
    std::vector<btVector3> normals;
    long events = 0;

    btRigidBody* Add(btCollisionShape* shape, const btVector3& at, float mass, int flags, int group, int mask) {
        btVector3 inertia(0, 0, 0);
        // Mass 0 marks a body that forces do not move, in Bullet's convention, and its inertia
        // stays zero.
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        // There is no motion state, so the start pose comes from here and later poses are read
        // from the body's own world transform.
        info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), at);
        objects.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody* b = objects.back().get();
        b->setUserIndex(static_cast<int>(objects.size() - 1));
        b->setCollisionFlags(b->getCollisionFlags() | flags);
        // A kinematic walker is moved from outside the solver, so it must not fall asleep when the
        // simulation sees no velocity.
        if (flags & btCollisionObject::CF_KINEMATIC_OBJECT) b->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(b, group, mask);
        // Bullet puts static bodies to sleep when they are added and skips pairs in which both
        // bodies are inactive. Keeping the zone active keeps its contacts updated even when the
        // body inside it has gone to sleep.
        if (flags & btCollisionObject::CF_NO_CONTACT_RESPONSE) b->setActivationState(DISABLE_DEACTIVATION);
        return b;
    }

    explicit BareWorld(const Layout& l) {
        // Ordered pairs here and an unshuffled solver order on the next line make the simulation
        // repeatable from run to run.
        world.getDispatchInfo().m_deterministicOverlappingPairs = true;
        world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
        // Only active objects get their bounding boxes refreshed in a step. Walkers also move
        // between steps, so Move refreshes their boxes itself.
        world.setForceUpdateAllAabbs(false);
        world.setGravity(btVector3(0, -9.81f, 0));
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(kArena + 5, 0.5f, kArena + 5)));
        // The floor's mask accepts bodies alone, so walkers form no contact pairs with it. They
        // still find the floor through their sweeps, which query as kBody.
        Add(shapes.back().get(), btVector3(0, -0.5f, 0), 0, 0, kStatic, kBody);
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(1.5f, 1, 1.5f)));
        btCollisionShape* zone = shapes.back().get();
        for (const auto& at : l.triggerAt)
            Add(zone, btVector3(at.x, at.y, at.z), 0, btCollisionObject::CF_NO_CONTACT_RESPONSE, kTrigger,
                kWalker | kBody);
        // Bullet's capsule height is the distance between the two sphere centres, hence 1.8 - 2 *
        // 0.4 = 1.0. One shape serves every walker and every sweep.
        shapes.push_back(std::make_unique<btCapsuleShape>(kRadius, kHeight - 2 * kRadius));
        capsule = static_cast<btCapsuleShape*>(shapes.back().get());
        for (size_t i = 0; i < l.walkerAt.size(); ++i) {
            const auto& at = l.walkerAt[i];
            walkers.push_back(Add(capsule, btVector3(at.x, at.y, at.z), 0, btCollisionObject::CF_KINEMATIC_OBJECT,
                                  kWalker, kTrigger | kBody));
            dirs.push_back(l.walkerDir[i]);
        }
        shapes.push_back(std::make_unique<btSphereShape>(0.3f));
        btCollisionShape* ball = shapes.back().get();
        for (size_t i = 0; i < l.bodyAt.size(); ++i) {
            const auto& at = l.bodyAt[i];
            btRigidBody* b = Add(ball, btVector3(at.x, at.y, at.z), 1, 0, kBody, kStatic | kTrigger | kWalker | kBody);
            // Adding the body has already given it the world's gravity. The flag stops the world
            // from assigning it again, and the next line clears the value already set.
            b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            b->setGravity(btVector3(0, 0, 0));
            const auto& v = l.bodyVelocity[i];
            b->setLinearVelocity(btVector3(v.x, v.y, v.z));
            bodies.push_back(b);
        }
        bodyPoses.resize(bodies.size());
    }

    // Collects the nearest hit that opposes the motion. The direction must be a unit vector for
    // the threshold in addSingleResult to hold.
    struct Sweep : btCollisionWorld::ConvexResultCallback {
        const btCollisionObject* self;
        btVector3 direction;
        btVector3 normal{0, 0, 0};
        bool hit = false;
        Sweep(const btCollisionObject* s, const btVector3& d) : self(s), direction(d) {
            // Filtering works both ways: the target's mask must also accept this group. The floor
            // accepts only kBody, and walkers accept kTrigger and kBody, so sweeping as kWalker
            // would miss both. Zones are left out because kTrigger is not in the sweep's mask.
            m_collisionFilterGroup = kBody;
            m_collisionFilterMask = kStatic | kWalker | kBody;
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            // The swept capsule starts where its own body stands, so without this test the walker
            // would block itself.
            return proxy->m_clientObject != self && ConvexResultCallback::needsCollision(proxy);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            const btVector3 n = normalInWorldSpace
                                    ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            // Ignores surfaces the capsule moves along or away from. Walking level over the floor
            // gives a dot product of 0 and is dropped, while falling onto it gives -1 and is kept.
            // Returning the old fraction leaves the search range unchanged.
            if (n.dot(direction) > -1e-5f) return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            normal = n;
            hit = true;
            return r.m_hitFraction;
        }
    };

    // Writes fraction and normal only on a hit. The two points must differ, because their
    // difference is normalized; Slide ensures this by stopping on very short moves.
    bool SweepCapsule(const btCollisionObject* self, const btVector3& from, const btVector3& to, float& fraction,
                      btVector3& normal) {
        Sweep cb(self, (to - from).normalized());
        world.convexSweepTest(capsule, btTransform(btQuaternion::getIdentity(), from),
                              btTransform(btQuaternion::getIdentity(), to), cb);
        if (!cb.hit) return false;
        fraction = cb.m_closestHitFraction;
        normal = cb.normal.normalized();
        return true;
    }

    // The walk, then the fall from where it ended, and the ground check once, at the end.
    bool Move(btRigidBody* w, const btVector3& walk, const btVector3& fall) {
        btVector3 pos = w->getWorldTransform().getOrigin();
        Slide(w, pos, walk);
        w->setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
        // Setting the transform does not move the broadphase box, so later queries would look for
        // the walker at its old place.
        world.updateSingleAabb(w);
        // Whether the walk touched ground is discarded; only the fall and the probe below decide.
        bool grounded = Slide(w, pos, fall);
        if (!grounded) {
            float fraction = 1;
            btVector3 n;
            // Looks 0.04 further down. The fall is only about 0.0027 a frame, while a landing
            // leaves a gap of about 0.01, so roughly three falls out of four touch nothing
            // although the walker stands on the floor. The slope test is reached only after a hit,
            // when n has been set.
            grounded = SweepCapsule(w, pos, pos + btVector3(0, -(2 * kSkin + 0.02f), 0), fraction, n) &&
                       n.y() >= std::cos(45.0f * 3.14159265f / 180);
        }
        w->setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
        world.updateSingleAabb(w);
        return grounded;
    }

    // Moves pos along delta, and at each hit goes on with what remains of the motion along the
    // surface, for at most kMoveIterations sweeps. Motion left after that is dropped. Returns
    // whether a surface of 45 degrees or less was hit; pos is updated, the body's transform is
    // not.
    bool Slide(btRigidBody* w, btVector3& pos, const btVector3& delta) {
        const float walkable = std::cos(45.0f * 3.14159265f / 180);
        bool grounded = false;
        btVector3 remaining = delta;
        for (int iter = 0; iter < kMoveIterations; ++iter) {
            const float len = remaining.length();
            if (len < 1e-6f) break;
            float fraction = 1;
            btVector3 n;
            if (!SweepCapsule(w, pos, pos + remaining, fraction, n)) {
                pos += remaining;
                break;
            }
            const btVector3 dir = remaining / len;
            pos += dir * (fraction * len);
            if (n.y() >= walkable) {
                grounded = true;
            } else if (n.y() > 0) {
                // Too steep to stand on, so it is treated as an upright wall: a normal of (0.8,
                // 0.6, 0) becomes (1, 0, 0). Otherwise sliding along the slope would lift the
                // walker.
                btVector3 flat(n.x(), 0, n.z());
                if (flat.length() > 1e-4f) n = flat.normalized();
            }
            // Backs off by the skin so that the next sweep does not start in contact.
            pos += n * kSkin;
            btVector3 rest = remaining - dir * (fraction * len);
            // Takes out only the part that pushes into the surface. With a rest of (0.03, 0, 0.04)
            // and a normal of (-1, 0, 0), into is -0.03 and the rest becomes (0, 0, 0.04).
            const float into = rest.dot(n);
            if (into < 0) rest -= n * into;
            remaining = rest;
        }
        return grounded;
    }

    static uint64_t Key(int a, int b) {
        // Gives the same key for both argument orders, as the manifold may list the bodies either
        // way round: (7, 3) and (3, 7) both put 3 in the high half and 7 in the low half.
        return a < b ? (uint64_t(a) << 32) | uint32_t(b) : (uint64_t(b) << 32) | uint32_t(a);
    }

    void Gather() {
        gathered.clear();
        gatheredSolids.clear();
        normals.clear();
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const int points = m->getNumContacts();
            // A manifold can outlive its contact points while the bounding boxes still overlap, so
            // an empty one means no touch.
            if (points == 0) continue;
            bool deep = false;
            // Bullet also keeps points that are close but still apart, with a positive distance.
            // Only a point at zero or below counts as touching.
            for (int j = 0; j < points && !deep; ++j) deep = m->getContactPoint(j).getDistance() <= 0;
            const btCollisionObject* a = m->getBody0();
            const btCollisionObject* b = m->getBody1();
            const uint64_t key = Key(a->getUserIndex(), b->getUserIndex());
            if (!a->hasContactResponse() || !b->hasContactResponse()) {
                if (deep) gathered.push_back(key);
            } else if (deep || std::binary_search(solidPairs.begin(), solidPairs.end(), key)) {
                // A solid pair starts with a real touch but continues as long as any contact point
                // remains, so a small separation does not end it and report it as new again.
                // Trigger pairs get no such allowance.
                gatheredSolids.push_back(key);
                if (!std::binary_search(solidPairs.begin(), solidPairs.end(), key))
                    for (int j = 0; j < points; ++j) normals.push_back(m->getContactPoint(j).m_normalWorldOnB);
            }
        }
        // Sorted because these lists become the ones searched by the next call.
        std::sort(gathered.begin(), gathered.end());
        std::sort(gatheredSolids.begin(), gatheredSolids.end());
        size_t left = 0;
        // Counts the old pairs missing from this step. With old pairs {A, B} and current pairs {B,
        // C}, left is 1 and the step adds 2 + 1 = 3 events.
        for (uint64_t k : pairs) left += std::binary_search(gathered.begin(), gathered.end(), k) ? 0 : 1;
        // What the zones hear: an enter or a stay per current pair, a leave per vanished one.
        events += static_cast<long>(gathered.size() + left);
        // Swapping must wait until the old lists have been compared. It also keeps both buffers'
        // capacity for the next step.
        pairs.swap(gathered);
        solidPairs.swap(gatheredSolids);
    }

    StepClock clock;
    void Frame() {
        for (int n = clock.StepsThisFrame(); n > 0; --n) Step();
        for (size_t i = 0; i < walkers.size(); ++i) {
            const btVector3& o = walkers[i]->getWorldTransform().getOrigin();
            dirs[i] = Steer({o.x(), o.y(), o.z()}, dirs[i]);
            const glm::vec3 d = WalkDelta(dirs[i]);
            Move(walkers[i], btVector3(d.x, d.y, d.z), btVector3(0, kFall, 0));
        }
    }

    void Step() {
        for (btRigidBody* b : bodies) {
            const btVector3& o = b->getWorldTransform().getOrigin();
            const btVector3& v = b->getLinearVelocity();
            const glm::vec3 nv = Bounce({o.x(), o.y(), o.z()}, {v.x(), v.y(), v.z()});
            // Writes the velocity only when Bounce changed it, and wakes the body first so that a
            // sleeping one takes up the new motion.
            if (nv != glm::vec3(v.x(), v.y(), v.z())) {
                b->activate(true);
                b->setLinearVelocity(btVector3(nv.x, nv.y, nv.z));
            }
        }
        // With zero substeps Bullet advances once by exactly kDt and does not use its own time
        // accumulator; StepClock already decides how many steps are due.
        world.stepSimulation(kDt, 0);
        // What the game needs back: where each body went.
        for (size_t i = 0; i < bodies.size(); ++i) {
            const btVector3& o = bodies[i]->getWorldTransform().getOrigin();
            bodyPoses[i] = {o.x(), o.y(), o.z()};
        }
        Gather();
    }
};

// Set by the bare benchmark and read by the engine one, which is registered after it. It stays 0
// if the bare run was filtered out, and the ratio is then not reported.
double g_bareNsPerFrame = 0;

// Nanoseconds of this thread's CPU time: on a busy machine, the time spent waiting for a core
// does not count.
double ThreadNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Works for any world with a Frame() method. Each benchmark iteration is a batch of 600 frames
// between two clock readings, so four iterations average 2400 frames. Returns nanoseconds per
// frame, while the counter shows microseconds.
template <class World>
double TimeFrames(benchmark::State& state, World& w) {
    for (int i = 0; i < kWarmUpFrames; ++i) w.Frame();
    double total = 0;
    long frames = 0;
    for (auto _ : state) {
        const double start = ThreadNs();
        for (int i = 0; i < kTimedFrames; ++i) w.Frame();
        total += ThreadNs() - start;
        frames += kTimedFrames;
    }
    const double perFrame = total / static_cast<double>(frames);
    state.counters["us_per_frame"] = perFrame / 1000.0;
    return perFrame;
}

// Divides by every frame run, warm-up included: 4 * 600 + 60 = 2460. Similar values from both
// worlds indicate that they did comparable work.
double EventsPerFrame(const benchmark::State& state, long events) {
    return static_cast<double>(events) / static_cast<double>(state.iterations() * kTimedFrames + kWarmUpFrames);
}

void BM_BareBulletFrame(benchmark::State& state) {
    const Layout layout = MakeLayout();
    BareWorld w(layout);
    g_bareNsPerFrame = TimeFrames(state, w);
    state.counters["events_per_frame"] = EventsPerFrame(state, w.events);
}
BENCHMARK(BM_BareBulletFrame)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_EnginePhysicsFrame(benchmark::State& state) {
    const Layout layout = MakeLayout();
    EngineWorld w(layout);
    const double perFrame = TimeFrames(state, w);
    state.counters["events_per_frame"] = EventsPerFrame(state, w.Events());
    if (g_bareNsPerFrame > 0) {
        state.counters["vs_bare"] = perFrame / g_bareNsPerFrame;
        std::printf("engine layer / bare library, one game frame: %.3f (%.1f us vs %.1f us)\n",
                    perFrame / g_bareNsPerFrame, perFrame / 1000, g_bareNsPerFrame / 1000);
    }
}
BENCHMARK(BM_EnginePhysicsFrame)->Unit(benchmark::kMillisecond)->Iterations(4);

// ---- towers looking for enemies --------------------------------------------------------------
// A board of 500 static tiles (and tower bases), 40 towers each asking every frame which
// enemies are in range. With `movers` > 0 that many enemies are moved by code first, as the
// path walkers do, so the frame's first query has something to bring into the world.

constexpr int kTiles = 500;
constexpr int kTowers = 40;
constexpr int kTileLayer = 3;
constexpr int kEnemyLayer = 6;
constexpr int kQueryFrames = 200;

// Runs the engine's overlap query for each tower, with the tiles on a layer that the query mask
// leaves out.
struct TowerBoard {
    mk::Engine engine;
    mk::PhysicsWorld& physics;
    std::vector<glm::vec3> towers;
    std::vector<mk::SceneObject*> enemies;
    long found = 0;
    int frame = 0;

    explicit TowerBoard(int movers) : physics(mk::AddPhysics(engine)) {
        for (int i = 0; i < kTiles; ++i) {
            mk::SceneObject* board = engine.CreateObject("Tile");
            board->SetLayer(kTileLayer);
            // 25 columns by 20 rows, spaced 2 apart to match the tile size. Tile 57 is in column 7
            // and row 2, at x = -11 and z = -16.
            board->transform().SetPosition({(i % 25) * 2.0f - 25, 0, (i / 25) * 2.0f - 20});
            // Tiles sit under a row parent in content; keep one level of nesting here too.
            mk::SceneObject* tile = engine.CreateObject("Face", board);
            tile->SetLayer(kTileLayer);
            tile->AddComponent<mk::BoxCollider>()->size = {2, 0.2f, 2};
        }
        // Eight columns by five rows, from -21 to 21 in x and -16 to 16 in z.
        for (int i = 0; i < kTowers; ++i) towers.emplace_back((i % 8) * 6.0f - 21, 0.5f, (i / 8) * 8.0f - 16);
        for (int i = 0; i < movers; ++i) {
            mk::SceneObject* e = engine.CreateObject("Enemy");
            e->SetLayer(kEnemyLayer);
            e->transform().SetPosition({i * 1.5f - 15, 0.6f, 0});
            e->AddComponent<mk::Rigidbody>()->isKinematic = true;
            e->AddComponent<mk::CapsuleCollider>()->radius = 0.3f;
            enemies.push_back(e);
        }
        // Done once after all objects are placed, ahead of the first query.
        physics.SyncTransforms();
    }

    void Frame() {
        ++frame;
        for (size_t i = 0; i < enemies.size(); ++i) {
            // Each enemy advances 0.05 a frame and wraps after 48, so x stays from -24 up to 24.
            // At frame 100 enemy 2 has 5 + 3 = 8, giving x = -16. The five z lanes coincide with
            // the tower rows, so enemies keep passing through the towers' range.
            const float x = std::fmod(frame * 0.05f + static_cast<float>(i) * 1.5f, 48.0f) - 24;
            enemies[i]->transform().SetPosition({x, 0.6f, static_cast<float>(i % 5) * 8.0f - 16});
        }
        for (const glm::vec3& at : towers)
            found += static_cast<long>(physics.OverlapSphere(at, 3.0f, 1u << kEnemyLayer).size());
    }
};

void BM_TowerQueriesPerFrame(benchmark::State& state) {
    TowerBoard board(static_cast<int>(state.range(0)));
    // Untimed warm-up. These frames raise both found and frame, so the average below stays
    // consistent.
    for (int i = 0; i < 20; ++i) board.Frame();
    double total = 0;
    long frames = 0;
    for (auto _ : state) {
        // This benchmark measures elapsed wall time, unlike the two above, so waiting for a core
        // is included.
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kQueryFrames; ++i) board.Frame();
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        frames += kQueryFrames;
    }
    state.counters["us_per_frame"] = total / static_cast<double>(frames);
    state.counters["found_per_frame"] = static_cast<double>(board.found) / static_cast<double>(board.frame);
}
// Without movers the figure is the cost of the queries alone; with 20 it also includes moving the
// enemies and whatever the queries do to take in their new positions.
BENCHMARK(BM_TowerQueriesPerFrame)->ArgName("movers")->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
