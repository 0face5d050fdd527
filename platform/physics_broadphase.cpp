// The broadphase's proxies, their leaves in the trees by layer, and the pair walk of a proxy
// that is made or moves (see physics_solids.h).
//
// The broadphase's own walk for such a proxy goes through both of its trees (for a moved proxy
// the fixed one first, for a made one the dynamic one first), hands every box it meets to the
// pair cache, whose filter turns away the pairs whose layers do not meet, and counts every box
// met in m_newpairs. Here the base does everything but the walk (m_deferedcollide holds it
// back: in those two calls the base reads it only to decide whether to walk) and FindPairs walks in its
// place:
//  - The filter turns away a pair (q, p) when q's group is not in p's mask (PhysicsImpl::Filter
//    and the library's default filter both do), so only the trees of the groups in p's mask
//    can give pairs. Their leaves met are handed to the cache in the broadphase's walk order,
//    and the cache sees the same calls for every pair it keeps: the same pairs in the same
//    order.
//  - m_newpairs only sizes the pair clean-up at the end of the broadphase's step: it looks at
//    min(pairs, max(m_newpairs, a tenth of the pairs)) pairs. So the count must be exact only
//    while it is below the number of pairs. Once it is not, it stays so until that clean-up:
//    every pair made later comes with a box met, which adds one to both, and a pair dropped
//    only lowers the number of pairs. So the boxes of the other trees are counted only until
//    the count reaches the number of pairs, and not at all once it has.
#include <algorithm>
#include <bit>

#include "platform/physics_internal.h"
#include "platform/physics_solids.h"

namespace mk::detail {

namespace {

bool SameBox(const btDbvtVolume& a, const btDbvtVolume& b) {
    return a.Mins() == b.Mins() && a.Maxs() == b.Maxs();
}

}  // namespace

SolidsBroadphase::SolidsBroadphase() : btDbvtBroadphase(&pairs_) {}

void SolidsBroadphase::Changed(const Leaf& leaf) {
    TreeState& state = StateOf(leaf);
    state.changedAt = steps_;
    state.gridCurrent = false;
}

void SolidsBroadphase::NoteFilled(const Leaf& leaf) {
    uint64_t& filled = leaf.solid ? solidTrees_ : otherTrees_;
    const uint64_t bit = uint64_t{1} << leaf.group;
    filled = TreeOf(leaf).m_root ? filled | bit : filled & ~bit;
}

SolidsBroadphase::~SolidsBroadphase() = default;

SolidsBroadphase::Leaf* SolidsBroadphase::LeafOf(const btBroadphaseProxy* proxy) {
    const int place = static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex3();
    if (place < 0 || place >= static_cast<int>(leaves_.size())) return nullptr;
    Leaf& leaf = leaves_[place];
    return leaf.node && leaf.node->data == proxy ? &leaf : nullptr;
}

void SolidsBroadphase::Refresh(const btBroadphaseProxy* proxy) {
    Leaf* leaf = LeafOf(proxy);
    if (!leaf) return;
    const btDbvtVolume& box = static_cast<const btDbvtProxy*>(proxy)->leaf->volume;
    if (SameBox(leaf->node->volume, box)) return;
    btDbvtVolume copy = box;
    TreeOf(*leaf).update(leaf->node, copy);
    Changed(*leaf);
}

btBroadphaseProxy* SolidsBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                 void* userPtr, int collisionFilterGroup,
                                                 int collisionFilterMask, btDispatcher* dispatcher) {
    const bool deferred = m_deferedcollide;
    m_deferedcollide = true;
    auto* proxy = static_cast<btDbvtProxy*>(btDbvtBroadphase::createProxy(
        aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup, collisionFilterMask, dispatcher));
    m_deferedcollide = deferred;

    auto* object = static_cast<btCollisionObject*>(userPtr);
    const PhysicsSlot* s = SlotOf(object);
    const auto group = static_cast<uint32_t>(collisionFilterGroup);
    int place = static_cast<int>(leaves_.size());
    if (!freeLeaves_.empty()) {
        place = freeLeaves_.back();
        freeLeaves_.pop_back();
    } else {
        leaves_.emplace_back();
    }
    Leaf& leaf = leaves_[place];
    leaf.group = std::has_single_bit(group) ? std::countr_zero(group) : kMixedGroups;
    leaf.solid = s && !s->desc.trigger;
    leaf.node = TreeOf(leaf).insert(proxy->leaf->volume, proxy);
    Changed(leaf);
    NoteFilled(leaf);
    object->setUserIndex3(place);

    if (!deferred) FindPairs(proxy, false);
    return proxy;
}

void SolidsBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    if (Leaf* leaf = LeafOf(proxy)) {
        TreeOf(*leaf).remove(leaf->node);
        leaf->node = nullptr;
        Changed(*leaf);
        NoteFilled(*leaf);
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        freeLeaves_.push_back(object->getUserIndex3());
        object->setUserIndex3(-1);
    }
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void SolidsBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                               btDispatcher* dispatcher) {
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    // The base asks for a clean-up exactly when it would walk: that tells us whether to.
    const bool deferred = m_deferedcollide;
    const bool cleanup = m_needcleanup;
    m_deferedcollide = true;
    m_needcleanup = false;
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    const bool walks = m_needcleanup;
    m_needcleanup = cleanup || walks;
    m_deferedcollide = deferred;
    Refresh(proxy);
    if (walks && !deferred) FindPairs(proxy, true);
}

// In the dynamic tree a leaf's box always holds its proxy's box: a leaf takes the box it is
// given when it is made or moved, and keeps its own only when that holds the new one. So the
// base's setAabb, given the proxy's own box, finds it held by the leaf and changes no tree, walks
// nothing and asks for no clean-up; our leaf already has the base's box (Refresh follows every
// change of it). What is left is what the call does to every proxy: it counts the call and puts
// the proxy at the front of the current stage's list, whose order is the order in which a
// stage's proxies later go to the fixed tree. A proxy in the fixed tree takes the whole call,
// which moves it back to the dynamic one.
void SolidsBroadphase::KeepAmongMoving(btBroadphaseProxy* absproxy, btDispatcher* dispatcher) {
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    if (proxy->stage == STAGECOUNT) {
        setAabb(proxy, proxy->m_aabbMin, proxy->m_aabbMax, dispatcher);
        return;
    }
    ++m_updates_call;
    btDbvtProxy*& from = m_stageRoots[proxy->stage];
    if (proxy->links[0]) proxy->links[0]->links[1] = proxy->links[1];
    else from = proxy->links[1];
    if (proxy->links[1]) proxy->links[1]->links[0] = proxy->links[0];
    btDbvtProxy*& to = m_stageRoots[m_stageCurrent];
    proxy->links[0] = nullptr;
    proxy->links[1] = to;
    if (to) to->links[0] = proxy;
    to = proxy;
    proxy->stage = m_stageCurrent;
}

void SolidsBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    // The step moves the proxies of the stage that comes next into the fixed tree.
    settling_.clear();
    for (btDbvtProxy* p = m_stageRoots[(m_stageCurrent + 1) % STAGECOUNT]; p; p = p->links[1]) settling_.push_back(p);
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
    for (btDbvtProxy* p : settling_) Refresh(p);
    ++steps_;
}

void SolidsBroadphase::FindPairs(btDbvtProxy* proxy, bool fixedTreeFirst) {
    const btDbvtVolume& box = proxy->leaf->volume;
    // The trees of the groups in the mask, and the one of mixed groups, which any mask may meet.
    const uint64_t meets = static_cast<uint32_t>(proxy->m_collisionFilterMask) | uint64_t{1} << kMixedGroups;

    met_.clear();
    auto collect = [&](const btDbvtNode* leaf) {
        if (leaf->data != proxy) met_.push_back(static_cast<btBroadphaseProxy*>(leaf->data));
        return true;
    };
    for (uint64_t trees = solidTrees_ & meets; trees; trees &= trees - 1) {
        const int g = std::countr_zero(trees);
        Walk(solids_[g], solidStates_[g], box, collect);
    }
    for (uint64_t trees = otherTrees_ & meets; trees; trees &= trees - 1) {
        const int g = std::countr_zero(trees);
        Walk(others_[g], otherStates_[g], box, collect);
    }
    m_newpairs += static_cast<int>(met_.size());
    // Handing the cache a pair it has, or one its filter turns away, changes nothing (the
    // filter only reads the proxies and their bodies): only the new pairs need the walk order.
    // Most of the boxes met are partners already, which the proxy's own list tells apart
    // before the filter reads the other's body.
    std::erase_if(met_, [&](btBroadphaseProxy* other) {
        return pairs_.Holds(proxy, other) || !pairs_.needsBroadphaseCollision(other, proxy);
    });
    if (met_.size() > 1)
        std::sort(met_.begin(), met_.end(), [fixedTreeFirst](const btBroadphaseProxy* a, const btBroadphaseProxy* b) {
            return WalkedBefore(a, b, fixedTreeFirst);
        });
    for (btBroadphaseProxy* other : met_) pairs_.addOverlappingPair(other, proxy);

    // The count stops where it reaches the number of pairs, so the order of the trees it goes
    // through does not change where it ends.
    const int pairs = pairs_.getNumOverlappingPairs();
    if (m_newpairs >= pairs) return;
    auto count = [&](const btDbvtNode* leaf) { return leaf->data == proxy || ++m_newpairs < pairs; };
    const uint64_t unmet = ~meets & ((uint64_t{1} << kMixedGroups) - 1);
    auto countIn = [&](const std::array<btDbvt, kGroups>& trees, std::array<TreeState, kGroups>& states,
                       uint64_t filled) {
        for (filled &= unmet; filled; filled &= filled - 1) {
            const int g = std::countr_zero(filled);
            if (!Walk(trees[g], states[g], box, count)) return false;
        }
        return true;
    };
    if (countIn(solids_, solidStates_, solidTrees_)) countIn(others_, otherStates_, otherTrees_);
}

}  // namespace mk::detail
