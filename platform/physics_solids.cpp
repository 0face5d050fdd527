// The solid colliders' trees beside the world's broadphase (see physics_solids.h).
#include "platform/physics_solids.h"

#include <algorithm>

#include "platform/physics_internal.h"

namespace mk::detail {

namespace {

// Collects the proxies of the leaves the walk reaches.
struct SolidLeaves : btDbvt::ICollide {
    std::vector<btBroadphaseProxy*>& found;
    explicit SolidLeaves(std::vector<btBroadphaseProxy*>& f) : found(f) {}
    using btDbvt::ICollide::Process;
    void Process(const btDbvtNode* leaf) { found.push_back(static_cast<btBroadphaseProxy*>(leaf->data)); }
};

// Where the world's own walk of its broadphase reaches a proxy: its dynamic set before its
// fixed set, and in a set, at every node the second child's side before the first's. Written
// as the set, then the turns from the root down (1 for the second child), so that comparing
// them the larger turn first gives the order of that walk.
void MainWalkKey(const btBroadphaseProxy* proxy, std::vector<uint8_t>& key) {
    const auto* p = static_cast<const btDbvtProxy*>(proxy);
    key.clear();
    for (const btDbvtNode* n = p->leaf; n->parent; n = n->parent)
        key.push_back(n->parent->childs[1] == n ? 1 : 0);
    key.push_back(p->stage == btDbvtBroadphase::STAGECOUNT ? 0 : 1);  // the fixed set last
    std::reverse(key.begin(), key.end());
}

// The box the world's broadphase keeps for a proxy (the collider's box, grown by the motion
// the broadphase predicts for it). A solid's leaf is given the same box, so a sweep through
// the solids meets exactly the colliders a sweep through the whole broadphase would meet.
const btDbvtVolume& MainBox(const btBroadphaseProxy* proxy) {
    return static_cast<const btDbvtProxy*>(proxy)->leaf->volume;
}

bool SameBox(const btDbvtVolume& a, const btDbvtVolume& b) {
    return a.Mins() == b.Mins() && a.Maxs() == b.Maxs();
}

}  // namespace

SolidsBroadphase::~SolidsBroadphase() = default;

btBroadphaseProxy* SolidsBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                 void* userPtr, int collisionFilterGroup,
                                                 int collisionFilterMask, btDispatcher* dispatcher) {
    btBroadphaseProxy* proxy = btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr,
                                                             collisionFilterGroup, collisionFilterMask, dispatcher);
    auto* object = static_cast<btCollisionObject*>(userPtr);
    const PhysicsSlot* s = SlotOf(object);
    if (s && !s->desc.trigger) {
        int place = static_cast<int>(leaves_.size());
        if (!freeLeaves_.empty()) {
            place = freeLeaves_.back();
            freeLeaves_.pop_back();
        } else {
            leaves_.emplace_back();
        }
        const int layer = s->desc.layer & 31;
        leaves_[place] = {layer, trees_[layer].insert(MainBox(proxy), proxy)};
        object->setUserIndex3(place);
    }
    return proxy;
}

SolidsBroadphase::Leaf* SolidsBroadphase::LeafOf(const btBroadphaseProxy* proxy) {
    const int place = static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex3();
    if (place < 0 || place >= static_cast<int>(leaves_.size())) return nullptr;
    Leaf& leaf = leaves_[place];
    return leaf.node && leaf.node->data == proxy ? &leaf : nullptr;
}

void SolidsBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    if (Leaf* leaf = LeafOf(proxy)) {
        trees_[leaf->layer].remove(leaf->node);
        leaf->node = nullptr;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        freeLeaves_.push_back(object->getUserIndex3());
        object->setUserIndex3(-1);
    }
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void SolidsBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                               btDispatcher* dispatcher) {
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    Leaf* leaf = LeafOf(proxy);
    if (!leaf) return;
    const btDbvtVolume& box = MainBox(proxy);
    if (SameBox(leaf->node->volume, box)) return;
    btDbvtVolume copy = box;
    trees_[leaf->layer].update(leaf->node, copy);
}

void SolidsBroadphase::RayTestSolids(uint32_t layers, const btVector3& rayFrom, const btVector3& rayTo,
                                     btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                                     const btVector3& aabbMax) const {
    found_.clear();
    SolidLeaves leaves(found_);
    for (int layer = 0; layer < 32; ++layer) {
        const btDbvt& tree = trees_[layer];
        if (!((layers >> layer) & 1u) || !tree.m_root) continue;
        tree.rayTestInternal(tree.m_root, rayFrom, rayTo, callback.m_rayDirectionInverse, callback.m_signs,
                             callback.m_lambda_max, aabbMin, aabbMax, stack_, leaves);
    }
    // A sweep keeps the first of two hits at the same distance, so the colliders go to it in
    // the order the world's own walk would give them: the same hit, to the last bit.
    if (found_.size() > 1) {
        keys_.resize(found_.size());
        order_.resize(found_.size());
        for (size_t i = 0; i < found_.size(); ++i) {
            MainWalkKey(found_[i], keys_[i]);
            order_[i] = i;
        }
        std::sort(order_.begin(), order_.end(), [&](size_t a, size_t b) {
            return std::lexicographical_compare(keys_[a].begin(), keys_[a].end(), keys_[b].begin(), keys_[b].end(),
                                                [](uint8_t x, uint8_t y) { return x > y; });
        });
        for (size_t i : order_) callback.process(found_[i]);
    } else if (!found_.empty()) {
        callback.process(found_[0]);
    }
}

}  // namespace mk::detail
