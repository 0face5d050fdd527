// The pair cache that knows each proxy's partners (see physics_pairs.h).
#include "platform/physics_pairs.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include <algorithm>
#include <limits>

namespace mk::detail {

namespace {

btCollisionObject* ClientOf(const btBroadphaseProxy* proxy) {
    return static_cast<btCollisionObject*>(proxy->m_clientObject);
}

}  // namespace

std::vector<btBroadphaseProxy*>* PairCache::PartnersOf(const btBroadphaseProxy* proxy) {
    const int place = ClientOf(proxy)->getUserIndex2();
    return place >= 0 && place < static_cast<int>(lists_.size()) ? &lists_[place] : nullptr;
}

void PairCache::Note(btBroadphaseProxy* proxy, btBroadphaseProxy* partner) {
    if (std::vector<btBroadphaseProxy*>* list = PartnersOf(proxy)) {
        list->push_back(partner);
        return;
    }
    int place = static_cast<int>(lists_.size());
    if (!freeLists_.empty()) {
        place = freeLists_.back();
        freeLists_.pop_back();
    } else {
        lists_.emplace_back();
    }
    lists_[place].push_back(partner);
    ClientOf(proxy)->setUserIndex2(place);
}

btBroadphasePair* PairCache::addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) {
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
    if (getNumOverlappingPairs() != before) {
        Note(proxy0, proxy1);
        Note(proxy1, proxy0);
    }
    return pair;
}

void* PairCache::removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                       btDispatcher* dispatcher) {
    const int before = getNumOverlappingPairs();
    void* info = btHashedOverlappingPairCache::removeOverlappingPair(proxy0, proxy1, dispatcher);
    if (getNumOverlappingPairs() != before) {
        Forget(proxy0, proxy1);
        Forget(proxy1, proxy0);
    }
    return info;
}

void PairCache::Forget(btBroadphaseProxy* proxy, const btBroadphaseProxy* partner) {
    std::vector<btBroadphaseProxy*>* list = PartnersOf(proxy);
    if (!list) return;
    auto at = std::find(list->begin(), list->end(), partner);
    if (at == list->end()) return;
    *at = list->back();
    list->pop_back();
    if (!list->empty()) return;
    freeLists_.push_back(ClientOf(proxy)->getUserIndex2());
    ClientOf(proxy)->setUserIndex2(-1);
}

void PairCache::PlacesOf(btBroadphaseProxy* proxy, const std::vector<btBroadphaseProxy*>& partners) {
    places_.clear();
    const btBroadphasePair* first = getOverlappingPairArrayPtr();
    for (btBroadphaseProxy* partner : partners)
        if (const btBroadphasePair* pair = findPair(proxy, partner))
            places_.push_back(static_cast<int>(pair - first));
    std::sort(places_.begin(), places_.end());
}

// The library's walk frees the contact work of the proxy's pairs in list order; so do we.
void PairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    const std::vector<btBroadphaseProxy*>* partners = PartnersOf(proxy);
    if (!partners) return;
    PlacesOf(proxy, *partners);
    btBroadphasePairArray& pairs = getOverlappingPairArray();
    for (int place : places_) cleanOverlappingPair(pairs[place], dispatcher);
}

// The library's walk goes up the list and, on a pair of the proxy, drops it, which moves the
// list's last pair into its place, and looks at that place again: its next drop is always the
// proxy's pair nearest the front of the list as it is then. Picking that one each time drops the
// same pairs in the same order, so the list ends in the same order too. For a proxy with very
// many pairs (more than the square root of the list's length) the walk itself is cheaper.
void PairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    const std::vector<btBroadphaseProxy*>* partners = PartnersOf(proxy);
    if (!partners) return;
    std::vector<btBroadphaseProxy*>& left = dropping_;
    left = *partners;  // a copy: each drop edits the lists
    if (left.size() * left.size() > static_cast<size_t>(getNumOverlappingPairs())) {
        btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, dispatcher);
        return;
    }
    while (!left.empty()) {
        const btBroadphasePair* first = getOverlappingPairArrayPtr();
        size_t next = 0;
        auto nearest = std::numeric_limits<std::ptrdiff_t>::max();
        for (size_t j = 0; j < left.size(); ++j) {
            const btBroadphasePair* pair = findPair(proxy, left[j]);
            const std::ptrdiff_t place = pair ? pair - first : std::numeric_limits<std::ptrdiff_t>::max() - 1;
            if (place < nearest) {
                nearest = place;
                next = j;
            }
        }
        removeOverlappingPair(proxy, left[next], dispatcher);
        left[next] = left.back();
        left.pop_back();
    }
}

bool PairCache::Holds(const btBroadphaseProxy* proxy, const btBroadphaseProxy* partner) {
    constexpr size_t kScanned = 32;
    const std::vector<btBroadphaseProxy*>* partners = PartnersOf(proxy);
    if (!partners) return false;
    if (partners->size() > kScanned)
        return findPair(const_cast<btBroadphaseProxy*>(proxy), const_cast<btBroadphaseProxy*>(partner)) != nullptr;
    return std::find(partners->begin(), partners->end(), partner) != partners->end();
}

size_t PairCache::PartnerCount(const btBroadphaseProxy* proxy) {
    const std::vector<btBroadphaseProxy*>* partners = PartnersOf(proxy);
    return partners ? partners->size() : 0;
}

}  // namespace mk::detail
