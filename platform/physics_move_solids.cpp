// A walker's candidates for the sweeps of one move (see physics_move_solids.h).
#include "platform/physics_move_solids.h"

namespace mk::detail {

void MoveSolids::Forget() {
    holds_ = false;
    candidates_.clear();
    regionLow_ = btVector3(1, 1, 1);
    regionHigh_ = btVector3(0, 0, 0);
}

bool MoveSolids::InRegion(const btVector3& p) const {
    for (int i = 0; i < 3; ++i)
        if (!(p[i] >= regionLow_[i] && p[i] <= regionHigh_[i])) return false;
    return true;
}

// The broadphase's ray walk hands a leaf over when the ray passes through the leaf's box grown
// by the swept box within the ray's length, at a point between its ends; a box with such a point
// in the region touches the box around that point, so the Find had it. A proxy's box in the
// trees by layer is the one its leaf in the broadphase's own trees has.
std::vector<btBroadphaseProxy*>* MoveSolids::OnTheWay(const SweepRay& ray, const btVector3& low,
                                                      const btVector3& high) {
    if (!InRegion(ray.from) || !InRegion(ray.to)) return nullptr;
    onTheWay_.clear();
    unsigned signs[3] = {ray.signs[0], ray.signs[1], ray.signs[2]};
    for (btBroadphaseProxy* p : candidates_) {
        const btDbvtVolume& box = static_cast<const btDbvtProxy*>(p)->leaf->volume;
        const btVector3 bounds[2] = {box.Mins() - high, box.Maxs() - low};
        btScalar tmin = 1;
        if (btRayAabb2(ray.from, ray.directionInverse, signs, bounds, tmin, 0, ray.length))
            onTheWay_.push_back(p);
    }
    return &onTheWay_;
}

}  // namespace mk::detail
