// The pair pass's dispatcher hands the pairs to the near callback in the order the library's own
// deterministic walk does, through random pair lists made and thinned as a fight's are.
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

std::vector<std::pair<int, int>> Walk(btCollisionDispatcher& dispatcher, btOverlappingPairCache& pairs) {
    Visited().clear();
    btDispatcherInfo info;
    info.m_deterministicOverlappingPairs = true;
    dispatcher.setNearCallback(&Note);
    dispatcher.dispatchAllCollisionPairs(&pairs, info, &dispatcher);
    return Visited();
}

TEST(PairDispatcher, VisitsThePairsInTheLibrarysOrder) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher library(&config);
    mk::detail::PairDispatcher ours(&config);
    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        const int count = 2 + static_cast<int>(rng() % 300);
        std::vector<std::unique_ptr<btBroadphaseProxy>> proxies;
        for (int i = 0; i < count; ++i) {
            auto p = std::make_unique<btBroadphaseProxy>();
            p->m_collisionFilterGroup = 1;
            p->m_collisionFilterMask = -1;
            p->m_uniqueId = 1 + static_cast<int>(rng() % 100000);  // unique ids, not in making order
            for (const auto& q : proxies)
                if (q->m_uniqueId == p->m_uniqueId) p->m_uniqueId += 100000 + i;
            proxies.push_back(std::move(p));
        }
        btHashedOverlappingPairCache pairs;
        const int made = static_cast<int>(rng() % 3000);
        for (int k = 0; k < made; ++k) {
            btBroadphaseProxy* a = proxies[rng() % count].get();
            btBroadphaseProxy* b = proxies[rng() % count].get();
            if (a == b) continue;
            if (rng() % 4 == 0) pairs.removeOverlappingPair(a, b, &library);
            else pairs.addOverlappingPair(a, b);
        }
        const auto expected = Walk(library, pairs);
        EXPECT_EQ(static_cast<int>(expected.size()), pairs.getNumOverlappingPairs());
        EXPECT_EQ(Walk(ours, pairs), expected) << "round " << round;
    }
}

}  // namespace
