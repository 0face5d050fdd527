// The pair pass's walk in the library's deterministic order (see physics_dispatch.h).
#include "platform/physics_dispatch.h"

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <algorithm>

namespace mk::detail {

namespace {

// A proxy's unique id as the library reads it, -1 for none, as an unsigned half of a key whose
// order is the ids' order.
uint64_t KeyHalf(const btBroadphaseProxy* proxy) {
    const int64_t id = proxy ? proxy->m_uniqueId : -1;
    return static_cast<uint64_t>(id + (int64_t{1} << 31)) & 0xffffffffu;
}

}  // namespace

void PairDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& info,
                                               btDispatcher*) {
    btBroadphasePairArray& pairs = pairCache->getOverlappingPairArray();
    const int n = pairs.size();
    const btNearCallback nearCallback = getNearCallback();
    if (!info.m_deterministicOverlappingPairs) {
        for (int i = 0; i < n; ++i)
            if (!skip_ || !skip_(pairs[i])) nearCallback(pairs[i], *this, info);
        return;
    }
    order_.clear();
    for (int i = 0; i < n; ++i) {
        const btBroadphasePair& pair = pairs[i];
        if (skip_ && skip_(pair)) continue;
        order_.push_back({KeyHalf(pair.m_pProxy0) << 32 | KeyHalf(pair.m_pProxy1), i});
    }
    // The library's order: the larger ids first.
    std::sort(order_.begin(), order_.end(), [](const Visit& a, const Visit& b) { return a.key > b.key; });
    for (const Visit& v : order_) nearCallback(pairs[v.index], *this, info);
}

}  // namespace mk::detail
