/*
 * Walks an enemy forward while the game runs and it is not attacking, and adds its fall. The
 * direction is the object's own forward axis, so SetTarget steers by starting a turn rather than
 * by storing a destination. The first frame aims the enemy at the current level's princess, and
 * TowerDetection::CheckHealth does so again when the tower it was after is destroyed.
 */
#include "enemies/ai_controller.h"

#include <string>

#include "enemies/ai_info.h"
#include "flow/game_manager.h"
#include "flow/level_info.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace mk::game {

namespace {
const std::string kWalking = "Walking";  // the animator's parameter, made once instead of every frame
}  // namespace

void AiController::Reflect(TypeBuilder<AiController>& b) {
    b.Field("speed", &AiController::speed).AtLeast(0)
        .Field("isAttacking", &AiController::isAttacking)
        .Field("gravityvalue", &AiController::gravityvalue)
        .Method("SetTarget", &AiController::SetTargetNamed);
}

void AiController::OnFirstFrame() {
    cc = object().GetComponent<CharacterController>();
    aiInfo = object().GetComponent<AiInfo>();

    ReferenceManager* registry = ReferenceManager::instance.get();
    LevelManager* levels = registry ? registry->levelManager.get() : nullptr;
    LevelInfo* level = levels ? levels->CurrentLevel.get() : nullptr;
    AiInfo* info = aiInfo.get();
    if (!level || !info) return;
    info->currnetEnemy = level->princess;
    SceneObject* princess = level->princess.get();
    SetTarget(princess ? &princess->transform() : nullptr);
}

void AiController::OnFrame() {
    ReferenceManager* registry = ReferenceManager::instance.get();
    GameManager* game = registry ? registry->gameManager.get() : nullptr;
    if (!game || !game->isGameStart || isAttacking || game->isGameOver) return;

    CharacterController* controller = cc.get();
    if (!controller) return;
    groundedAi = controller->isGrounded();
    // Drops the fall speed built up before landing, so a later fall starts from zero; upward speed
    // is kept.
    if (groundedAi && aiVelocity.y < 0) aiVelocity.y = 0;

    // The step ahead, then the fall under its own gravity, in one move of the controller.
    const vec3 walk = glm::normalize(transform().forward()) * speed;
    AiInfo* info = aiInfo.get();
    Animator* anim = info ? info->anim.get() : nullptr;
    if (!anim) {
        controller->Move(walk);
        return;
    }
    anim->applyRootMotion = false;
    anim->SetBool(kWalking, true);
    const auto dt = engine().deltaTime();
    // With gravityvalue -10 and a frame of 0.02 s, the speed goes from 0 to -0.2 and the drop is
    // -0.004; the next frame adds to that speed unless the controller is grounded.
    aiVelocity.y += gravityvalue * dt;
    controller->Move(walk, aiVelocity * dt);
}

void AiController::SetTargetNamed(const std::string& objectName) {
    SceneObject* target = engine().FindObject(objectName);
    if (!target) {
        engine().log().Error("SetTarget: no active object named '" + objectName + "'");
        return;
    }
    SetTarget(&target->transform());
}

void AiController::SetTarget(Transform* target) {
    if (!target || target->object().isMarkedForDestroy()) return;
    // The position is read once, now, so a target that moves afterwards is not followed until
    // SetTarget is called again.
    engine().tweens().LookAt(object(), target->position(), 1.0f);
}

}  // namespace mk::game
