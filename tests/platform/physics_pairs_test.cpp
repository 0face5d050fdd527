// The pair cache that knows each proxy's partners against the library's own cache: the same
// random run of pairs made and dropped, single pairs dropped, and proxies leaving (their
// contact work freed, then their pairs dropped, as a collider leaving the world does) must
// leave both with the same pairs in the same order, and free the pairs' contact work in the
// same order, after every operation, and say which pairs they hold as the library's does.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/physics_pairs.h"

namespace {

using Log = std::vector<int>;

// Stands for a pair's contact work; says when it is freed.
struct Marker : btCollisionAlgorithm {
    Log* log;
    int id;
    Marker(const btCollisionAlgorithmConstructionInfo& info, Log* l, int i)
        : btCollisionAlgorithm(info), log(l), id(i) {}
    ~Marker() override { log->push_back(id); }
    void processCollision(const btCollisionObjectWrapper*, const btCollisionObjectWrapper*, const btDispatcherInfo&,
                          btManifoldResult*) override {}
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray&) override {}
};

struct MarkerDispatcher : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    void freeCollisionAlgorithm(void* ptr) override { ::operator delete(ptr); }
};

struct Side {
    std::unique_ptr<btHashedOverlappingPairCache> cache;
    std::vector<btCollisionObject> objects;
    std::vector<btBroadphaseProxy> proxies;
    Log freed;
    size_t made = 0;
    btBroadphaseProxy* proxy(int i) { return &proxies[i]; }
    // The side's own proxy with the uid of another side's.
    btBroadphaseProxy* same(const btBroadphaseProxy* p) { return &proxies[p->m_uniqueId - 1]; }
};

std::vector<std::pair<int, int>> PairsOf(btOverlappingPairCache& cache) {
    std::vector<std::pair<int, int>> out;
    const btBroadphasePairArray& pairs = cache.getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) out.emplace_back(pairs[i].m_pProxy0->m_uniqueId, pairs[i].m_pProxy1->m_uniqueId);
    return out;
}

struct PairRun {
    std::string name;
    int proxies;
    int operations;
    int hubShare;  // out of 10: how often a made pair takes proxy 0, which then has very many
    unsigned seed;
};

void PrintTo(const PairRun& run, std::ostream* out) { *out << run.name; }

class PairCacheRun : public ::testing::TestWithParam<PairRun> {};

TEST_P(PairCacheRun, MatchesTheLibrarysCacheStepForStep) {
    const PairRun& run = GetParam();
    btDefaultCollisionConfiguration config;
    MarkerDispatcher dispatcher(&config);
    // Each side gets proxies of its own (the cache keeps a note on their collision objects).
    auto makeProxies = [&](std::vector<btCollisionObject>& objects, std::vector<btBroadphaseProxy>& proxies) {
        objects.resize(run.proxies);
        proxies.reserve(run.proxies);
        for (int i = 0; i < run.proxies; ++i) {
            proxies.emplace_back(btVector3(0, 0, 0), btVector3(1, 1, 1), &objects[i], 1, -1);
            proxies.back().m_uniqueId = i + 1;
        }
    };
    Side library, indexed;
    library.cache = std::make_unique<btHashedOverlappingPairCache>();
    auto* ours = new mk::detail::PairCache();
    indexed.cache.reset(ours);
    Side* sides[] = {&library, &indexed};
    for (Side* s : sides) makeProxies(s->objects, s->proxies);

    std::mt19937 random(run.seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    std::mt19937 probes(run.seed + 1000);  // apart, so the run's operations stay as they were
    int nextMarker = 0;
    for (int op = 0; op < run.operations; ++op) {
        const int kind = pick(10);
        std::string what;
        if (kind < 6) {
            int a = pick(10) < run.hubShare ? 0 : pick(run.proxies);
            int b = pick(run.proxies);
            if (a == b) continue;
            what = "make " + std::to_string(a) + "-" + std::to_string(b);
            const int marker = nextMarker++;
            for (Side* s : sides) {
                btBroadphasePair* pair = s->cache->addOverlappingPair(s->proxy(a), s->proxy(b));
                ASSERT_NE(pair, nullptr);
                if (!pair->m_algorithm) {
                    btCollisionAlgorithmConstructionInfo info(&dispatcher, 0);
                    pair->m_algorithm = new Marker(info, &s->freed, marker);
                    ++s->made;
                }
            }
        } else if (kind < 8) {
            btBroadphasePairArray& pairs = library.cache->getOverlappingPairArray();
            if (pairs.size() == 0) continue;
            const btBroadphasePair& p = pairs[pick(pairs.size())];
            btBroadphaseProxy* a = p.m_pProxy0;
            btBroadphaseProxy* b = p.m_pProxy1;
            what = "drop " + std::to_string(a->m_uniqueId) + "-" + std::to_string(b->m_uniqueId);
            for (Side* s : sides) s->cache->removeOverlappingPair(s->same(a), s->same(b), &dispatcher);
        } else {
            const int a = pick(10) < run.hubShare ? 0 : pick(run.proxies);
            const bool cleanFirst = kind == 8;
            what = std::string(cleanFirst ? "leave " : "drop all of ") + std::to_string(a);
            for (Side* s : sides) {
                if (cleanFirst) s->cache->cleanProxyFromPairs(s->proxy(a), &dispatcher);
                s->cache->removeOverlappingPairsContainingProxy(s->proxy(a), &dispatcher);
            }
        }
        SCOPED_TRACE("operation " + std::to_string(op) + ": " + what);
        ASSERT_EQ(PairsOf(*indexed.cache), PairsOf(*library.cache));
        ASSERT_EQ(indexed.freed, library.freed);
        std::vector<size_t> named(run.proxies, 0);
        for (const auto& [a, b] : PairsOf(*library.cache)) {
            ++named[a - 1];
            ++named[b - 1];
        }
        for (int i = 0; i < run.proxies; ++i) ASSERT_EQ(ours->PartnerCount(indexed.proxy(i)), named[i]) << i;
        // Whether a pair is held, either way round, as the library's hash says: every pair, and
        // each proxy with one other.
        for (const auto& [a, b] : PairsOf(*library.cache))
            ASSERT_TRUE(ours->Holds(indexed.proxy(a - 1), indexed.proxy(b - 1)) &&
                        ours->Holds(indexed.proxy(b - 1), indexed.proxy(a - 1)))
                << a << "-" << b;
        for (int i = 0; i < run.proxies; ++i) {
            const int j = std::uniform_int_distribution<int>(0, run.proxies - 1)(probes);
            const bool held = library.cache->findPair(library.proxy(i), library.proxy(j)) != nullptr;
            ASSERT_EQ(ours->Holds(indexed.proxy(i), indexed.proxy(j)), held) << i << "-" << j;
        }
    }
    for (Side* s : sides)
        for (auto& p : s->proxies) s->cache->removeOverlappingPairsContainingProxy(&p, &dispatcher);
    EXPECT_EQ(indexed.freed, library.freed);
    EXPECT_EQ(indexed.freed.size(), indexed.made);  // every pair's work freed once
    EXPECT_EQ(ours->getNumOverlappingPairs(), 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, PairCacheRun,
                         ::testing::Values(PairRun{"FewProxiesManyPairsEach", 6, 3000, 0, 1},
                                           PairRun{"ManyProxiesFewPairsEach", 120, 6000, 0, 2},
                                           PairRun{"OneProxyWithVeryManyPairs", 80, 6000, 5, 3}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
