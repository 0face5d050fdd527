#pragma once
// Moves the towers standing on the board before the fight: a press on a tower takes hold of
// it, the tower follows the pointer over the tiles, and the release puts it on the tile under
// the pointer. Dropped onto another tower, the two merge or the dropped one goes back. It also
// holds the level-0 tower templates the hand places, the kind picked in the hand, and the
// enemy-eliminated event the enemies raise when one of them dies.
#include <cstdint>
#include <vector>

#include "platform/camera.h"
#include "platform/component.h"
#include "platform/event.h"
#include "platform/fwd.h"
#include "platform/physics.h"

namespace mk::game {

class TowerInfo;
class TowerPlacementRaycastController;

class TowerPickerManager : public Component {
    MK_TYPE(TowerPickerManager)
public:
    using EleminateEnemy = Event<>;

    std::vector<Ref<SceneObject>> towerToSelect;  // level-0 templates, by the hand's towerIndex
    int32_t pickedTower = 0;
    int32_t towerLayer = 0;  // layer mask (bit n: layer n) of the towers' colliders
    int32_t dragLayer = 0;   // layer mask of the tiles
    vec3 tempVector{0.0f};   // the last drag position
    bool drag = false;       // a tower is held
    EleminateEnemy eleminateEnemyDelegate;

    void OnFrame() override;
    // Switched off (the fight starts) in the middle of a drag: the tower goes back.
    void OnDisable() override;

    // Ends the drag that this frame's release ends, once a frame, whoever asks first: the
    // picker's own step, or a merge component that must see the dropped tower where the drop
    // puts it before it decides.
    void FinishReleasedDrag();
    // The tower taken hold of last (it stays after the drop).
    TowerInfo* heldTower() const;

    // Content rule: each entry of towerToSelect is a level-0 tower template.
    void CheckContent(ContentCheck& check) const;

private:
    TowerPlacementRaycastController* Placement() const;
    bool Cast(uint32_t mask);
    // Sends the held tower back to where it was taken from.
    void CancelDrag();

    Ref<TowerInfo> MyTowerInfo;
    Ray ray_;
    RaycastHit hit_;
    uint64_t releaseHandledAt_ = ~uint64_t(0);  // frame whose release was handled
};

}  // namespace mk::game
