#pragma once
// The broadphase's pair cache, which also keeps the partners of every proxy. The library's cache
// finds a proxy's pairs by walking every pair of the world, and does so twice when a collider
// leaves (once to free the pairs' contact work, once to drop the pairs): with hundreds of
// missiles going back to their pools, that walk was paid on every hit. Here a proxy's own pairs
// are looked up and handled in the very order the walks would reach them, so the pair list,
// and the order in which contact work is freed, come out exactly as the library's would.
//
// Every proxy's client is a collision object; one with pairs keeps the place of its partner
// list in the object's second user index (-1, the library's default, for none), which nothing
// else in the game uses.
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <cstddef>
#include <vector>

namespace mk::detail {

class PairCache : public btHashedOverlappingPairCache {
public:
    // Every pair is made and dropped through these two, so the partner lists follow the pair
    // list step for step: a pair counts as made or dropped when the list's length changes.
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) override;
    void* removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                btDispatcher* dispatcher) override;

    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;

    // How many pairs name the proxy.
    size_t PartnerCount(const btBroadphaseProxy* proxy);
    // Whether the pair (proxy, partner) is in the list, from the proxy's own partner list while
    // it is short (its entries sit together, where the hash's buckets and pairs lie apart), from
    // the hash otherwise: the same answer as findPair.
    bool Holds(const btBroadphaseProxy* proxy, const btBroadphaseProxy* partner);

private:
    // The places in the pair list of the proxy's pairs with these partners, in list order.
    void PlacesOf(btBroadphaseProxy* proxy, const std::vector<btBroadphaseProxy*>& partners);
    void Note(btBroadphaseProxy* proxy, btBroadphaseProxy* partner);
    void Forget(btBroadphaseProxy* proxy, const btBroadphaseProxy* partner);
    // The proxy's partners, or null when it has none.
    std::vector<btBroadphaseProxy*>* PartnersOf(const btBroadphaseProxy* proxy);

    std::vector<std::vector<btBroadphaseProxy*>> lists_;  // emptied lists keep their storage
    std::vector<int> freeLists_;
    std::vector<int> places_;                   // scratch
    std::vector<btBroadphaseProxy*> dropping_;  // scratch
};

}  // namespace mk::detail
