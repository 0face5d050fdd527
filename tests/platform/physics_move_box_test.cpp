// A walker's box at the end of a move without a second full box update: the box the world makes
// for an upright kinematic capsule is CapsuleWorldBox's, and a box its leaf holds, handed over by
// HandOverHeldBox, leaves the broadphase exactly as its own setAabb does (boxes, leaves, both
// trees, stage lists, counters and pairs), through random walks and falls of many proxies.
#include "platform/physics_move_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/physics_internal.h"

namespace {

using mk::detail::CapsuleWorldBox;
using mk::detail::HandOverHeldBox;
using mk::detail::PhysicsSlot;
using mk::detail::SolidsBroadphase;

std::string Text(const btVector3& v) {
    return "(" + std::to_string(v.x()) + ", " + std::to_string(v.y()) + ", " + std::to_string(v.z()) + ")";
}

bool SameXyz(const btVector3& a, const btVector3& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); }

// The world's own box update for a kinematic capsule, against CapsuleWorldBox, for capsules of
// walker size and odd ones, near the origin and far out on the board.
TEST(CapsuleWorldBox, IsTheBoxTheWorldGivesAnUprightKinematicCapsule) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    struct Case {
        float radius, height;
        btVector3 centre;
    };
    std::vector<Case> cases = {
        {0.5f, 1.0f, btVector3(0, 1, 0)},          {0.3f, 1.2f, btVector3(-12.25f, 0.8125f, 40.1f)},
        {0.35f, 0.9f, btVector3(1e-7f, -3e-8f, 0)}, {2.0f, 0.001f, btVector3(250.3f, 17.7f, -199.9f)},
        {0.001f, 5.0f, btVector3(0.1f, 0.2f, 0.3f)},
    };
    std::mt19937 random(11);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    for (int i = 0; i < 20000; ++i)
        cases.push_back({uniform(0.05f, 1.5f), uniform(0.01f, 3.0f),
                         btVector3(uniform(-300, 300), uniform(-5, 30), uniform(-300, 300))});
    for (const Case& c : cases) {
        btCapsuleShape shape(c.radius, c.height);
        btRigidBody body(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &shape));
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setWorldTransform(btTransform(btMatrix3x3::getIdentity(), c.centre));
        world.addCollisionObject(&body);
        world.updateSingleAabb(&body);
        btVector3 shapeLow, shapeHigh, low, high;
        shape.getAabb(btTransform::getIdentity(), shapeLow, shapeHigh);
        CapsuleWorldBox(shapeLow, shapeHigh, c.centre, low, high);
        const btVector3 worldLow = body.getBroadphaseHandle()->m_aabbMin;
        const btVector3 worldHigh = body.getBroadphaseHandle()->m_aabbMax;
        world.removeCollisionObject(&body);
        ASSERT_TRUE(SameXyz(low, worldLow) && SameXyz(high, worldHigh))
            << "radius " << c.radius << ", height " << c.height << " at " << Text(c.centre) << ": made "
            << Text(low) << ".." << Text(high) << ", the world's " << Text(worldLow) << ".." << Text(worldHigh);
    }
}

// Two broadphases made alike, one moved only by setAabb, the other with every second box of a
// move handed over where its leaf holds it.
class TwoBroadphases : public ::testing::Test {
  protected:
    static constexpr int kThings = 160;

    void SetUp() override {
        random_.seed(5);
        slots_.resize(kThings);
        for (int i = 0; i < kThings; ++i) {
            slots_[i].desc.layer = Pick(3);
            slots_[i].desc.trigger = Chance(0.25f);
            const bool walker = Chance(0.7f);
            halves_.push_back(walker ? btVector3(0.42f, 0.92f, 0.42f)
                                     : btVector3(Uniform(0.3f, 3), Uniform(0.1f, 1), Uniform(0.3f, 3)));
            const btVector3 centre(Uniform(0, 25), Uniform(0, 2), Uniform(0, 25));
            for (Side& side : sides_) {
                side.objects.push_back(std::make_unique<btCollisionObject>());
                side.objects.back()->setUserPointer(&slots_[i]);
                side.proxies.push_back(side.broadphase.createProxy(centre - halves_[i], centre + halves_[i], 0,
                                                                   side.objects.back().get(),
                                                                   1 << slots_[i].desc.layer, -1, &side.dispatcher));
            }
        }
    }

    void TearDown() override {
        for (Side& side : sides_)
            for (btBroadphaseProxy* p : side.proxies) side.broadphase.destroyProxy(p, &side.dispatcher);
    }

    // Everything the two broadphases hold that a later step or search reads, alike.
    void ExpectAlike(const std::string& when) {
        SolidsBroadphase& a = sides_[0].broadphase;
        SolidsBroadphase& b = sides_[1].broadphase;
        ASSERT_EQ(a.m_updates_call, b.m_updates_call) << when;
        ASSERT_EQ(a.m_updates_done, b.m_updates_done) << when;
        ASSERT_EQ(a.m_needcleanup, b.m_needcleanup) << when;
        ASSERT_EQ(a.m_newpairs, b.m_newpairs) << when;
        for (int i = 0; i < kThings; ++i) {
            const auto* p = static_cast<const btDbvtProxy*>(sides_[0].proxies[i]);
            const auto* q = static_cast<const btDbvtProxy*>(sides_[1].proxies[i]);
            ASSERT_TRUE(SameXyz(p->m_aabbMin, q->m_aabbMin) && SameXyz(p->m_aabbMax, q->m_aabbMax)) << when;
            ASSERT_EQ(p->stage, q->stage) << when;
            ASSERT_TRUE(SameXyz(p->leaf->volume.Mins(), q->leaf->volume.Mins()) &&
                        SameXyz(p->leaf->volume.Maxs(), q->leaf->volume.Maxs()))
                << when << ", thing " << i;
        }
        for (int stage = 0; stage <= btDbvtBroadphase::STAGECOUNT; ++stage)
            ASSERT_EQ(StageList(a, stage), StageList(b, stage)) << when << ", stage " << stage;
        for (int set = 0; set < 2; ++set) ASSERT_TRUE(SameTree(a.m_sets[set].m_root, b.m_sets[set].m_root)) << when;
        ASSERT_EQ(Pairs(a), Pairs(b)) << when;
        // The trees by layer, as a sweep's search reads them.
        const mk::detail::SweepRay ray(btVector3(0, 1, 0), btVector3(25, 1, 25));
        const btVector3 low(-1, -1, -1), high(1, 1, 1);
        ASSERT_EQ(Ids(a.FindSolids(~0u, ray, low, high)), Ids(b.FindSolids(~0u, ray, low, high))) << when;
    }

    static std::vector<int> StageList(const SolidsBroadphase& bp, int stage) {
        std::vector<int> ids;
        for (const btDbvtProxy* p = bp.m_stageRoots[stage]; p; p = p->links[1]) ids.push_back(p->m_uniqueId);
        return ids;
    }
    // The same shape, the same box at every node and the same proxy at every leaf.
    static bool SameTree(const btDbvtNode* a, const btDbvtNode* b) {
        if (!a || !b) return a == b;
        if (!SameXyz(a->volume.Mins(), b->volume.Mins()) || !SameXyz(a->volume.Maxs(), b->volume.Maxs())) return false;
        if (a->isleaf() || b->isleaf())
            return a->isleaf() && b->isleaf() &&
                   static_cast<const btBroadphaseProxy*>(a->data)->m_uniqueId ==
                       static_cast<const btBroadphaseProxy*>(b->data)->m_uniqueId;
        return SameTree(a->childs[0], b->childs[0]) && SameTree(a->childs[1], b->childs[1]);
    }
    static std::vector<std::pair<int, int>> Pairs(SolidsBroadphase& bp) {
        std::vector<std::pair<int, int>> ids;
        const btBroadphasePairArray& pairs = bp.getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i)
            ids.emplace_back(pairs[i].m_pProxy0->m_uniqueId, pairs[i].m_pProxy1->m_uniqueId);
        return ids;
    }
    static std::vector<int> Ids(const std::vector<btBroadphaseProxy*>& proxies) {
        std::vector<int> ids;
        for (const btBroadphaseProxy* p : proxies) ids.push_back(p->m_uniqueId);
        return ids;
    }

    btVector3 CentreOf(int i) const {
        const btBroadphaseProxy* p = sides_[0].proxies[i];
        return (p->m_aabbMin + p->m_aabbMax) / 2;
    }
    void SetBox(int side, int i, const btVector3& centre) {
        Side& s = sides_[side];
        s.broadphase.setAabb(s.proxies[i], centre - halves_[i], centre + halves_[i], &s.dispatcher);
    }

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random_); }
    bool Chance(float p) { return Uniform(0, 1) < p; }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    struct Side {
        btDefaultCollisionConfiguration config;
        btCollisionDispatcher dispatcher{&config};
        SolidsBroadphase broadphase;
        std::vector<std::unique_ptr<btCollisionObject>> objects;
        std::vector<btBroadphaseProxy*> proxies;
    };
    std::mt19937 random_;
    std::vector<PhysicsSlot> slots_;
    std::vector<btVector3> halves_;
    Side sides_[2];
};

TEST_F(TwoBroadphases, AHeldBoxHandedOverLeavesTheBroadphaseAsSetAabbDoes) {
    int handedOver = 0, refused = 0, fromFixedTree = 0;
    for (int step = 0; step < 60; ++step) {
        for (int m = 0; m < 40; ++m) {
            const int i = Pick(kThings);
            const btVector3 start = CentreOf(i);
            const bool fixed = static_cast<const btDbvtProxy*>(sides_[1].proxies[i])->stage ==
                               btDbvtBroadphase::STAGECOUNT;
            // A walk of a frame (now and then a long one), or none: the box handed over straight away.
            btVector3 walked = start;
            const bool walks = Chance(0.8f);
            if (walks) {
                const float reach = Chance(0.1f) ? 1.0f : 0.06f;
                walked += btVector3(Uniform(-reach, reach), Uniform(-0.01f, 0.01f), Uniform(-reach, reach));
                for (int side = 0; side < 2; ++side) SetBox(side, i, walked);
            }
            // A fall of a few millimetres, now and then a drop or a bounce far out of the leaf.
            const float drop = Chance(0.15f) ? 0.3f : 0.004f;
            const btVector3 fallen = walked + btVector3(Uniform(-1e-4f, 1e-4f), Uniform(-drop, drop), 0);
            SetBox(0, i, fallen);
            Side& b = sides_[1];
            if (HandOverHeldBox(b.broadphase, b.proxies[i], fallen - halves_[i], fallen + halves_[i], &b.dispatcher)) {
                ++handedOver;
            } else {
                ++refused;
                fromFixedTree += !walks && fixed;
                SetBox(1, i, fallen);
            }
            ExpectAlike("step " + std::to_string(step) + ", move " + std::to_string(m));
        }
        for (Side& side : sides_) side.broadphase.calculateOverlappingPairs(&side.dispatcher);
        ExpectAlike("after step " + std::to_string(step));
    }
    EXPECT_GT(handedOver, 500);
    EXPECT_GT(refused, 100);
    EXPECT_GT(fromFixedTree, 10);
}

}  // namespace
