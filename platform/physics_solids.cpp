// The sweeps' side of the broadphase's trees by layer (see physics_solids.h): which solid
// colliders a sweep meets, and in which order the broadphase's own walks reach proxies.
#include "platform/physics_solids.h"

#include <algorithm>

namespace mk::detail {

namespace {

// Collects the proxies of the leaves the walk reaches.
struct SolidLeaves : btDbvt::ICollide {
    std::vector<btBroadphaseProxy*>& found;
    explicit SolidLeaves(std::vector<btBroadphaseProxy*>& f) : found(f) {}
    using btDbvt::ICollide::Process;
    void Process(const btDbvtNode* leaf) { found.push_back(static_cast<btBroadphaseProxy*>(leaf->data)); }
};

bool InFixedTree(const btBroadphaseProxy* p) {
    return static_cast<const btDbvtProxy*>(p)->stage == btDbvtBroadphase::STAGECOUNT;
}

int Depth(const btDbvtNode* n) {
    int depth = 0;
    for (; n->parent; n = n->parent) ++depth;
    return depth;
}

}  // namespace

bool SolidsBroadphase::WalkedBefore(const btBroadphaseProxy* a, const btBroadphaseProxy* b, bool fixedTreeFirst) {
    if (InFixedTree(a) != InFixedTree(b)) return InFixedTree(a) == fixedTreeFirst;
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
        const btDbvt& tree = solids_[layer];
        if (!((layers >> layer) & 1u) || !tree.m_root) continue;
        tree.rayTestInternal(tree.m_root, ray.from, ray.to, ray.directionInverse, signs, ray.length, aabbMin,
                             aabbMax, rayStack_, leaves);
    }
    return found_;
}

// rayTest goes through the dynamic tree, then the fixed one.
void SolidsBroadphase::SortInWalkOrder(std::vector<btBroadphaseProxy*>& proxies) {
    std::sort(proxies.begin(), proxies.end(),
              [](const btBroadphaseProxy* a, const btBroadphaseProxy* b) { return WalkedBefore(a, b, false); });
}

}  // namespace mk::detail
