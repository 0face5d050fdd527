/*
 * Lets the player drag a standing tower to another tile. A press that hits a tower takes hold of
 * it, held frames move it to the point under the pointer, and the release settles it on a tile or
 * sends it back. drag and MyTowerInfo carry the hold from one frame to the next, and each cast
 * writes the same hit_, so a hit must be read before the next cast. The placement controller's
 * canPlaceTower takes priority over a drag. On an occupied tile the two merge handlers are told of
 * each other and settle the outcome.
 */
#include "board/tower_picker_manager.h"

#include <string>

#include "board/board_ray.h"
#include "board/tile_info.h"
#include "board/tower_info.h"
#include "board/tower_merge_handler.h"
#include "board/tower_placement_raycast_controller.h"
#include "flow/game_manager.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "flow/tags.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/reflect.h"

namespace mk::game {

void TowerPickerManager::Reflect(TypeBuilder<TowerPickerManager>& b) {
    using P = TowerPickerManager;
    b.Field("towerToSelect", &P::towerToSelect)
        .Field("pickedTower", &P::pickedTower)
        .Field("towerLayer", &P::towerLayer)
        .Field("dragLayer", &P::dragLayer)
        .Field("tempVector", &P::tempVector)
        .Field("drag", &P::drag)
        .Field("MyTowerInfo", &P::MyTowerInfo)
        .ContentRule(&P::CheckContent);
}

// Looked up at each call instead of being kept; null without a registry, and the callers then
// leave the frame's work undone.
TowerPlacementRaycastController* TowerPickerManager::Placement() const {
    ReferenceManager* registry = ReferenceManager::instance.get();
    return registry ? registry->TowerPlacementRaycastController.get() : nullptr;
}

TowerInfo* TowerPickerManager::heldTower() const { return MyTowerInfo.get(); }

// hit_ may be read only after this has returned true.
bool TowerPickerManager::Cast(uint32_t mask) {
    const InputModule* input = engine().module<InputModule>();
    return input && CastIntoBoard(engine(), input->pointerPoint(), mask, ray_, hit_);
}

void TowerPickerManager::OnFrame() {
    TowerPlacementRaycastController* placement = Placement();
    const InputModule* input = engine().module<InputModule>();
    if (!placement || !input) return;
    // A kind picked in the hand has the pointer now; a tower held until then goes back.
    if (placement->canPlaceTower) {
        CancelDrag();
        return;
    }

    // The order of the tests matters: hit_ means something only once Cast has succeeded, and the
    // tag decides after that.
    if (input->pointerPressed() && Cast(static_cast<uint32_t>(towerLayer)) && hit_.object->CompareTag(Tags::Tower)) {
        if (TowerInfo* tower = hit_.object->GetComponent<TowerInfo>()) {
            drag = true;
            MyTowerInfo = tower;
            // Taken before the drag moves the tower, so that a cancelled or refused drag leads
            // back to the tile it came from.
            tower->TakeResetPlace();
            placement->canPlaceTower = false;
        }
    }

    if (input->pointerHeld() && drag) {
        TowerInfo* tower = MyTowerInfo.get();
        if (tower && Cast(static_cast<uint32_t>(dragLayer))) {
            tower->ispicked = true;
            // The height of the hit is dropped: a hit at (2.3, 0.4, -1.7) puts the tower at (2.3,
            // 0, -1.7). When the cast misses, the tower stays at its last position.
            tempVector = vec3(hit_.point.x, 0.0f, hit_.point.z);
            tower->transform().SetPosition(tempVector);
            placement->canPlaceTower = false;
        }
    }

    FinishReleasedDrag();
}

void TowerPickerManager::FinishReleasedDrag() {
    const InputModule* input = engine().module<InputModule>();
    if (!isActiveAndEnabled() || !input || !input->pointerReleased()) return;
    // A frame number needs no reset between releases. If a merge component asks first in frame
    // 120, the stamp becomes 120 and the picker's own call in that frame stops here. The stamp is
    // set before the checks below, so a release that ends in an early return counts as handled
    // too.
    if (releaseHandledAt_ == engine().frameCount()) return;
    releaseHandledAt_ = engine().frameCount();
    TowerPlacementRaycastController* placement = Placement();
    if (!placement) return;
    if (placement->canPlaceTower) {
        CancelDrag();
        return;
    }

    // Only the release of a drag that took hold of a tower moves one.
    const bool held = drag;
    // Cleared before the return below, so a tower that went away during the drag does not leave
    // the drag running.
    drag = false;
    TowerInfo* tower = MyTowerInfo.get();
    if (!held || !tower || !tower->object().activeInHierarchy()) return;

    TileInfo* tile = nullptr;
    // A hit on an object without TileInfo leaves tile null and is treated like a miss.
    if (Cast(static_cast<uint32_t>(dragLayer))) tile = hit_.object->GetComponent<TileInfo>();
    if (!tile) {
        // Let go off the tiles: back to where it was taken from.
        tower->ReturnToResetPlace();
        tower->TowerPickedCheck(false);
        return;
    }

    // The tower standing there already, if any.
    TowerInfo* occupant = nullptr;
    // The dragged tower itself is skipped because its connectedTile may still be the tile it was
    // taken from; dropping it back there is then a plain move, not a meeting with itself.
    if (LevelManager* levels = LevelManager::instance.get())
        for (const Ref<TowerInfo>& other : levels->spawnedTowers)
            if (TowerInfo* o = other.get(); o && o != tower && o->connectedTile.get() == tile) {
                occupant = o;
                break;
            }

    tower->transform().SetPosition(tile->transform().position());
    tower->StandOn(tile);
    tower->TowerPickedCheck(false);
    // With an occupant the reset place stays the old one, so a refused merge still has somewhere
    // to send the dropped tower.
    if (!occupant) {
        // A plain move: the new tile is the tower's place from now on.
        tower->TakeResetPlace();
        return;
    }
    // Dropped onto another tower: the two merge components decide at this release, merge or
    // send the dropped one back, even if their triggers have not been reported touching yet.
    TowerMergeHandler* mine = tower->object().GetComponentInChildren<TowerMergeHandler>();
    TowerMergeHandler* theirs = occupant->object().GetComponentInChildren<TowerMergeHandler>();
    if (mine && theirs) {
        // Told in both directions, so that each handler knows its partner whichever of the two
        // runs first.
        mine->MeetOnTile(*theirs);
        theirs->MeetOnTile(*mine);
    }
}

// Does nothing without a drag, which lets OnFrame call it in every frame while a kind is picked.
void TowerPickerManager::CancelDrag() {
    if (!drag) return;
    drag = false;
    TowerInfo* tower = MyTowerInfo.get();
    if (!tower || !tower->object().activeInHierarchy()) return;
    tower->ReturnToResetPlace();
    tower->TowerPickedCheck(false);
}

void TowerPickerManager::OnDisable() { CancelDrag(); }

void TowerPickerManager::CheckContent(ContentCheck& check) const {
    // Each entry gets at most one problem, reported under its index, such as /towerToSelect/2, and
    // the loop goes on so that one run lists them all.
    for (size_t i = 0; i < towerToSelect.size(); ++i) {
        const std::string at = "/towerToSelect/" + std::to_string(i);
        const SceneObject* t = towerToSelect[i].get();
        if (!t) {
            check.Problem(at, "names no tower template, so its hand button places nothing");
            continue;
        }
        const TowerInfo* info = t->GetComponent<TowerInfo>();
        const TowerInfoScriptableObj* kind = info ? info->towerInfoContainer.get() : nullptr;
        const std::string name = t->contentFile().empty() ? t->name() : t->contentFile();
        if (!kind)
            check.Problem(at, "'" + name + "' is not a tower template with a data asset");
        else if (kind->PlayerLevel != 0)
            check.Problem(at, "'" + name + "' is a level-" + std::to_string(kind->PlayerLevel) +
                                  " tower; the hand places level-0 towers");
    }
}

}  // namespace mk::game
