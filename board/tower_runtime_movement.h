#pragma once
// A simpler drag for a single tower: while any tower is held, its own tower follows the
// pointer over the tiles. It neither snaps to a tile on release nor touches the tile records.
#include <cstdint>

#include "platform/camera.h"
#include "platform/component.h"
#include "platform/physics.h"

namespace mk::game {

class TowerInfo;

class TowerRuntimeMovement : public Component {
    MK_TYPE(TowerRuntimeMovement)
public:
    int32_t towerLayer = 0;  // layer mask of the towers' colliders
    int32_t dragLayer = 0;   // layer mask of the tiles
    vec3 tempVector{0.0f};

    void OnCreate() override;
    void OnFrame() override;

    bool dragging() const { return drag; }

private:
    bool Cast(uint32_t mask);

    bool drag = false;
    Ref<TowerInfo> MyTowerInfo;
    Ray ray_;
    RaycastHit hit_;
};

}  // namespace mk::game
