#include "board/tower_merge_handler.h"

#include "board/tower_info.h"
#include "board/tower_picker_manager.h"
#include "board/tower_placement_raycast_controller.h"
#include "flow/reference_manager.h"
#include "flow/tags.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "presentation/refusal_flash.h"
#include "presentation/sounds_manager.h"

namespace mk::game {

void TowerMergeHandler::Reflect(TypeBuilder<TowerMergeHandler>& b) {
    using M = TowerMergeHandler;
    b.Field("otherMergeTriggerobj", &M::otherMergeTriggerobj)
        .Field("towerInfo", &M::towerInfo)
        .Field("startMerging", &M::startMerging);
}

TowerInfo* TowerMergeHandler::tower() const { return towerInfo.get(); }

void TowerMergeHandler::OnFirstFrame() { towerInfo = object().GetComponentInParent<TowerInfo>(); }

void TowerMergeHandler::Touching(Collider& other) {
    if (!other.object().CompareTag(Tags::MergeTrigger)) return;
    otherMergeTriggerobj = other.object().GetComponent<TowerMergeHandler>();
    startMerging = true;
}

void TowerMergeHandler::OnTriggerLeave(Collider& other) {
    if (other.object().CompareTag(Tags::MergeTrigger)) startMerging = false;
}

void TowerMergeHandler::MeetOnTile(TowerMergeHandler& other) {
    otherMergeTriggerobj = &other;
    startMerging = true;
}

void TowerMergeHandler::OnFrame() {
    ReferenceManager* registry = ReferenceManager::instance.get();
    // A release first finishes the picker's drag, so the towers are judged where the drop
    // leaves them, in whatever order the picker and the merge components run.
    if (TowerPickerManager* picker = registry ? registry->towerpickerManager.get() : nullptr)
        picker->FinishReleasedDrag();
    if (!isActiveAndEnabled() || !startMerging) return;

    TowerMergeHandler* other = otherMergeTriggerobj.get();
    // A trigger that went away with its tower sends no leave: it touches nothing any more.
    if (!other || !other->object().activeInHierarchy()) {
        startMerging = false;
        return;
    }
    if (glm::distance(transform().position(), other->transform().position()) >= kMergeDistance) return;

    const InputModule* input = engine().module<InputModule>();
    const bool released = input && input->pointerReleased();
    TowerPlacementRaycastController* placement = registry ? registry->TowerPlacementRaycastController.get() : nullptr;
    if (!released && !(placement && placement->mergingDirectly)) return;

    TowerInfo* own = towerInfo.get();
    TowerInfo* theirs = other->towerInfo.get();
    const TowerInfoScriptableObj* a = own ? own->towerInfoContainer.get() : nullptr;
    const TowerInfoScriptableObj* b = theirs ? theirs->towerInfoContainer.get() : nullptr;
    if (!a || !b) return;
    if (a->PlayerLevel == b->PlayerLevel && a->towerType == b->towerType && a->PlayerLevel != TowerInfoScriptableObj::kTopLevel) {
        Merge(*own, *theirs);
        return;
    }
    // Refused: each of the pair goes back to where it was taken from, records and all. The
    // partner is refused here too, while the two still stand together; once one has gone back
    // the other would no longer see it close enough, and which one runs first must not matter.
    Refuse();
    if (other->startMerging && other->otherMergeTriggerobj.get() == this) other->Refuse();
}

void TowerMergeHandler::Refuse() {
    if (TowerInfo* own = towerInfo.get()) {
        own->ReturnToResetPlace();
        RefusalFlash::Report(&own->object());
    }
    startMerging = false;
    engine().log().Info("Can not Merged Tower");
}

void TowerMergeHandler::Merge(TowerInfo& own, TowerInfo& other) {
    SceneObject* upgraded = own.towerInfoContainer->upgradedTower.get();
    if (!upgraded) return;
    SceneObject* made = engine().Clone(*upgraded, other.transform().position(), other.transform().rotation());
    // The new tower takes over the other tower's tile; the own tower's tile is given up when
    // the own tower leaves the board below (unless the new tower stands on it).
    if (TowerInfo* record = made->GetComponent<TowerInfo>()) record->StandOn(other.connectedTile.get());

    ReferenceManager* registry = ReferenceManager::instance.get();
    if (SoundsManager* sounds = registry ? registry->soundManager.get() : nullptr)
        sounds->PlayMPSound(sounds->MergeTower.get());
    Engine& world = engine();  // this component's object goes inactive with its tower
    own.object().SetActive(false);
    if (TowerPlacementRaycastController* placement = registry ? registry->TowerPlacementRaycastController.get() : nullptr)
        placement->mergingDirectly = false;
    other.object().SetActive(false);
    world.log().Info("Merged Tower");
}

}  // namespace mk::game
