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

// The walk asks for the memory of the pair this many places ahead while the library tests the
// current one: its algorithm, and of both collision objects the lines the test reads (the pose
// at the start, the shape, handle, flags and activation state at 192-255, the user pointer at
// 280, in this library's layout: another layout makes the hint less useful, never wrong). The
// pairs go in the ids' order, so the objects lie anywhere; a prefetch changes no result.
constexpr size_t kAhead = 4;
constexpr size_t kFlagsLine = 192, kUserLine = 256;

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
    const size_t visits = order_.size();
    for (size_t k = 0; k < visits; ++k) {
        if (k + kAhead < visits) {
            const btBroadphasePair& ahead = pairs[order_[k + kAhead].index];
            __builtin_prefetch(ahead.m_algorithm);
            for (const btBroadphaseProxy* proxy : {ahead.m_pProxy0, ahead.m_pProxy1}) {
                const char* object = static_cast<const char*>(proxy->m_clientObject);
                __builtin_prefetch(object);
                __builtin_prefetch(object + kFlagsLine);
                __builtin_prefetch(object + kUserLine);
            }
        }
        nearCallback(pairs[order_[k].index], *this, info);
    }
}

}  // namespace mk::detail
