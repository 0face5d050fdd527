/*
 * Switches scene objects on and off when its reflected methods are called. One component ties the
 * visibility of the rock to the isAttacking flag of the AiController on the same object, so one
 * call sets both and the other clears both. The other component alternates two dust objects
 * through one shared helper.
 */
#include "enemies/rock_man_event_handlers.h"

#include "enemies/ai_controller.h"
#include "platform/reflect.h"
#include "platform/scene_object.h"

namespace mk::game {

void RockManGaintEventHandler::Reflect(TypeBuilder<RockManGaintEventHandler>& b) {
    b.Field("rockInHand", &RockManGaintEventHandler::rockInHand)
        .Method("EnableRockInHand", &RockManGaintEventHandler::EnableRockInHand)
        .Method("DisableRockInHand", &RockManGaintEventHandler::DisableRockInHand);
}

void RockManGaintEventHandler::EnableRockInHand() {
    // Without a controller neither the flag nor the rock changes, so the two cannot drift apart
    // here.
    AiController* controller = object().GetComponent<AiController>();
    if (!controller) return;
    controller->isAttacking = true;
    if (rockInHand) rockInHand->SetActive(true);
}

void RockManGaintEventHandler::DisableRockInHand() {
    AiController* controller = object().GetComponent<AiController>();
    if (!controller) return;
    controller->isAttacking = false;
    if (rockInHand) rockInHand->SetActive(false);
}

void GaintManWalkingDustEventHandler::Reflect(TypeBuilder<GaintManWalkingDustEventHandler>& b) {
    b.Field("rightFootDust", &GaintManWalkingDustEventHandler::rightFootDust)
        .Field("leftFootDust", &GaintManWalkingDustEventHandler::leftFootDust)
        .Method("RightFootDustShow", &GaintManWalkingDustEventHandler::RightFootDustShow)
        .Method("LeftFootDustShow", &GaintManWalkingDustEventHandler::LeftFootDustShow);
}

void GaintManWalkingDustEventHandler::Show(SceneObject* shown, SceneObject* hidden) {
    // With nothing to show, the other foot's dust stays as it is; a missing object to hide does
    // not stop the new one from showing.
    if (!shown) return;
    shown->SetActive(true);
    if (hidden) hidden->SetActive(false);
}

void GaintManWalkingDustEventHandler::RightFootDustShow() { Show(rightFootDust.get(), leftFootDust.get()); }

void GaintManWalkingDustEventHandler::LeftFootDustShow() { Show(leftFootDust.get(), rightFootDust.get()); }

}  // namespace mk::game
