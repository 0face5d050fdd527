#pragma once
// A grid over the ground plane (x and z) of the leaves of one of the broadphase's trees by layer,
// for a tree that stands still: the towers' trigger volumes (four large boxes a tower) are met by
// every missile's and enemy's box that moves, and a walk down their tree, whose nodes overlap
// as much as the volumes do, tests several times as many nodes as there are volumes met. The
// grid lists in each cell the leaves whose boxes reach into it; a box asks the cells it covers.
//
// It answers what the tree's walk does (VisitTouching): every leaf whose box the box touches, by
// the same Intersect test, each once, though in another order (the callers never depend on it:
// the pair walk sorts what it met in the broadphase's order, the count only counts, the sweeps'
// search is in no order). The walk reaches a leaf exactly when the leaf's own box passes, since
// each node's box holds its leaves'. A leaf met in several cells is taken in one only: the cell
// where the overlap of the two boxes begins, which both cover (the cell of a coordinate never
// decreases with it). It holds the tree's nodes as they were when it was built: its owner
// builds it again after any change of the tree.
#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace mk::detail {

class BoxGrid {
public:
    // Lists the tree's leaves; false, and a grid that answers nothing, when a leaf's box is not
    // finite (then only the tree's walk knows what it meets).
    bool Build(const btDbvt& tree, std::vector<const btDbvtNode*>& stack);
    // Whether Visit answers for this box: the grid was built and the box is finite.
    bool Answers(const btDbvtVolume& box) const;
    // Calls `visit` on every leaf whose box touches `box` until it returns false; false when it
    // did. Only for a box the grid Answers.
    template <class Visitor>
    bool Visit(const btDbvtVolume& box, Visitor&& visit) const;

private:
    struct Span {
        int x0, x1, z0, z1;  // the cells covered, first and last on each axis
    };
    static int Cell(btScalar at, btScalar low, btScalar perCell, int cells) {
        const btScalar t = (at - low) * perCell;
        if (!(t > 0)) return 0;
        return t >= btScalar(cells) ? cells - 1 : static_cast<int>(t);
    }
    Span SpanOf(const btDbvtVolume& box) const {
        return {Cell(box.Mins().x(), lowX_, perCellX_, cellsX_), Cell(box.Maxs().x(), lowX_, perCellX_, cellsX_),
                Cell(box.Mins().z(), lowZ_, perCellZ_, cellsZ_), Cell(box.Maxs().z(), lowZ_, perCellZ_, cellsZ_)};
    }

    bool built_ = false;
    btScalar lowX_ = 0, lowZ_ = 0, perCellX_ = 0, perCellZ_ = 0;  // cells per unit
    int cellsX_ = 1, cellsZ_ = 1;
    std::vector<btDbvtVolume> boxes_;  // by leaf
    std::vector<const btDbvtNode*> leaves_;
    std::vector<int> firstCellX_, firstCellZ_;  // by leaf: where its box begins
    std::vector<int> starts_;   // by cell (z-major), and one past the last: its run in `entries_`
    std::vector<int> entries_;  // leaf indices
    std::vector<int> fill_;     // scratch of Build
};

template <class Visitor>
bool BoxGrid::Visit(const btDbvtVolume& box, Visitor&& visit) const {
    const Span s = SpanOf(box);
    const bool oneCell = s.x0 == s.x1 && s.z0 == s.z1;
    for (int z = s.z0; z <= s.z1; ++z) {
        for (int x = s.x0; x <= s.x1; ++x) {
            const int cell = z * cellsX_ + x;
            for (int k = starts_[cell], end = starts_[cell + 1]; k < end; ++k) {
                const int i = entries_[k];
                if (!Intersect(boxes_[i], box)) continue;
                if (!oneCell && (std::max(s.x0, firstCellX_[i]) != x || std::max(s.z0, firstCellZ_[i]) != z)) continue;
                if (!visit(leaves_[i])) return false;
            }
        }
    }
    return true;
}

}  // namespace mk::detail
