// The sweeps' side of the broadphase's trees by layer (see physics_solids.h): which solid
// colliders a sweep meets, and in which order the broadphase's own walks reach proxies.
#include "platform/physics_solids.h"

#include <algorithm>
#include <bit>

namespace mk::detail {

namespace {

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

// rayTest's walk tests each node's box, grown by the swept box, against the ray, and hands over
// the leaves that pass. Every node holds its leaves' boxes and the test can only pass more easily
// for a larger box, so those are exactly the leaves whose own box passes. Here the walk goes by
// the plain box the whole sweep covers, grown by a margin far above the test's rounding, which
// holds every box the test can pass, and each leaf reached takes the very test rayTest's walk
// gives it: the same list, for overlap tests that cost less than ray tests on the way down.
std::vector<btBroadphaseProxy*>& SolidsBroadphase::FindSolids(uint32_t layers, const SweepRay& ray,
                                                              const btVector3& aabbMin,
                                                              const btVector3& aabbMax) const {
    found_.clear();
    btVector3 low = ray.from, high = ray.from;
    low.setMin(ray.to);
    high.setMax(ray.to);
    btVector3 extent = low.absolute();
    extent.setMax(high.absolute());
    const btScalar margin = btScalar(1e-3) + btScalar(1e-5) * extent[extent.maxAxis()];
    const btVector3 grow(margin, margin, margin);
    const btDbvtVolume swept = btDbvtVolume::FromMM(low + aabbMin - grow, high + aabbMax + grow);
    unsigned signs[3] = {ray.signs[0], ray.signs[1], ray.signs[2]};
    auto test = [&](const btDbvtNode* leaf) {
        const btVector3 bounds[2] = {leaf->volume.Mins() - aabbMax, leaf->volume.Maxs() - aabbMin};
        btScalar tmin = 1;
        if (btRayAabb2(ray.from, ray.directionInverse, signs, bounds, tmin, 0, ray.length))
            found_.push_back(static_cast<btBroadphaseProxy*>(leaf->data));
        return true;
    };
    for (uint64_t trees = solidTrees_ & layers; trees; trees &= trees - 1)
        VisitTouching(solids_[std::countr_zero(trees)], swept, stack_, test);
    return found_;
}

// rayTest goes through the dynamic tree, then the fixed one.
void SolidsBroadphase::SortInWalkOrder(std::vector<btBroadphaseProxy*>& proxies) {
    std::sort(proxies.begin(), proxies.end(),
              [](const btBroadphaseProxy* a, const btBroadphaseProxy* b) { return WalkedBefore(a, b, false); });
}

}  // namespace mk::detail
