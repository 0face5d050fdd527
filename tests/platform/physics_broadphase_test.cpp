// The world's broadphase (its pair walk through the trees of the layers a proxy meets) against
// the library's own, run side by side through many random steps: proxies made, moved a little,
// moved further than their trees' margin, teleported, handed their own box again (as a body at
// rest is each step), and destroyed, on several layers and a layer matrix that need not be
// symmetric, with proxies whose group is more than one layer's bit among them. After every
// operation both must hold the same pairs in the same order and the same proxies in the same
// order in each stage list (ours handed a proxy's own box the way the step hands it to a body at
// rest, the library's its setAabb), and after every step their pair clean-up must stand at the
// same place; the sweeps' search of the solid colliders must hand over what the library's ray
// walk reaches, in its order. Trees that stand still are walked through their grids (one run
// has a layer of large boxes that never move, as the towers' trigger volumes).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/physics_internal.h"

namespace {

using mk::detail::PhysicsSlot;
using mk::detail::SolidsBroadphase;
using mk::detail::SweepRay;

// The game's own layer rule (PhysicsImpl::Filter's first test), which reads one direction only.
struct GroupInMask : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0;
    }
};

struct Side {
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<btBroadphaseProxy*> proxies;  // by thing; null: not in the world
};

std::vector<std::pair<int, int>> PairsOf(btDbvtBroadphase& bp) {
    std::vector<std::pair<int, int>> out;
    const btBroadphasePairArray& pairs = bp.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) out.emplace_back(pairs[i].m_pProxy0->m_uniqueId, pairs[i].m_pProxy1->m_uniqueId);
    return out;
}

// The proxies of each stage list in list order (the last list: the fixed tree's), and the count
// of box updates asked for: the order a stage's proxies later go to the fixed tree in.
std::vector<std::vector<int>> StagesOf(const btDbvtBroadphase& bp) {
    std::vector<std::vector<int>> out;
    for (const btDbvtProxy* list : bp.m_stageRoots) {
        out.emplace_back();
        for (const btDbvtProxy* p = list; p; p = p->links[1]) out.back().push_back(p->m_uniqueId);
    }
    out.push_back({static_cast<int>(bp.m_updates_call)});
    return out;
}

struct Reached : btBroadphaseRayCallback {
    std::vector<int> uids;
    bool process(const btBroadphaseProxy* proxy) override {
        uids.push_back(proxy->m_uniqueId);
        return true;
    }
};

struct BroadphaseRun {
    std::string name;
    int things;
    int steps;
    float region;        // things lie in a square this wide
    bool gameFilter;     // the game's one-way rule; otherwise the library's default (both ways)
    float mixedShare;    // how many things have a group of two layers
    float teleportShare;
    unsigned seed;
    // Layer 0's things are large and never move nor go, as the towers' trigger volumes: their
    // trees stand still, and the walks into them go through their grids.
    bool stillLargeLayer = false;
};

void PrintTo(const BroadphaseRun& run, std::ostream* out) { *out << run.name; }

class BroadphaseBesideLibrarys : public ::testing::TestWithParam<BroadphaseRun> {};

TEST_P(BroadphaseBesideLibrarys, SamePairsInTheSameOrderStepForStep) {
    const BroadphaseRun& run = GetParam();
    constexpr int kLayers = 6;
    std::mt19937 random(run.seed);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto chance = [&](float p) { return uniform(0, 1) < p; };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    auto anywhere = [&] { return btVector3(uniform(0, run.region), uniform(0, 4), uniform(0, run.region)); };

    // The layer matrix, not symmetric: each layer meets itself or not and some others.
    uint32_t matrix[kLayers] = {};
    for (int a = 0; a < kLayers; ++a)
        for (int b = 0; b < kLayers; ++b)
            if (chance(0.4f)) matrix[a] |= 1u << b;

    // What each thing is: its group and mask, whether it is a solid collider (a slot that is no
    // trigger: those the sweeps search), its box's half size and centre.
    struct Thing {
        int group, mask;
        btVector3 centre, half;
    };
    std::vector<Thing> things(run.things);
    std::vector<PhysicsSlot> slots(run.things);
    for (int i = 0; i < run.things; ++i) {
        const int layer = pick(kLayers);
        Thing& t = things[i];
        t.group = 1 << layer;
        t.mask = static_cast<int>(matrix[layer]);
        if (chance(run.mixedShare)) {
            t.group |= 1 << pick(kLayers);
            t.mask |= static_cast<int>(matrix[pick(kLayers)]);
        }
        slots[i].desc.layer = layer;
        slots[i].desc.trigger = chance(0.5f);
        t.half = btVector3(uniform(0.1f, 1.5f), uniform(0.1f, 1.5f), uniform(0.1f, 1.5f));
        if (run.stillLargeLayer && layer == 0) t.half = btVector3(uniform(1, 4), uniform(0.5f, 2), uniform(1, 4));
        t.centre = anywhere();
    }

    GroupInMask filter;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    Side library, ours;
    library.broadphase = std::make_unique<btDbvtBroadphase>();
    ours.broadphase = std::make_unique<SolidsBroadphase>();
    Side* sides[] = {&library, &ours};
    for (Side* s : sides) {
        if (run.gameFilter) s->broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        s->proxies.assign(run.things, nullptr);
        for (int i = 0; i < run.things; ++i) {
            s->objects.push_back(std::make_unique<btCollisionObject>());
            s->objects.back()->setUserPointer(&slots[i]);
        }
    }

    auto make = [&](int i) {
        const Thing& t = things[i];
        for (Side* s : sides)
            s->proxies[i] = s->broadphase->createProxy(t.centre - t.half, t.centre + t.half, 0, s->objects[i].get(),
                                                       t.group, t.mask, &dispatcher);
    };
    // A thing given its own box again is handed over as a body at rest is in the step.
    auto place = [&](int i, bool sameBox) {
        const Thing& t = things[i];
        library.broadphase->setAabb(library.proxies[i], t.centre - t.half, t.centre + t.half, &dispatcher);
        if (sameBox) static_cast<SolidsBroadphase&>(*ours.broadphase).KeepAmongMoving(ours.proxies[i], &dispatcher);
        else ours.broadphase->setAabb(ours.proxies[i], t.centre - t.half, t.centre + t.half, &dispatcher);
    };
    auto compare = [&](const std::string& what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(PairsOf(*ours.broadphase), PairsOf(*library.broadphase));
        ASSERT_EQ(StagesOf(*ours.broadphase), StagesOf(*library.broadphase));
    };

    for (int i = 0; i < run.things; ++i)
        if (chance(0.7f)) make(i);
    ASSERT_NO_FATAL_FAILURE(compare("made"));

    // How much of the run had something to compare: pairs, partial and whole clean-ups, pairs
    // the clean-ups dropped, proxies in the fixed tree, solids handed to sweeps, sweeps handed
    // more than one (whose order counts), hand-overs of a proxy's own box in the dynamic tree and
    // in the fixed one.
    size_t pairsSeen = 0, partialCleanups = 0, wholeCleanups = 0, cleaned = 0, fixedLeaves = 0, solidsMet = 0,
           sweepsWithOrder = 0, rests = 0, restsInFixedTree = 0;
    for (int step = 0; step < run.steps; ++step) {
        const std::string at = "step " + std::to_string(step);
        // Busy steps, where most things move, and calm ones, where few do and the clean-up
        // looks at only part of the pairs.
        const float calm = chance(0.5f) ? 0.2f : 0.95f;
        for (int i = 0; i < run.things; ++i) {
            Thing& t = things[i];
            const std::string which = at + ", thing " + std::to_string(i);
            if (!library.proxies[i]) {
                if (chance(0.05f)) {
                    make(i);
                    ASSERT_NO_FATAL_FAILURE(compare(which + " made"));
                }
                continue;
            }
            if (chance(calm)) continue;  // left alone: it moves to the fixed tree after a while
            if (run.stillLargeLayer && slots[i].desc.layer == 0) continue;
            const float roll = uniform(0, 1);
            if (roll < 0.04f) {
                for (Side* s : sides) {
                    s->broadphase->destroyProxy(s->proxies[i], &dispatcher);
                    s->proxies[i] = nullptr;
                }
                ASSERT_NO_FATAL_FAILURE(compare(which + " destroyed"));
                continue;
            }
            const bool teleports = roll < 0.04f + run.teleportShare;
            const bool moves = teleports || roll < 0.6f;
            if (teleports) {
                t.centre = anywhere();
            } else if (moves) {
                // Within the trees' margin or beyond it (a missile's step is about 0.4 m).
                const float reach = chance(0.5f) ? 0.04f : 0.5f;
                t.centre += btVector3(uniform(-reach, reach), uniform(-reach, reach), uniform(-reach, reach));
            }
            if (!moves) {
                const bool fixed = static_cast<btDbvtProxy*>(library.proxies[i])->stage == btDbvtBroadphase::STAGECOUNT;
                (fixed ? restsInFixedTree : rests) += 1;
            }
            place(i, !moves);  // otherwise its own box again, as a body at rest gets
            ASSERT_NO_FATAL_FAILURE(compare(which + " placed"));
        }
        const int before = library.broadphase->getOverlappingPairCache()->getNumOverlappingPairs();
        (library.broadphase->m_newpairs < before ? partialCleanups : wholeCleanups) += 1;
        for (Side* s : sides) s->broadphase->calculateOverlappingPairs(&dispatcher);
        cleaned += before - library.broadphase->getOverlappingPairCache()->getNumOverlappingPairs();
        fixedLeaves += library.broadphase->m_sets[1].m_leaves;
        ASSERT_NO_FATAL_FAILURE(compare(at + " stepped"));
        ASSERT_EQ(ours.broadphase->m_cid, library.broadphase->m_cid) << at;
        pairsSeen += PairsOf(*library.broadphase).size();

        // A sweep's search: a box carried along a random path, through the solids of some layers.
        const btVector3 from = anywhere();
        // Any way, along one axis (the ray's other components then have no inverse), or none.
        const btVector3 paths[] = {btVector3(uniform(-3, 3), uniform(-1, 1), uniform(-3, 3)),
                                   btVector3(uniform(-3, 3), 0, 0), btVector3(0, -uniform(0, 2), 0),
                                   btVector3(0, 0, 0)};
        const btVector3 to = from + paths[pick(4)];
        const btVector3 low(-0.4f, -0.9f, -0.4f), high(0.4f, 0.9f, 0.4f);
        const uint32_t layers = matrix[pick(kLayers)];
        const SweepRay ray(from, to);
        Reached reached;
        reached.m_rayDirectionInverse = ray.directionInverse;
        for (int k = 0; k < 3; ++k) reached.m_signs[k] = ray.signs[k];
        reached.m_lambda_max = ray.length;
        library.broadphase->rayTest(from, to, reached, low, high);
        std::vector<int> expected;
        for (int uid : reached.uids) {
            const int i = [&] {
                for (int j = 0; j < run.things; ++j)
                    if (library.proxies[j] && library.proxies[j]->m_uniqueId == uid) return j;
                return -1;
            }();
            ASSERT_GE(i, 0);
            const bool oneLayer = std::has_single_bit(static_cast<uint32_t>(things[i].group));
            if (!slots[i].desc.trigger && oneLayer && ((layers >> slots[i].desc.layer) & 1u)) expected.push_back(uid);
        }
        auto& solids = static_cast<SolidsBroadphase&>(*ours.broadphase);
        std::vector<btBroadphaseProxy*>& found = solids.FindSolids(layers, ray, low, high);
        SolidsBroadphase::SortInWalkOrder(found);
        std::vector<int> got;
        for (const btBroadphaseProxy* p : found) got.push_back(p->m_uniqueId);
        ASSERT_EQ(got, expected) << at;
        solidsMet += expected.size();
        sweepsWithOrder += expected.size() > 1;
    }
    EXPECT_GT(pairsSeen, static_cast<size_t>(run.steps) * 10);
    EXPECT_GT(partialCleanups, 0u);
    EXPECT_GT(wholeCleanups, 0u);
    EXPECT_GT(cleaned, 0u);
    EXPECT_GT(fixedLeaves, 0u);
    EXPECT_GT(solidsMet, static_cast<size_t>(run.steps) / 4);
    EXPECT_GT(sweepsWithOrder, 0u);
    EXPECT_GT(rests, 0u);
    EXPECT_GT(restsInFixedTree, 0u);
    if (run.stillLargeLayer) {
        EXPECT_GT(static_cast<SolidsBroadphase&>(*ours.broadphase).GridWalks(), run.steps * 10u);
    }
    for (Side* s : sides)
        for (btBroadphaseProxy*& p : s->proxies)
            if (p) s->broadphase->destroyProxy(p, &dispatcher);
    EXPECT_EQ(ours.broadphase->getOverlappingPairCache()->getNumOverlappingPairs(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BroadphaseBesideLibrarys,
    ::testing::Values(BroadphaseRun{"GameFilterFewThings", 40, 300, 5, true, 0.0f, 0.02f, 1},
                      BroadphaseRun{"GameFilterManyThings", 160, 150, 12, true, 0.0f, 0.02f, 2},
                      BroadphaseRun{"GameFilterMixedGroups", 100, 200, 8, true, 0.2f, 0.05f, 3},
                      BroadphaseRun{"LibraryFilterMixedGroups", 100, 200, 8, false, 0.2f, 0.05f, 4},
                      BroadphaseRun{"ManyTeleports", 120, 150, 10, true, 0.1f, 0.3f, 5},
                      BroadphaseRun{"StillLargeLayer", 240, 150, 14, true, 0.0f, 0.02f, 6, true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
