/*
 * Lets the player take a tower kind from a hand button and carry its picture towards the board.
 * Entering the button leads to Pick, which tells the picker, the HUD and the placement controller
 * what is being carried; OnFrame then moves the picture with the pointer while canPlaceTower is
 * set. DecrementInTowerCounter lowers the count and announces the placement. The two static
 * delegates are shared by the buttons, so listeners need no reference to a particular one.
 */
#include "shop/button_handler.h"

#include <string>

#include "board/raised_pointer.h"
#include "board/tower_picker_manager.h"
#include "board/tower_placement_raycast_controller.h"
#include "flow/game_data.h"
#include "flow/game_player_pref_keys.h"
#include "flow/reference_manager.h"
#include "flow/saturating.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/reflect.h"
#include "platform/ui.h"
#include "platform/ui_rect.h"
#include "presentation/sounds_manager.h"
#include "presentation/ui_manager.h"

namespace mk::game {

ButtonHandler::IsPickedDelegate ButtonHandler::isPickedDelegate;
ButtonHandler::IsPlacedDelegate ButtonHandler::isPlacedDelegate;

void ButtonHandler::Reflect(TypeBuilder<ButtonHandler>& b) {
    using H = ButtonHandler;
    b.Field("towerTypeButton", &H::towerTypeButton)
        .Field("towerIndex", &H::towerIndex)
        .Field("pickedImage", &H::pickedImage)
        .Field("noOfTowersText", &H::noOfTowersText)
        .Field("noOfTowers", &H::noOfTowers)
        .Field("posmove", &H::posmove)
        .Method("DecrementInTowerCounter", &H::DecrementInTowerCounter)
        .ContentRule(&H::CheckContent);
}

// The parent rule matters because Pick records the picture's current parent as the place to return
// it to. A missing picture ends the check early, since the rest reads through it.
void ButtonHandler::CheckContent(ContentCheck& check) const {
    const UIRect* picture = pickedImage.get();
    if (!picture) {
        check.Problem("/pickedImage", "names no picture, so picking the kind shows nothing to drag");
        return;
    }
    const Transform* parent = picture->transform().parent();
    if (!parent || &parent->object() != &object())
        check.Problem("/pickedImage", "the picture '" + picture->object().name() +
                                          "' must sit directly inside its hand button, where it goes back to");
}

void ButtonHandler::OnFirstFrame() {
    KeyValueStore& store = engine().store();
    const std::string key = StoredKeys::OwnedTowers(TowerTypeName(towerTypeButton));
    // A kind free from the first run owns one tower before anything is bought.
    if (!store.HasKey(key)) store.SetInt(key, 1);
    noOfTowers = store.GetInt(key, 0);
    ShowCount();
}

void ButtonHandler::ShowCount() {
    if (UIText* label = noOfTowersText.get()) label->text = std::to_string(noOfTowers);
}

// A held pointer that carries nothing still picks: a finger that came down on a button with no
// towers left and slid here takes this kind. Without an input module nothing counts as dragging,
// so entering picks.
void ButtonHandler::OnPointerEnter() {
    // A finger carrying a picked picture to the board may slide across other buttons of the
    // hand on its way: it keeps the kind it carries. A mouse passing over with its button up,
    // or a finger coming down right here, picks as before.
    const InputModule* input = engine().module<InputModule>();
    const bool dragging = input && input->pointerHeld() && !input->pointerPressed();
    if (dragging && PickUnderWay()) return;
    Pick(true);
}

bool ButtonHandler::PickUnderWay() {
    ReferenceManager* registry = ReferenceManager::instance.get();
    const TowerPlacementRaycastController* placement = registry ? registry->TowerPlacementRaycastController.get() : nullptr;
    return placement && placement->canPlaceTower;
}

void ButtonHandler::Pick(bool entered) {
    if (noOfTowers < 1) return;
    ReferenceManager* registry = ReferenceManager::instance.get();
    if (!registry) return;
    TowerPlacementRaycastController* placement = registry->TowerPlacementRaycastController.get();
    if (!placement) return;
    // The previous pick is dealt with before the HUD's pickedTowerImage and its parent are
    // overwritten below, while they still describe the old picture.
    placement->TowerPickedImagePlacement(false);

    TowerPickerManager* picker = registry->towerpickerManager.get();
    if (!picker) return;
    picker->pickedTower = towerIndex;

    UIRect* picture = pickedImage.get();
    if (!picture) return;
    picture->object().SetActive(true);
    UIManager* hud = registry->uiManager.get();
    if (!hud) return;
    hud->pickedTowerImage = &picture->object();
    // The parent has to be read before SetParent, after which it would be the menu screen instead
    // of the button.
    Transform* home = picture->transform().parent();
    hud->pickedTowerImageParent = home ? &home->object() : nullptr;
    if (SceneObject* screen = hud->MainMenuDialogue.get()) {
        // Changing the parent can shift the picture, so its screen position is saved and put back
        // to keep it from jumping.
        const vec3 kept = picture->screenPosition();
        picture->transform().SetParent(&screen->transform());
        picture->SetScreenPosition(kept);
    }
    // Set last, so this pick does not enable placement if it returned early for want of a picture
    // or HUD.
    placement->canPlaceTower = true;

    if (!entered) return;
    if (SoundsManager* sounds = registry->soundManager.get()) sounds->PlayMPSound(sounds->TapNew.get());
    GameData* data = registry->gameData.get();
    if (data && data->GetLevelNumber() <= 2) isPickedDelegate.Raise();
}

// The picture follows the pointer until canPlaceTower is cleared. The point is still computed and
// stored in posmove when there is no picture.
void ButtonHandler::OnFrame() {
    ReferenceManager* registry = ReferenceManager::instance.get();
    TowerPlacementRaycastController* placement = registry ? registry->TowerPlacementRaycastController.get() : nullptr;
    if (!placement || !placement->canPlaceTower) return;
    UIRect* picture = pickedImage.get();
    posmove = RaisedPointerPoint(engine(), picture ? &picture->object() : nullptr);
    if (picture) picture->SetScreenPosition(posmove);
}

// Nothing here stops at zero; Pick is what refuses a count below 1. The stored number of owned
// towers is not changed, and the label is updated before listeners hear of the placement.
void ButtonHandler::DecrementInTowerCounter() {
    noOfTowers = SaturatingAdd(noOfTowers, -1);
    ShowCount();
    isPlacedDelegate.Raise();
}

}  // namespace mk::game
