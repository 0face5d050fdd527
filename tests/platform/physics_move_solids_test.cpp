// A walker's candidates for a whole move, searched for once: for every sweep that stays in the
// move's region they are what the broadphase's own search of the solids gives that sweep (less
// what the move's filter turned away), through many random worlds of boxes on several layers,
// some in the broadphase's fixed tree, and many random sweeps: along a walk, straight down,
// along one axis, standing still, grazing the region's edge. A sweep that leaves the region, or a
// move to nowhere, is handed back to the search.
#include "platform/physics_move_solids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/physics_internal.h"

namespace {

using mk::detail::MoveSolids;
using mk::detail::PhysicsSlot;
using mk::detail::SolidsBroadphase;
using mk::detail::SweepRay;

constexpr int kLayers = 4;

std::vector<int> Ids(std::vector<btBroadphaseProxy*> proxies) {
    std::vector<int> ids;
    for (const btBroadphaseProxy* p : proxies) ids.push_back(p->m_uniqueId);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A broadphase holding boxes of walker size and larger (tiles, the ground) on a few layers,
// solids and triggers, moved about so that some settle in the fixed tree and others keep moving.
class MoveSolidsWorld : public ::testing::Test {
  protected:
    void Fill(unsigned seed, int things, float region) {
        random_.seed(seed);
        slots_.resize(things);
        objects_.resize(things);
        for (int i = 0; i < things; ++i) {
            slots_[i].desc.layer = Pick(kLayers);
            slots_[i].desc.trigger = Chance(0.3f);
            objects_[i] = std::make_unique<btCollisionObject>();
            objects_[i]->setUserPointer(&slots_[i]);
            const btVector3 half =
                Chance(0.1f)
                    ? btVector3(Uniform(1, 6), Uniform(0.05f, 0.5f), Uniform(1, 6))
                    : btVector3(Uniform(0.2f, 0.6f), Uniform(0.4f, 1.0f), Uniform(0.2f, 0.6f));
            const btVector3 centre(Uniform(0, region), Uniform(-0.5f, 2), Uniform(0, region));
            halves_.push_back(half);
            proxies_.push_back(broadphase_.createProxy(centre - half, centre + half, 0,
                                                       objects_[i].get(), 1 << slots_[i].desc.layer,
                                                       -1, &dispatcher_));
        }
        for (int step = 0; step < 6; ++step) {
            for (int i = 0; i < things; ++i) {
                if (Chance(0.6f)) continue;
                const btVector3 half = halves_[i];
                btVector3 centre = (proxies_[i]->m_aabbMin + proxies_[i]->m_aabbMax) / 2;
                centre += btVector3(Uniform(-0.3f, 0.3f), 0, Uniform(-0.3f, 0.3f));
                broadphase_.setAabb(proxies_[i], centre - half, centre + half, &dispatcher_);
            }
            broadphase_.calculateOverlappingPairs(&dispatcher_);
        }
    }

    void TearDown() override {
        for (btBroadphaseProxy* p : proxies_) broadphase_.destroyProxy(p, &dispatcher_);
    }

    float Uniform(float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random_);
    }
    bool Chance(float p) { return Uniform(0, 1) < p; }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    btVector3 Within(const btVector3& low, const btVector3& high) {
        return btVector3(Uniform(low.x(), high.x()), Uniform(low.y(), high.y()),
                         Uniform(low.z(), high.z()));
    }

    std::mt19937 random_;
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    SolidsBroadphase broadphase_;
    std::vector<PhysicsSlot> slots_;
    std::vector<std::unique_ptr<btCollisionObject>> objects_;
    std::vector<btVector3> halves_;
    std::vector<btBroadphaseProxy*> proxies_;
};

TEST_F(MoveSolidsWorld, EverySweepInTheRegionGetsWhatTheSearchGivesIt) {
    Fill(7, 300, 20);
    const btVector3 low(-0.4f, -0.8f, -0.4f), high(0.4f, 0.8f, 0.4f);  // a walker's box
    MoveSolids move;
    // How much of it had something to compare: solids handed over, sweeps whose region held
    // candidates they do not get, sweeps that left the region.
    size_t solidsMet = 0, narrowed = 0, left = 0, sweeps = 0;
    for (int m = 0; m < 2000; ++m) {
        const btVector3 start(Uniform(0, 20), Uniform(0, 1.5f), Uniform(0, 20));
        // A walk of a frame or a few, a fall, and the skin widths of a slide.
        const float side = Uniform(0.01f, Chance(0.2f) ? 1.5f : 0.1f);
        const float down = Uniform(0.01f, Chance(0.2f) ? 2.0f : 0.1f);
        const float up = Uniform(0.01f, 0.05f);
        const btVector3 regionLow = start - btVector3(side, down, side);
        const btVector3 regionHigh = start + btVector3(side, up, side);
        const uint32_t layers = 1u + static_cast<uint32_t>(Pick((1 << kLayers) - 1));
        const bool filtered = Chance(0.5f);  // the move's filter turns away every third proxy
        auto keep = [&](const btBroadphaseProxy* p) { return !filtered || p->m_uniqueId % 3 != 0; };
        move.Find(broadphase_, layers, regionLow, regionHigh, low, high, keep);
        for (int k = 0; k < 12; ++k) {
            btVector3 from = Within(regionLow, regionHigh);
            btVector3 to = Within(regionLow, regionHigh);
            switch (Pick(6)) {
                case 0:
                    to = btVector3(from.x(), regionLow.y(), from.z());
                    break;  // down to the edge
                case 1:
                    to = btVector3(regionHigh.x(), from.y(), from.z());
                    break;  // along x to the edge
                case 2:
                    to = from;
                    break;  // standing still
                case 3:
                    from = regionLow;
                    to = regionHigh;
                    break;  // corner to corner
                case 4:
                    to = from + btVector3(0, 0, 3 * side + 0.01f);
                    break;  // out of the region
                default:
                    break;
            }
            const SweepRay ray(from, to);
            std::vector<btBroadphaseProxy*> expected =
                broadphase_.FindSolids(layers, ray, low, high);
            std::erase_if(expected, [&](const btBroadphaseProxy* p) { return !keep(p); });
            std::vector<btBroadphaseProxy*>* got = move.OnTheWay(ray, low, high);
            ++sweeps;
            const bool inside = to.z() <= regionHigh.z();
            ASSERT_EQ(got != nullptr, inside) << "move " << m << ", sweep " << k;
            if (!got) {
                ++left;
                continue;
            }
            ASSERT_EQ(Ids(*got), Ids(expected)) << "move " << m << ", sweep " << k;
            solidsMet += expected.size();
            narrowed += move.candidates().size() > expected.size();
        }
    }
    EXPECT_GT(solidsMet, sweeps);
    EXPECT_GT(narrowed, sweeps / 10);
    EXPECT_GT(left, sweeps / 20);
}

TEST_F(MoveSolidsWorld, AMoveToNowhereLeavesEverySweepToTheSearch) {
    Fill(3, 40, 5);
    const btVector3 low(-0.4f, -0.8f, -0.4f), high(0.4f, 0.8f, 0.4f);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const btVector3 starts[] = {btVector3(inf, 0, 0), btVector3(0, nan, 0)};
    MoveSolids move;
    for (const btVector3& bad : starts) {
        move.Find(broadphase_, ~0u, btVector3(-1, -1, -1), bad, low, high,
                  [](const btBroadphaseProxy*) { return true; });
        EXPECT_EQ(move.OnTheWay(SweepRay(btVector3(1, 1, 1), btVector3(2, 1, 1)), low, high),
                  nullptr);
        EXPECT_EQ(move.OnTheWay(SweepRay(btVector3(0, 0, 0), btVector3(0, 0, 0)), low, high),
                  nullptr);
    }
}

}  // namespace
