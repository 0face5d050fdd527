#include "presentation/range_preview.h"

#include <algorithm>

#include "board/board_ray.h"
#include "board/raised_pointer.h"
#include "board/tile_info.h"
#include "board/tower_info.h"
#include "board/tower_picker_manager.h"
#include "board/tower_placement_raycast_controller.h"
#include "flow/game_manager.h"
#include "flow/reference_manager.h"
#include "flow/tags.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/reflect.h"
#include "presentation/ui_manager.h"

namespace mk::game {

void RangePreview::Reflect(TypeBuilder<RangePreview>& b) {
    using R = RangePreview;
    b.Field("disc", &R::disc)
        .Field("height", &R::height)
        .Field("thickness", &R::thickness)
        .Field("tileName", &R::tileName)
        .Field("radius", &R::radius);
}

float RangePreview::RangeOf(const SceneObject& tower) {
    for (const Transform* child : tower.transform().children()) {
        const SceneObject& part = child->object();
        if (part.name() != "Range") continue;
        const SphereCollider* sphere = part.GetComponent<SphereCollider>();
        if (!sphere) continue;
        float scale = 1.0f;
        for (const Transform* t = child; t && t != &tower.transform(); t = t->parent()) {
            const vec3 s = glm::abs(t->localScale());
            scale *= std::max({s.x, s.y, s.z});
        }
        return sphere->radius * scale;
    }
    return 0.0f;
}

const SceneObject* RangePreview::Candidate(vec3& aim, uint32_t& mask) const {
    const ReferenceManager* registry = ReferenceManager::instance.get();
    const TowerPlacementRaycastController* placement = registry ? registry->TowerPlacementRaycastController.get() : nullptr;
    const TowerPickerManager* picker = registry ? registry->towerpickerManager.get() : nullptr;
    const InputModule* input = engine().module<InputModule>();
    if (!placement || !picker || !input || !input->pointerHeld()) return nullptr;
    if (placement->canPlaceTower) {
        // A kind picked in the hand: aimed through its picture, as the drop will be.
        const auto index = static_cast<size_t>(picker->pickedTower);
        if (picker->pickedTower < 0 || index >= picker->towerToSelect.size()) return nullptr;
        // The placement moves its own aim later in the frame; the preview takes the same point now.
        const UIManager* hud = registry->uiManager.get();
        aim = RaisedPointerPoint(engine(), hud ? hud->pickedTowerImage.get() : nullptr);
        mask = static_cast<uint32_t>(placement->groundLayer);
        return picker->towerToSelect[index].get();
    }
    if (picker->drag) {
        const TowerInfo* held = picker->heldTower();
        if (!held || !held->object().activeInHierarchy()) return nullptr;
        aim = input->pointerPoint();
        mask = static_cast<uint32_t>(picker->dragLayer);
        return &held->object();
    }
    return nullptr;
}

void RangePreview::OnFrame() {
    const GameManager* manager = GameManager::instance.get();
    vec3 aim(0.0f);
    uint32_t mask = 0;
    const SceneObject* tower = manager && !manager->isGameStart ? Candidate(aim, mask) : nullptr;
    const float reach = tower ? RangeOf(*tower) : 0.0f;
    if (reach > 0.0f && CastIntoBoard(engine(), aim, mask, ray_, hit_) && hit_.object &&
        hit_.object->CompareTag(Tags::Tile)) {
        Show(*hit_.object, reach);
        return;
    }
    Hide();
}

void RangePreview::Show(const SceneObject& tile, float reach) {
    tileName = tile.name();
    radius = reach;
    SceneObject* d = disc.get();
    if (!d) return;
    d->SetActive(true);
    d->transform().SetPosition(tile.transform().position() + vec3(0.0f, height, 0.0f));
    d->transform().SetLocalScale(vec3(2.0f * reach, thickness, 2.0f * reach));
}

void RangePreview::Hide() {
    tileName.clear();
    radius = 0.0f;
    if (SceneObject* d = disc.get()) d->SetActive(false);
}

}  // namespace mk::game
