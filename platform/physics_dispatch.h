#pragma once
// The dispatcher of the world's pair pass. With deterministic pairs on (the world's setting), the
// library visits the pairs in the order of their proxies' unique ids, which it finds by filling a
// fresh index array on the heap and sorting it with a comparison call per step; the order is the
// same whatever sort finds it, the ids of a pair being unique. Here the pairs' keys are packed in
// one integer each, kept in a list that lives from step to step, and sorted by the standard sort;
// each pair then goes to the near callback in that very order, as the library's walk hands it
// (its callback never drops a pair). Without deterministic pairs the pairs go in the order of the
// cache's list, as the library's own walk hands them.
//
// The world can name pairs whose test it would skip (SetSkip): such a pair is left out before the
// sort instead of being handed to the near callback to return at once. The rule reads only what
// no near callback writes during the walk (see the world's rule), so the other pairs meet the very
// callbacks they would, in the same order; and the sort and the walk pass over fewer pairs, their
// bodies read in the pair list's own order rather than the ids' order. The walk asks for the
// memory of the pairs a few places ahead of the one being tested.
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

#include <cstdint>
#include <vector>

namespace mk::detail {

class PairDispatcher : public btCollisionDispatcher {
public:
    // Whether the near callback would leave the pair untouched on this walk.
    using SkipRule = bool (*)(const btBroadphasePair& pair);

    using btCollisionDispatcher::btCollisionDispatcher;
    void dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override;
    void SetSkip(SkipRule skip) { skip_ = skip; }

private:
    struct Visit {
        uint64_t key;  // the two proxies' unique ids, the first in the high half
        int index;     // the pair's place in the cache's pair list
    };
    std::vector<Visit> order_;
    SkipRule skip_ = nullptr;
};

}  // namespace mk::detail
