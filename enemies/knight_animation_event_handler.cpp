/*
 * Opens and closes the weapon's hit window on two animation events, switching the enemy's
 * attacking flag and the weapon's collider together. onceHit is set only once a weapon has been
 * switched on, so a repeated opening event does nothing until the closing event clears it.
 */
#include "enemies/knight_animation_event_handler.h"

#include "enemies/ai_controller.h"
#include "flow/game_manager.h"
#include "flow/reference_manager.h"
#include "platform/reflect.h"
#include "platform/scene_object.h"

namespace mk::game {

void KnightAnimationEventHandler::Reflect(TypeBuilder<KnightAnimationEventHandler>& b) {
    b.Field("weaponObj", &KnightAnimationEventHandler::weaponObj)
        .Method("AttackEnable", &KnightAnimationEventHandler::AttackEnable)
        .Method("AttackDisable", &KnightAnimationEventHandler::AttackDisable);
}

void KnightAnimationEventHandler::AttackEnable() {
    ReferenceManager* registry = ReferenceManager::instance.get();
    GameManager* game = registry ? registry->gameManager.get() : nullptr;
    // Without a registry or game manager the game counts as still running, and the window may
    // open.
    if (onceHit || (game && game->isGameOver)) return;
    AiController* controller = object().GetComponent<AiController>();
    if (!controller) return;
    controller->isAttacking = true;
    if (!weaponObj) return;
    weaponObj->SetEnabled(true);
    onceHit = true;
}

// Closing does not ask whether the game is over, so a window that was open when the game ended can
// still close.
void KnightAnimationEventHandler::AttackDisable() {
    AiController* controller = object().GetComponent<AiController>();
    if (!controller) return;
    controller->isAttacking = false;
    if (!weaponObj) return;
    weaponObj->SetEnabled(false);
    onceHit = false;
}

}  // namespace mk::game
