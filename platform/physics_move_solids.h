#pragma once
// The solid colliders a walker's move can meet, searched for once for all the sweeps of the move.
//
// A move is a walk, a fall and perhaps a ground probe, each a slide of up to four sweeps, and
// each sweep takes the solids on its way from the broadphase's trees (SolidsBroadphase::
// FindSolids, which hands over what the broadphase's ray walk would). Where a move will go is
// known, to within a few skin widths, before it starts: one search for the boxes the walker's
// box can touch anywhere in that region finds every solid a sweep that stays in the region can
// find, and such a sweep keeps of those the ones whose boxes pass the test the ray walk gives a
// leaf for that sweep: the same list the search would have given it. A sweep that leaves the
// region (a slide that bounced further than foreseen) is answered by the search itself.
//
// The list stays right for the whole move because nothing else moves in the world meanwhile: the
// only writes between the sweeps of a move are the walker's own pose and box, and a walker is
// never among its own candidates.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "platform/physics_solids.h"

namespace mk::detail {

class MoveSolids {
  public:
    // The solids of the layers whose bits `layers` has whose boxes the box [low, high] (around a
    // centre) touches for some centre in the region [regionLow, regionHigh], those of them `keep`
    // accepts, until the next Find.
    template <class Keep>
    void Find(const SolidsBroadphase& broadphase, uint32_t layers, const btVector3& regionLow,
              const btVector3& regionHigh, const btVector3& low, const btVector3& high,
              Keep&& keep) {
        // The search and the ray walk's test round their sums; the region searched is a little
        // larger than the one promised.
        btVector3 extent = regionLow.absolute();
        extent.setMax(regionHigh.absolute());
        const btScalar slack = btScalar(1e-3) + btScalar(1e-5) * extent[extent.maxAxis()];
        if (!(slack < BT_LARGE_FLOAT)) {  // a move to nowhere (not finite): every sweep searches
            Forget();
            return;
        }
        const btVector3 grow(slack, slack, slack);
        regionLow_ = regionLow;
        regionHigh_ = regionHigh;
        low_ = low;
        high_ = high;
        holds_ = true;
        // A ray that does not move hands over the boxes that touch the box around its start.
        const btVector3 centre = (regionLow + regionHigh) / 2;
        const std::vector<btBroadphaseProxy*>& found = broadphase.FindSolids(
            layers, SweepRay(centre, centre), low - (centre - regionLow) - grow,
            high + (regionHigh - centre) + grow);
        candidates_.clear();
        std::copy_if(found.begin(), found.end(), std::back_inserter(candidates_), keep);
    }

    // For a sweep of the box [low, high] (the same as the Find's) along `ray`: of the candidates,
    // those whose boxes it may touch, in no order, which is what FindSolids gives for that sweep
    // less what the Find's `keep` turned away. Null when the sweep leaves the region, which the
    // candidates need not cover. The list lasts until the next call.
    std::vector<btBroadphaseProxy*>* OnTheWay(const SweepRay& ray, const btVector3& low,
                                              const btVector3& high);

    // Until the next Find, every sweep is left to the search.
    void Forget();

    // The walker's box the Find was given, while it holds (after a Find, until Forget).
    bool ShapeBox(btVector3& low, btVector3& high) const {
        if (!holds_) return false;
        low = low_;
        high = high_;
        return true;
    }

    // Everything the Find kept.
    const std::vector<btBroadphaseProxy*>& candidates() const { return candidates_; }

  private:
    bool InRegion(const btVector3& p) const;

    btVector3 regionLow_{1, 1, 1}, regionHigh_{0, 0, 0};  // none before the first Find
    btVector3 low_{0, 0, 0}, high_{0, 0, 0};
    bool holds_ = false;
    std::vector<btBroadphaseProxy*> candidates_, onTheWay_;
};

}  // namespace mk::detail
