/*
 * Turns a pick in the hand into a tower on the board. While canPlaceTower is set, each frame casts
 * from the raised pointer, first at the towers and, if that misses, at the tiles. A release over a
 * valid target clones the picked template, records its tile and takes one from the button's
 * counter; TowerPickedImagePlacement then sends the picture home. TowerPickerManager also reads
 * and clears canPlaceTower, which keeps a pick and a board drag from running together.
 */
#include "board/tower_placement_raycast_controller.h"

#include "board/board_ray.h"
#include "board/raised_pointer.h"
#include "board/tile_info.h"
#include "board/tower_info.h"
#include "board/tower_picker_manager.h"
#include "flow/game_manager.h"
#include "flow/reference_manager.h"
#include "flow/tags.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/reflect.h"
#include "platform/ui_rect.h"
#include "presentation/refusal_flash.h"
#include "presentation/sounds_manager.h"
#include "presentation/ui_manager.h"
#include "shop/button_handler.h"

namespace mk::game {

void TowerPlacementRaycastController::Reflect(TypeBuilder<TowerPlacementRaycastController>& b) {
    using P = TowerPlacementRaycastController;
    b.Field("groundLayer", &P::groundLayer)
        .Field("towerLayer", &P::towerLayer)
        .Field("posmove", &P::posmove)
        .Field("canPlaceTower", &P::canPlaceTower)
        .Field("tpm", &P::tpm)
        .Field("firstTowerPlaced", &P::firstTowerPlaced)
        .Field("mergingDirectly", &P::mergingDirectly)
        .Method("TowerPickedImagePlacement", &P::TowerPickedImagePlacement);
}

namespace {

// Null when the registry or the HUD is missing, so each caller has to test it.
UIManager* Hud() {
    ReferenceManager* registry = ReferenceManager::instance.get();
    return registry ? registry->uiManager.get() : nullptr;
}

// Plays the merge sound for true and the sound of an added tower for false.
void PlayMerge(bool merge) {
    ReferenceManager* registry = ReferenceManager::instance.get();
    SoundsManager* sounds = registry ? registry->soundManager.get() : nullptr;
    if (sounds) sounds->PlayMPSound(merge ? sounds->MergeTower.get() : sounds->AddTower.get());
}

}  // namespace

// Without a registry tpm keeps the value it was loaded with; while it is null, ClonePicked makes
// nothing.
void TowerPlacementRaycastController::OnFirstFrame() {
    if (ReferenceManager* registry = ReferenceManager::instance.get()) tpm = registry->towerpickerManager;
}

void TowerPlacementRaycastController::OnFrame() {
    if (canPlaceTower) PlacementStep();
    // Every press ends a merge-drop's wait, whether or not it merged.
    if (const InputModule* input = engine().module<InputModule>(); input && input->pointerPressed())
        mergingDirectly = false;
}

void TowerPlacementRaycastController::PlacementStep() {
    const InputModule* input = engine().module<InputModule>();
    UIManager* hud = Hud();
    // Worked out before the checks below, so posmove is up to date even in a frame that cannot
    // cast.
    posmove = RaisedPointerPoint(engine(), hud ? hud->pickedTowerImage.get() : nullptr);
    if (!input || !GameManager::instance || !GameManager::instance->mainCamera) return;
    const bool released = input->pointerReleased();

    if (CastIntoBoard(engine(), posmove, static_cast<uint32_t>(towerLayer), ray_, hit_)) {
        // A tower under the picture wins over the tile behind it: only an equal level-0 tower
        // takes the drop.
        if (released && IsMergeTarget(hit_)) {
            // The counter and the flags change only once a clone exists. When cloning fails, the
            // pick still ends but the hand loses no tower.
            if (PlaceTowerAtTower(hit_.collider->transform())) {
                mergingDirectly = true;
                canPlaceTower = false;
                if (ButtonHandler* button = PickedButton()) button->DecrementInTowerCounter();
            }
            TowerPickedImagePlacement(false);
        } else if (released && hit_.object && hit_.object->CompareTag(Tags::Tower)) {
            // A tower of another kind or level refuses the drop: a picked Cannon released over a
            // level-1 Cannon or a level-0 Mage ends here, and the tile behind is not tried.
            RefusalFlash::Report(hit_.object);
        }
    } else if (CastIntoBoard(engine(), posmove, static_cast<uint32_t>(groundLayer), ray_, hit_)) {
        TileInfo* tile = hit_.object->CompareTag(Tags::Tile) ? hit_.object->GetComponent<TileInfo>() : nullptr;
        // PlaceTower stands last because it makes the clone: it must run only on a release over a
        // tile whose ispicked is not set. A tile with ispicked set takes no tower and reports a
        // refusal below.
        if (released && tile && !tile->ispicked && PlaceTower(hit_.collider->transform())) {
            canPlaceTower = false;
            if (ButtonHandler* button = PickedButton()) button->DecrementInTowerCounter();
            TowerPickedImagePlacement(false);
            // The ready button is enabled once, by the first tower put on a tile; later placements
            // skip this.
            if (!firstTowerPlaced) {
                if (hud) hud->ReadyButtonEnable();
                firstTowerPlaced = true;
            }
        } else if (released && tile && tile->ispicked) {
            RefusalFlash::Report(hit_.object);
        }
    }
    // Every release ends the pick, whether or not a tower was placed.
    if (released) TowerPickedImagePlacement(false);
}

// True only for a level-0 tower of the picked button's kind. With Mage picked, a level-0 Mage
// passes, while a level-1 Mage, a level-0 Wall or a tower without a data asset does not.
bool TowerPlacementRaycastController::IsMergeTarget(const RaycastHit& hit) const {
    if (!hit.object || !hit.object->CompareTag(Tags::Tower)) return false;
    const TowerInfo* target = hit.object->GetComponent<TowerInfo>();
    const TowerInfoScriptableObj* kind = target ? target->towerInfoContainer.get() : nullptr;
    const ButtonHandler* button = PickedButton();
    return kind && button && kind->PlayerLevel == 0 && kind->towerType == button->towerTypeButton;
}

// The picked button is whichever object pickedTowerImageParent names, so that reference must be
// set before the release is handled.
ButtonHandler* TowerPlacementRaycastController::PickedButton() const {
    UIManager* hud = Hud();
    SceneObject* home = hud ? hud->pickedTowerImageParent.get() : nullptr;
    return home ? home->GetComponent<ButtonHandler>() : nullptr;
}

SceneObject* TowerPlacementRaycastController::ClonePicked(Transform& at) {
    // pickedTower comes from outside and is checked against the list: with three templates 0 to 2
    // pass, while -1 and 3 give null, as an empty entry does.
    TowerPickerManager* picker = tpm.get();
    if (!picker || picker->pickedTower < 0 || static_cast<size_t>(picker->pickedTower) >= picker->towerToSelect.size())
        return nullptr;
    SceneObject* towerTemplate = picker->towerToSelect[static_cast<size_t>(picker->pickedTower)].get();
    if (!towerTemplate) return nullptr;
    return engine().Clone(*towerTemplate, at.position(), at.rotation());
}

// obj must be the tile's own transform: the clone takes its position and rotation, and its
// TileInfo becomes the tower's tile.
bool TowerPlacementRaycastController::PlaceTower(Transform& obj) {
    SceneObject* tower = ClonePicked(obj);
    if (!tower) return false;
    if (TowerInfo* info = tower->GetComponent<TowerInfo>()) info->StandOn(obj.object().GetComponent<TileInfo>());
    PlayMerge(false);
    return true;
}

bool TowerPlacementRaycastController::PlaceTowerAtTower(Transform& obj) {
    SceneObject* tower = ClonePicked(obj);
    if (!tower) return false;
    // The new tower shares the target's tile until the two merge.
    const TowerInfo* target = obj.object().GetComponent<TowerInfo>();
    if (TowerInfo* info = tower->GetComponent<TowerInfo>(); info && target) info->StandOn(target->connectedTile.get());
    PlayMerge(true);
    return true;
}

void TowerPlacementRaycastController::TowerPickedImagePlacement(bool value) {
    UIManager* hud = Hud();
    SceneObject* picture = hud ? hud->pickedTowerImage.get() : nullptr;
    if (!picture) return;
    // Cleared for true as well as false, so code that shows the picture through this call must set
    // canPlaceTower afterwards to start a pick.
    canPlaceTower = false;
    picture->SetActive(value);
    SceneObject* home = hud->pickedTowerImageParent.get();
    if (!home) return;
    UIRect* rect = picture->GetComponent<UIRect>();
    // Read before the change of parent, which may shift the rect, and written back after it. The
    // home's position then replaces it; the kept one stays only when the home has no UIRect.
    const vec3 kept = rect ? rect->screenPosition() : vec3(0.0f);
    picture->transform().SetParent(&home->transform());
    if (!rect) return;
    rect->SetScreenPosition(kept);
    const UIRect* homeRect = home->GetComponent<UIRect>();
    rect->SetScreenPosition(homeRect ? homeRect->screenPosition() : kept);
}

}  // namespace mk::game
