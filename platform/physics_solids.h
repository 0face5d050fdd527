#pragma once
// The collision world's broadphase, which also keeps every solid collider (one that is not a
// trigger) in a tree of its layer. A character's sweep walks only the trees of the layers it
// meets, so it costs what it can hit, not what the world holds: the missiles' and towers'
// trigger areas and the layers it never meets are not in its way.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/physics_pairs.h"

namespace mk::detail {

// A ray as the broadphase's walk wants it.
struct SweepRay {
    btVector3 from, to;
    btVector3 directionInverse;
    unsigned signs[3];
    btScalar length;
    SweepRay(const btVector3& a, const btVector3& b);
};

class SolidsBroadphase : public btDbvtBroadphase {
public:
    // The pairs are kept in a PairCache, which finds a leaving proxy's pairs without a walk.
    SolidsBroadphase();
    ~SolidsBroadphase() override;

    // The world creates, moves and destroys every proxy through these, so the trees follow
    // the main broadphase step for step. A proxy's layer and trigger flag are read once, when
    // it is made: a collider whose layer or trigger flag changes gets a new body, hence a new
    // proxy (both are part of the description a body is built from).
    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;

    // The solid colliders of the layers whose bits `layers` has whose boxes may touch the box
    // [aabbMin, aabbMax] carried along `ray` (those rayTest would hand over), in no order. The
    // list is the broadphase's own and lasts until the next call.
    std::vector<btBroadphaseProxy*>& FindSolids(uint32_t layers, const SweepRay& ray, const btVector3& aabbMin,
                                                const btVector3& aabbMax) const;
    // Puts proxies in the order in which rayTest reaches them.
    static void SortInWalkOrder(std::vector<btBroadphaseProxy*>& proxies);

private:
    struct Leaf {
        int layer = 0;
        btDbvtNode* node = nullptr;  // null: a free place
    };
    // A solid's leaf is found through its collision object's third user index, which holds its
    // place in `leaves_` (-1, the library's default, for none); nothing else in the game uses it.
    Leaf* LeafOf(const btBroadphaseProxy* proxy);
    PairCache pairs_;  // the base only keeps its address until the world uses it
    std::array<btDbvt, 32> trees_;
    std::vector<Leaf> leaves_;
    std::vector<int> freeLeaves_;
    // A walk's scratch, kept to spare allocations.
    mutable btAlignedObjectArray<const btDbvtNode*> stack_;
    mutable std::vector<btBroadphaseProxy*> found_;
};

}  // namespace mk::detail
