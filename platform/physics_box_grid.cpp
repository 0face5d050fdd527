// The grid of a still tree's leaves (see physics_box_grid.h).
#include "platform/physics_box_grid.h"

#include <cmath>

namespace mk::detail {

namespace {

// An infinite or NaN bound has no usable cell, so one such leaf makes Build fail and such a query
// box is refused by Answers.
bool Finite(const btDbvtVolume& box) {
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(box.Mins()[k]) || !std::isfinite(box.Maxs()[k])) return false;
    return true;
}

// About as many cells as leaves, no more than 64 a side: a cell then holds a few leaves of a
// crowd of large boxes, and a small box asks one or two cells.
int CellsAlong(btScalar length, btScalar otherLength, size_t leaves) {
    // No extent, or a NaN one, gets a single cell, which also keeps the division below away from
    // zero.
    if (!(length > 0)) return 1;
    // With 100 leaves over 40 by 10, the area is 400 and the cell side 2, giving 20 by 5 cells.
    // When the other axis is flat, the length squared stands in for the area.
    const double area = otherLength > 0 ? static_cast<double>(length) * otherLength : static_cast<double>(length) * length;
    const double side = std::sqrt(area / static_cast<double>(leaves));
    return static_cast<int>(std::clamp(std::ceil(length / side), 1.0, 64.0));
}

}  // namespace

bool BoxGrid::Answers(const btDbvtVolume& box) const { return built_ && Finite(box); }

bool BoxGrid::Build(const btDbvt& tree, std::vector<const btDbvtNode*>& stack) {
    // Cleared first, so the early return below leaves a grid that Answers refuses, whatever the
    // lists hold by then.
    built_ = false;
    boxes_.clear();
    leaves_.clear();
    if (tree.m_root) {
        stack.clear();
        stack.push_back(tree.m_root);
        while (!stack.empty()) {
            const btDbvtNode* n = stack.back();
            stack.pop_back();
            if (n->isinternal()) {
                stack.push_back(n->childs[0]);
                stack.push_back(n->childs[1]);
            } else {
                if (!Finite(n->volume)) return false;
                boxes_.push_back(n->volume);
                leaves_.push_back(n);
            }
        }
    }
    btScalar highX = 0, highZ = 0;
    lowX_ = lowZ_ = 0;
    for (size_t i = 0; i < boxes_.size(); ++i) {
        const btDbvtVolume& b = boxes_[i];
        if (i == 0 || b.Mins().x() < lowX_) lowX_ = b.Mins().x();
        if (i == 0 || b.Mins().z() < lowZ_) lowZ_ = b.Mins().z();
        if (i == 0 || b.Maxs().x() > highX) highX = b.Maxs().x();
        if (i == 0 || b.Maxs().z() > highZ) highZ = b.Maxs().z();
    }
    // An empty tree counts as one leaf to avoid dividing by zero; it still builds, as one empty
    // cell.
    const size_t count = std::max<size_t>(boxes_.size(), 1);
    cellsX_ = CellsAlong(highX - lowX_, highZ - lowZ_, count);
    cellsZ_ = CellsAlong(highZ - lowZ_, highX - lowX_, count);
    // A scale of 0 on a flat axis sends every coordinate to cell 0.
    perCellX_ = highX > lowX_ ? btScalar(cellsX_) / (highX - lowX_) : 0;
    perCellZ_ = highZ > lowZ_ ? btScalar(cellsZ_) / (highZ - lowZ_) : 0;

    // Each leaf's cells counted, then the runs laid out and filled.
    starts_.assign(static_cast<size_t>(cellsX_) * cellsZ_ + 1, 0);
    firstCellX_.resize(boxes_.size());
    firstCellZ_.resize(boxes_.size());
    for (size_t i = 0; i < boxes_.size(); ++i) {
        const Span s = SpanOf(boxes_[i]);
        firstCellX_[i] = s.x0;
        firstCellZ_[i] = s.z0;
        for (int z = s.z0; z <= s.z1; ++z)
            for (int x = s.x0; x <= s.x1; ++x) ++starts_[z * cellsX_ + x + 1];
    }
    // Counts were stored one place up, so the running sum turns them into run starts: cells
    // holding 2, 0 and 3 leaves give 0, 2, 0, 3, then 0, 2, 2, 5.
    for (size_t c = 1; c < starts_.size(); ++c) starts_[c] += starts_[c - 1];
    entries_.resize(static_cast<size_t>(starts_.back()));
    // Write cursors, one per cell, advance in this copy because Visit needs `starts_` intact.
    std::vector<int>& next = fill_;
    next.assign(starts_.begin(), starts_.end() - 1);
    for (size_t i = 0; i < boxes_.size(); ++i) {
        const Span s = SpanOf(boxes_[i]);
        for (int z = s.z0; z <= s.z1; ++z)
            for (int x = s.x0; x <= s.x1; ++x) entries_[static_cast<size_t>(next[z * cellsX_ + x]++)] = static_cast<int>(i);
    }
    built_ = true;
    return true;
}

}  // namespace mk::detail
