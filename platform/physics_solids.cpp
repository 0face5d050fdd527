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

// The world's own walk of its broadphase goes through its dynamic set, then its fixed set,
// and in a set through the second child's side of every node before the first's.
int SetOf(const btBroadphaseProxy* p) {
    return static_cast<const btDbvtProxy*>(p)->stage == btDbvtBroadphase::STAGECOUNT ? 1 : 0;
}

int Depth(const btDbvtNode* n) {
    int depth = 0;
    for (; n->parent; n = n->parent) ++depth;
    return depth;
}

bool WalkedBefore(const btBroadphaseProxy* a, const btBroadphaseProxy* b) {
    if (SetOf(a) != SetOf(b)) return SetOf(a) < SetOf(b);
    const btDbvtNode* x = static_cast<const btDbvtProxy*>(a)->leaf;
    const btDbvtNode* y = static_cast<const btDbvtProxy*>(b)->leaf;
    int dx = Depth(x), dy = Depth(y);
    for (; dx > dy; --dx) x = x->parent;
    for (; dy > dx; --dy) y = y->parent;
    if (x == y) return false;  // one leaf, or (never for two leaves) one above the other
    while (x->parent != y->parent) {
        x = x->parent;
        y = y->parent;
    }
    return x->parent->childs[1] == x;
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

SolidsBroadphase::SolidsBroadphase() : btDbvtBroadphase(&pairs_) {}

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

SweepRay::SweepRay(const btVector3& a, const btVector3& b) : from(a), to(b) {
    const btVector3 path = b - a;
    const btVector3 dir = path.fuzzyZero() ? btVector3(0, 0, 0) : path.normalized();
    for (int i = 0; i < 3; ++i) {
        directionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
        signs[i] = directionInverse[i] < 0;
    }
    length = dir.dot(path);
}

std::vector<btBroadphaseProxy*>& SolidsBroadphase::FindSolids(uint32_t layers, const SweepRay& ray,
                                                              const btVector3& aabbMin,
                                                              const btVector3& aabbMax) const {
    found_.clear();
    SolidLeaves leaves(found_);
    unsigned signs[3] = {ray.signs[0], ray.signs[1], ray.signs[2]};
    for (int layer = 0; layer < 32; ++layer) {
        const btDbvt& tree = trees_[layer];
        if (!((layers >> layer) & 1u) || !tree.m_root) continue;
        tree.rayTestInternal(tree.m_root, ray.from, ray.to, ray.directionInverse, signs, ray.length, aabbMin,
                             aabbMax, stack_, leaves);
    }
    return found_;
}

void SolidsBroadphase::SortInWalkOrder(std::vector<btBroadphaseProxy*>& proxies) {
    std::sort(proxies.begin(), proxies.end(), WalkedBefore);
}

}  // namespace mk::detail
