#pragma once
// Drops the tower picked in the hand: on release it looks into the board through the picked
// picture, 80 layout pixels above the finger. Over a free tile it places a new level-0 tower
// there; over a level-0 tower of the picked kind it places the new tower onto it and the two
// merge at once (the merge-drop); anywhere else the picture goes back to its button. It sits
// on the level's camera, and the level publishes it in the registry.
#include <cstdint>

#include "platform/camera.h"
#include "platform/component.h"
#include "platform/physics.h"

namespace mk::game {

class TowerPickerManager;
class ButtonHandler;

class TowerPlacementRaycastController : public Component {
    MK_TYPE(TowerPlacementRaycastController)
public:
    int32_t groundLayer = 0;  // layer mask (bit n: layer n) of the tiles
    int32_t towerLayer = 0;   // layer mask of the towers' colliders
    vec3 posmove{0.0f};       // this frame's raised pointer, screen pixels
    bool canPlaceTower = false;
    bool mergingDirectly = false;  // from a merge-drop until its merge, or the next press

    void OnFirstFrame() override;
    void OnFrame() override;

    // Sends the picked picture back into its button (hidden for false) and ends the pick.
    void TowerPickedImagePlacement(bool value);

private:
    // The placement of a frame in which a kind is picked.
    void PlacementStep();
    bool IsMergeTarget(const RaycastHit& hit) const;
    // Clone the picked kind's level-0 tower onto a tile or onto a tower; false when there was
    // nothing to clone.
    bool PlaceTower(Transform& obj);
    bool PlaceTowerAtTower(Transform& obj);
    SceneObject* ClonePicked(Transform& at);
    ButtonHandler* PickedButton() const;

    Ref<TowerPickerManager> tpm;
    bool firstTowerPlaced = false;
    Ray ray_;
    RaycastHit hit_;
};

}  // namespace mk::game
