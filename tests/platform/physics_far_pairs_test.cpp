// The pair pass's far pairs of spheres and capsules (platform/physics_narrow.h) against the
// collision library's own test: the gap between two round shapes is the distance the library
// finds for them; a pair noted apart is one the library's test leaves without a point for as
// long as the note holds, through thousands of random poses and moves; and a trigger beside a
// collider that walks in, along its edge a few millimetres in and out, and away reports, step for
// step, the touching the library's manifold shows.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "physics_fixture.h"
#include "platform/physics_narrow.h"

namespace {

using mk::detail::KnownApart;
using mk::detail::NoteApart;
using mk::detail::RoundCore;
using mk::detail::RoundCoreOf;
using mk::detail::RoundGap;
using mk::detail::Travel;

// A bare collision world of the library with two objects, tested by its own near callback.
struct BareWorld {
    static btDefaultCollisionConstructionInfo SmallPools() {
        btDefaultCollisionConstructionInfo info;  // the default pools take megabytes to set up
        info.m_defaultMaxPersistentManifoldPoolSize = 8;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 8;
        return info;
    }
    btDefaultCollisionConfiguration config{SmallPools()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::unique_ptr<btCollisionShape> shapes[2];
    btCollisionObject objects[2];

    BareWorld(std::unique_ptr<btCollisionShape> a, std::unique_ptr<btCollisionShape> b) {
        shapes[0] = std::move(a);
        shapes[1] = std::move(b);
        for (int i = 0; i < 2; ++i) {
            objects[i].setCollisionShape(shapes[i].get());
            world.addCollisionObject(&objects[i]);
        }
    }
    ~BareWorld() {
        for (auto& o : objects) world.removeCollisionObject(&o);
    }
    void Put(int i, const btTransform& pose) { objects[i].setWorldTransform(pose); }
    btBroadphasePair* Pair() {
        return broadphase.getOverlappingPairCache()->findPair(objects[0].getBroadphaseHandle(),
                                                              objects[1].getBroadphaseHandle());
    }
    const btPersistentManifold* Manifold() const {
        return dispatcher.getNumManifolds() ? dispatcher.getManifoldByIndexInternal(0) : nullptr;
    }
    int Points() const { return Manifold() ? Manifold()->getNumContacts() : 0; }
    bool Touching() const {
        for (int i = 0; i < Points(); ++i)
            if (Manifold()->getContactPoint(i).getDistance() <= 0) return true;
        return false;
    }
};

// A sphere, or a capsule of any length, with sizes from a tower's reach to a bullet's.
std::unique_ptr<btCollisionShape> RandomRoundShape(std::mt19937& rng) {
    std::uniform_real_distribution<btScalar> unit(0, 1);
    if (unit(rng) < 0.5f) return std::make_unique<btSphereShape>(0.05f + 6 * unit(rng) * unit(rng));
    return std::make_unique<btCapsuleShape>(0.05f + 1.5f * unit(rng), unit(rng) < 0.2f ? 0.0f : 3 * unit(rng));
}

btQuaternion RandomTurn(std::mt19937& rng) {
    std::normal_distribution<btScalar> n(0, 1);
    btQuaternion q(n(rng), n(rng), n(rng), n(rng));
    return q.normalized();
}

btVector3 RandomDirection(std::mt19937& rng) {
    std::normal_distribution<btScalar> n(0, 1);
    btVector3 v(n(rng), n(rng), n(rng));
    return v.length2() > 1e-6f ? v.normalized() : btVector3(1, 0, 0);
}

RoundCore CoreOf(const btCollisionObject& o) {
    RoundCore c;
    EXPECT_TRUE(RoundCoreOf(*o.getCollisionShape(), o.getWorldTransform(), c));
    return c;
}

// Both shapes at random poses near one another, anywhere within 60 m of the origin.
void PutNear(BareWorld& w, std::mt19937& rng) {
    std::uniform_real_distribution<btScalar> place(-60, 60), unit(0, 1);
    const btVector3 at(place(rng), place(rng), place(rng));
    const btScalar reach = w.shapes[0]->getAngularMotionDisc() + w.shapes[1]->getAngularMotionDisc();
    w.Put(0, btTransform(RandomTurn(rng), at));
    w.Put(1, btTransform(RandomTurn(rng), at + RandomDirection(rng) * reach * (0.2f + 0.9f * unit(rng))));
}

TEST(FarPairs, GapIsTheDistanceTheLibraryFinds) {
    std::mt19937 rng(7);
    int apart = 0, found = 0;
    for (int n = 0; n < 10000; ++n) {
        BareWorld w(RandomRoundShape(rng), RandomRoundShape(rng));
        PutNear(w, rng);
        w.world.performDiscreteCollisionDetection();
        const double gap = RoundGap(CoreOf(w.objects[0]), CoreOf(w.objects[1]));
        if (!w.Manifold()) continue;  // the boxes do not overlap: no pair
        const double threshold = w.Manifold()->getContactBreakingThreshold();
        if (gap > threshold + 1e-3) {
            ++apart;
            EXPECT_EQ(w.Points(), 0) << "case " << n << ": gap " << gap;
        }
        if (w.Points() == 1) {
            ++found;
            EXPECT_NEAR(w.Manifold()->getContactPoint(0).getDistance(), gap, 2e-4) << "case " << n;
        }
    }
    EXPECT_GT(apart, 2000);
    EXPECT_GT(found, 2000);
}

// Sequences of random moves, small and large, turns and a resize now and then, with the note kept
// as the pair pass keeps it: a pair known to be apart is tested by the library all the same, which
// must leave its manifold empty.
TEST(FarPairs, PairNotedApartGetsNoPointFromTheLibraryWhileTheNoteHolds) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<btScalar> unit(0, 1);
    int known = 0, tested = 0;
    for (int n = 0; n < 1000; ++n) {
        BareWorld w(RandomRoundShape(rng), RandomRoundShape(rng));
        PutNear(w, rng);
        Travel travel[2];
        for (int i = 0; i < 2; ++i) travel[i].Note(w.objects[i], false);
        for (int step = 0; step < 80; ++step) {
            btBroadphasePair* before = w.Pair();
            const bool apart = before && KnownApart(*before, travel[0], travel[1]);
            const int pointsBefore = w.Points();
            w.world.performDiscreteCollisionDetection();
            if (btBroadphasePair* pair = w.Pair()) {
                if (apart) {
                    ++known;
                    EXPECT_EQ(pointsBefore, 0);
                    EXPECT_EQ(w.Points(), 0) << "sequence " << n << " step " << step;
                }
                ++tested;
                NoteApart(*pair, travel[0], travel[1]);
            }
            // One of the two moves: mostly a few centimetres, sometimes far, sometimes turning.
            const int i = step % 2;
            btTransform pose = w.objects[i].getWorldTransform();
            const btScalar r = unit(rng);
            bool resized = false;
            if (r < 0.7f) {
                pose.setOrigin(pose.getOrigin() + RandomDirection(rng) * 0.08f * unit(rng));
            } else if (r < 0.85f) {
                pose.setRotation(btQuaternion(RandomDirection(rng), 0.2f * unit(rng)) * pose.getRotation());
            } else if (r < 0.95f) {
                pose.setOrigin(pose.getOrigin() + RandomDirection(rng) * 2.0f * unit(rng));
            } else {
                w.shapes[i]->setLocalScaling(btVector3(1, 1, 1) * (0.8f + 0.4f * unit(rng)));
                w.world.updateSingleAabb(&w.objects[i]);
                resized = true;
            }
            w.Put(i, pose);
            travel[i].Note(w.objects[i], resized);
        }
    }
    EXPECT_GT(known, 10000);
    EXPECT_GT(tested, known);
}

// The game's world beside the bare library, a mover going in and out of a trigger sphere.
struct Mover {
    const char* name;
    physics_test::Shape shape;
    physics_test::Body body;
    bool turning;  // a capsule that also turns as it goes
};

class TriggerEdge : public physics_test::PhysicsTest, public ::testing::WithParamInterface<Mover> {};

TEST_P(TriggerEdge, TouchesOnTheStepsTheLibrarySays) {
    using physics_test::Shape;
    const Mover& m = GetParam();
    constexpr float kReach = 3.0f, kSize = 0.8f;
    mk::SceneObject* zone = Make("Zone", Shape::Sphere, mk::vec3(0), 2 * kReach, true);
    mk::SceneObject* mover = Make("Mover", m.shape, mk::vec3(2 * kReach, 0, 0), kSize, false, m.body);
    physics_test::ContactLog* log = Log(zone);

    std::unique_ptr<btCollisionShape> moverShape;
    btScalar moverRadius = kSize / 2;
    if (m.shape == Shape::Sphere) moverShape = std::make_unique<btSphereShape>(moverRadius);
    else moverShape = std::make_unique<btCapsuleShape>(moverRadius, 2 * kSize - kSize);
    BareWorld bare(std::make_unique<btSphereShape>(kReach), std::move(moverShape));
    bare.Put(0, btTransform::getIdentity());
    bare.Put(1, btTransform(btQuaternion::getIdentity(), btVector3(2 * kReach, 0, 0)));

    std::mt19937 rng(static_cast<unsigned>(m.shape) * 31 + static_cast<unsigned>(m.body));
    std::uniform_real_distribution<float> unit(0, 1);
    int touching = 0, changes = 0;
    bool was = false;
    float angle = 0, radius = 2 * kReach, turn = 0;
    for (int step = 0; step < 1500; ++step) {
        // Out in the corner of the trigger's box, in deep, and mostly along the edge within a few
        // centimetres of it, crossing it back and forth: steered by the gap the last step had.
        const int phase = (step / 100) % 5;
        const double want = phase == 0 ? 0.45 : phase == 2 ? -1.5 : 0.03 * std::sin(step * 0.21);
        const double gap = RoundGap(CoreOf(bare.objects[0]), CoreOf(bare.objects[1]));
        radius += std::clamp(static_cast<float>(want - gap), -0.06f, 0.06f) + 0.004f * (unit(rng) - 0.5f);
        angle += 0.01f + 0.02f * unit(rng);
        if (m.turning) turn += 0.05f;
        const mk::vec3 at(radius * std::cos(angle) * 0.8f, radius * 0.6f, radius * std::sin(angle) * 0.8f);
        physics_test::PhysicsTest::Place(mover, at);
        if (m.turning) mover->transform().SetRotation(glm::angleAxis(turn, glm::normalize(mk::vec3(1, 0.3f, 0.2f))));
        const mk::vec3 p = mover->transform().position();
        const mk::quat q = mover->transform().rotation();
        bare.Put(1, btTransform(m.shape == Shape::Controller ? btQuaternion::getIdentity() : btQuaternion(q.x, q.y, q.z, q.w),
                                btVector3(p.x, p.y, p.z)));
        physics->FixedStep(engine, physics_test::kStep);  // one step each time, whatever the frame clock's rounding
        bare.world.performDiscreteCollisionDetection();
        const std::vector<std::string> events = log->Take();
        const bool ours = std::find(events.begin(), events.end(), "enter Mover") != events.end() ||
                          std::find(events.begin(), events.end(), "stay Mover") != events.end();
        ASSERT_EQ(ours, bare.Touching()) << m.name << " step " << step << " at radius " << radius;
        touching += ours;
        changes += ours != was;
        was = ours;
    }
    EXPECT_GT(touching, 300);
    EXPECT_GT(changes, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Movers, TriggerEdge,
    ::testing::Values(Mover{"kinematic sphere", physics_test::Shape::Sphere, physics_test::Body::Kinematic, false},
                      Mover{"kinematic capsule", physics_test::Shape::Capsule, physics_test::Body::Kinematic, false},
                      Mover{"turning capsule", physics_test::Shape::Capsule, physics_test::Body::Kinematic, true},
                      Mover{"controller", physics_test::Shape::Controller, physics_test::Body::None, false}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

}  // namespace
