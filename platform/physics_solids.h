#pragma once
// The collision world's broadphase, which also keeps every collider in a tree of its layer
// (solid colliders and triggers apart), with the very boxes of the broadphase's own two trees.
//
// A character's sweep walks only the solid trees of the layers it meets, so it costs what it
// can hit, not what the world holds: the missiles' and towers' trigger areas and the layers it
// never meets are not in its way.
//
// A proxy that moves (or is made) looks for new pairs only in the trees of the layers its mask
// holds, instead of in the broadphase's two trees, which hold everything (a flying missile met
// every other missile and every tower's range there, only for the pair filter to turn them
// away). It hands the pair cache the same pairs in the order the broadphase's own walk would,
// and keeps the count of boxes met that sizes the broadphase's pair clean-up (see
// physics_broadphase.cpp), so the world ends up with the same pairs, in the same order, step
// for step.
//
// The pair walk and its count go into a tree that has stood still since before the last step
// (the towers' trigger volumes, the tiles, the towers) through a grid of its leaves
// (physics_box_grid.h), which meets the same leaves in another order: the walk sorts what it
// met in the broadphase's own order, and the count only counts. (The sweeps' search, measured
// through the grids too, did not gain by them: it goes down the trees.)
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/physics_box_grid.h"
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

// Calls `visit` on every leaf of `tree` whose box touches `box` until it returns false; false
// when it did.
template <class Visit>
bool VisitTouching(const btDbvt& tree, const btDbvtVolume& box, std::vector<const btDbvtNode*>& stack,
                   Visit&& visit) {
    if (!tree.m_root) return true;
    stack.clear();
    stack.push_back(tree.m_root);
    while (!stack.empty()) {
        const btDbvtNode* n = stack.back();
        stack.pop_back();
        if (!Intersect(n->volume, box)) continue;
        if (n->isinternal()) {
            stack.push_back(n->childs[0]);
            stack.push_back(n->childs[1]);
        } else if (!visit(n)) {
            return false;
        }
    }
    return true;
}

// Trees with fewer leaves than this are walked down the tree even when still.
constexpr int kGridLeastLeaves = 12;

class SolidsBroadphase : public btDbvtBroadphase {
public:
    // The pairs are kept in a PairCache, which finds a leaving proxy's pairs without a walk.
    SolidsBroadphase();
    ~SolidsBroadphase() override;

    // The world creates, moves and destroys every proxy through these, so the trees follow
    // the main broadphase step for step. A proxy's group (its layer's bit) and trigger flag are
    // read once, when it is made: a collider whose layer or trigger flag changes gets a new
    // body, hence a new proxy (both are part of the description a body is built from), and a
    // change of the layer matrix adds every body again (PhysicsImpl::ApplyFilterChanges).
    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    // What setAabb does given the box the proxy already has (a body that did not move since the
    // last step, whose hand-over keeps it among the moving proxies), without its box work.
    void KeepAmongMoving(btBroadphaseProxy* proxy, btDispatcher* dispatcher);
    // The broadphase's step, which also moves the proxies that stood still long enough into its
    // fixed tree with their bare boxes; their leaves here take those boxes too.
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;

    // The solid colliders of the layers whose bits `layers` has whose boxes may touch the box
    // [aabbMin, aabbMax] carried along `ray` (those rayTest would hand over), in no order. The
    // list is the broadphase's own and lasts until the next call. (A proxy whose group is not a
    // single layer's bit, which the game never makes, is no layer's solid.)
    std::vector<btBroadphaseProxy*>& FindSolids(uint32_t layers, const SweepRay& ray, const btVector3& aabbMin,
                                                const btVector3& aabbMax) const;
    // Puts proxies in the order in which rayTest reaches them.
    static void SortInWalkOrder(std::vector<btBroadphaseProxy*>& proxies);
    // How many walks into a tree went through its grid (Walk), for tests and profiles.
    size_t GridWalks() const { return gridWalks_; }

private:
    // Trees by group: one per layer bit, and one for proxies whose group is not a single bit
    // (none in the game), which every walk goes through.
    static constexpr int kMixedGroups = 32;
    static constexpr int kGroups = 33;
    struct Leaf {
        int group = 0;
        bool solid = false;
        btDbvtNode* node = nullptr;  // null: a free place
    };
    btDbvt& TreeOf(const Leaf& leaf) { return leaf.solid ? solids_[leaf.group] : others_[leaf.group]; }
    // What the walks know of a tree: the broadphase step in which it last changed, and its grid.
    struct TreeState {
        uint64_t changedAt = 0;
        bool gridCurrent = false;  // the grid was built since the tree last changed
        BoxGrid grid;
    };
    TreeState& StateOf(const Leaf& leaf) { return leaf.solid ? solidStates_[leaf.group] : otherStates_[leaf.group]; }
    // Every insert, remove and update of a leaf of our trees goes through here, which makes the
    // tree's grid out of date and the tree not still.
    void Changed(const Leaf& leaf);
    // Calls `visit` on every leaf of the tree whose box touches `box` (VisitTouching), through
    // the tree's grid when the tree has stood still since before the last broadphase step and
    // has enough leaves for the grid to pay (built at the first such walk, then kept while the
    // tree stays unchanged), else down the tree.
    template <class Visit>
    bool Walk(const btDbvt& tree, TreeState& state, const btDbvtVolume& box, Visit&& visit) const;
    // A proxy's leaf is found through its collision object's third user index, which holds its
    // place in `leaves_` (-1, the library's default, for none); nothing else in the game uses it.
    Leaf* LeafOf(const btBroadphaseProxy* proxy);
    // Gives the proxy's leaf the box the broadphase's own tree has for it.
    void Refresh(const btBroadphaseProxy* proxy);
    // What the broadphase's walk for a proxy just made or moved does (physics_broadphase.cpp).
    void FindPairs(btDbvtProxy* proxy, bool fixedTreeFirst);
    // Whether the broadphase's walk reaches a before b: its dynamic tree first (for a made
    // proxy) or its fixed tree first (for a moved one), and in a tree the second child's side
    // of every node before the first's.
    static bool WalkedBefore(const btBroadphaseProxy* a, const btBroadphaseProxy* b, bool fixedTreeFirst);

    PairCache pairs_;  // the base only keeps its address until the world uses it
    std::array<btDbvt, kGroups> solids_, others_;
    // Which of those trees hold leaves (bit g: the tree of group g), so the walks pass over the
    // empty ones without a look: a bit is set by every insert and cleared by the remove that
    // empties its tree, the only calls that change whether a tree is empty.
    uint64_t solidTrees_ = 0, otherTrees_ = 0;
    void NoteFilled(const Leaf& leaf);
    mutable std::array<TreeState, kGroups> solidStates_, otherStates_;
    uint64_t steps_ = 0;  // broadphase steps so far (calculateOverlappingPairs)
    mutable size_t gridWalks_ = 0;
    std::vector<Leaf> leaves_;
    std::vector<int> freeLeaves_;
    // Scratch, kept to spare allocations.
    mutable std::vector<const btDbvtNode*> stack_;
    mutable std::vector<btBroadphaseProxy*> found_;
    std::vector<btBroadphaseProxy*> met_;
    std::vector<btDbvtProxy*> settling_;
};

template <class Visit>
bool SolidsBroadphase::Walk(const btDbvt& tree, TreeState& state, const btDbvtVolume& box, Visit&& visit) const {
    // The walk's first test, which passes over a whole tree out of reach (the tiles' and their
    // sensors' below a flying missile).
    if (!tree.m_root || !Intersect(tree.m_root->volume, box)) return true;
    if (tree.m_leaves >= kGridLeastLeaves && state.changedAt + 1 < steps_) {
        if (!state.gridCurrent) {
            state.grid.Build(tree, stack_);
            state.gridCurrent = true;
        }
        if (state.grid.Answers(box)) {
            ++gridWalks_;
            return state.grid.Visit(box, visit);
        }
    }
    return VisitTouching(tree, box, stack_, visit);
}

}  // namespace mk::detail
