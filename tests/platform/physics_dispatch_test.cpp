// The pair pass's dispatcher hands the pairs to the near callback in the order the library's own
// deterministic walk does, through random pair lists made and thinned as a fight's are; pairs
// the world's rule skips are left out and the others keep that order, in both of the library's
// walks.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "platform/physics_dispatch.h"

namespace {

std::vector<std::pair<int, int>>& Visited() {
    static std::vector<std::pair<int, int>> visited;
    return visited;
}

void Note(btBroadphasePair& pair, btCollisionDispatcher&, const btDispatcherInfo&) {
    Visited().emplace_back(pair.m_pProxy0->m_uniqueId, pair.m_pProxy1->m_uniqueId);
}

std::vector<std::pair<int, int>> Walk(btCollisionDispatcher& dispatcher, btOverlappingPairCache& pairs,
                                      bool deterministic = true) {
    Visited().clear();
    btDispatcherInfo info;
    info.m_deterministicOverlappingPairs = deterministic;
    dispatcher.setNearCallback(&Note);
    dispatcher.dispatchAllCollisionPairs(&pairs, info, &dispatcher);
    return Visited();
}

// Random proxies with unique ids out of making order, and a pair list made and thinned at random.
struct RandomPairs {
    std::vector<std::unique_ptr<btBroadphaseProxy>> proxies;
    btHashedOverlappingPairCache pairs;

    RandomPairs(std::mt19937& rng, btDispatcher& dispatcher) {
        const int count = 2 + static_cast<int>(rng() % 300);
        for (int i = 0; i < count; ++i) {
            auto p = std::make_unique<btBroadphaseProxy>();
            p->m_collisionFilterGroup = 1;
            p->m_collisionFilterMask = -1;
            p->m_uniqueId = 1 + static_cast<int>(rng() % 100000);  // unique ids, not in making order
            for (const auto& q : proxies)
                if (q->m_uniqueId == p->m_uniqueId) p->m_uniqueId += 100000 + i;
            proxies.push_back(std::move(p));
        }
        const int made = static_cast<int>(rng() % 3000);
        for (int k = 0; k < made; ++k) {
            btBroadphaseProxy* a = proxies[rng() % count].get();
            btBroadphaseProxy* b = proxies[rng() % count].get();
            if (a == b) continue;
            if (rng() % 4 == 0) pairs.removeOverlappingPair(a, b, &dispatcher);
            else pairs.addOverlappingPair(a, b);
        }
    }
};

// A rule that skips about a third of the pairs, by their ids.
bool SkipsIds(int id0, int id1) { return (id0 * 7 + id1) % 3 == 0; }
bool SkipsSome(const btBroadphasePair& pair) {
    return SkipsIds(pair.m_pProxy0->m_uniqueId, pair.m_pProxy1->m_uniqueId);
}

TEST(PairDispatcher, LeavesOutTheSkippedPairsAndKeepsTheOthersOrder) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher library(&config);
    mk::detail::PairDispatcher ours(&config);
    ours.SetSkip(&SkipsSome);
    std::mt19937 rng(9);
    for (const bool deterministic : {true, false}) {
        size_t skipped = 0, kept = 0;
        for (int round = 0; round < 30; ++round) {
            RandomPairs made(rng, library);
            std::vector<std::pair<int, int>> expected;
            for (const auto& [id0, id1] : Walk(library, made.pairs, deterministic)) {
                if (SkipsIds(id0, id1)) ++skipped;
                else expected.emplace_back(id0, id1);
            }
            kept += expected.size();
            EXPECT_EQ(Walk(ours, made.pairs, deterministic), expected)
                << (deterministic ? "deterministic" : "list order") << " walk, round " << round;
        }
        EXPECT_GT(skipped, 1000u);
        EXPECT_GT(kept, skipped);
    }
}

TEST(PairDispatcher, VisitsThePairsInTheLibrarysOrder) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher library(&config);
    mk::detail::PairDispatcher ours(&config);
    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        RandomPairs made(rng, library);
        const auto expected = Walk(library, made.pairs);
        EXPECT_EQ(static_cast<int>(expected.size()), made.pairs.getNumOverlappingPairs());
        EXPECT_EQ(Walk(ours, made.pairs), expected) << "round " << round;
    }
}

}  // namespace
