#include "enemies/ai_detection.h"

#include <algorithm>
#include <cmath>

#include "board/tower_info.h"
#include "board/tower_picker_manager.h"
#include "enemies/ai_controller.h"
#include "enemies/ai_info.h"
#include "flow/game_manager.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "flow/tags.h"
#include "platform/engine.h"
#include "platform/reflect.h"
#include "platform/scene_object.h"

namespace mk::game {

namespace {

ReferenceManager* Registry() { return ReferenceManager::instance.get(); }

GameManager* Game() {
    ReferenceManager* r = Registry();
    return r ? r->gameManager.get() : nullptr;
}

TowerPickerManager* Picker() {
    ReferenceManager* r = Registry();
    return r ? r->towerpickerManager.get() : nullptr;
}

}  // namespace

void AiDetection::Reflect(TypeBuilder<AiDetection>& b) {
    b.Method("GetDamage", &AiDetection::GetDamage)
        .Method("EleminateEnemy", &AiDetection::EleminateEnemy)
        .Method("DeActiveObj", &AiDetection::DeActiveObj);
}

void AiDetection::OnFirstFrame() {
    aiInfo = object().GetComponent<AiInfo>();
    aiController = object().GetComponent<AiController>();
    if (!aiInfo) return;
    const float health = aiInfo->Health;
    // Truncated toward zero; a health beyond the integer range pays nothing rather than overflow.
    startingHealth = std::isfinite(health) && std::fabs(health) < 2147483520.0f ? static_cast<int32_t>(health) : 0;
    if (TowerPickerManager* picker = Picker()) {
        picker->eleminateEnemyDelegate.Add(this, &AiDetection::EleminateEnemy);
        subscribed_ = true;
    }
}

void AiDetection::OnDisable() {
    if (!subscribed_) return;
    subscribed_ = false;
    if (TowerPickerManager* picker = Picker()) picker->eleminateEnemyDelegate.Remove(this, &AiDetection::EleminateEnemy);
}

void AiDetection::OnTriggerEnter(Collider& other) {
    if (!aiInfo) return;
    SceneObject& otherObject = other.object();
    if (otherObject.tag() == Tags::TowerAreaDetector) {
        TowerInfo* tower = otherObject.GetComponentInParent<TowerInfo>();
        aiInfo->currnetEnemy = tower ? &tower->object() : nullptr;
        if (aiController) aiController->SetTarget(&other.object().transform());
    }
    if (otherObject.tag() == Tags::Princess) {
        aiInfo->currnetEnemy = &otherObject;
        if (aiController) aiController->SetTarget(&otherObject.transform());
    }
}

void AiDetection::OnTriggerStay(Collider& other) {
    GameManager* game = Game();
    if (!game || !aiInfo) return;
    if (!game->isGameStart || game->isGameOver) return;
    if (other.object().tag() != Tags::EnemyAttackArea) return;
    Animator* anim = aiInfo->anim.get();
    if (!anim) return;
    anim->SetTrigger("Attack");
    anim->SetBool("Walking", false);
}

void AiDetection::GetDamage(float damage) {
    if (!aiInfo) return;
    aiInfo->Health -= damage;
    CheckHealth();
}

void AiDetection::CheckHealth() {
    if (!aiInfo || dying_) return;
    if (!(aiInfo->Health <= 0.0f) || !aiInfo->isAlive) return;
    dying_ = true;
    // The reward joins the level's earnings before the kill is counted: the kill that
    // completes the level starts the payout at once, and its own reward belongs in it.
    AddCurrencyOnDeath();
    ReferenceManager* registry = Registry();
    LevelManager* levels = registry ? registry->levelManager.get() : nullptr;
    if (levels) {
        levels->killedEnemies = levels->killedEnemies == INT32_MAX ? INT32_MAX : levels->killedEnemies + 1;
        levels->CheckLevelStatus();
    }
    if (TowerPickerManager* picker = Picker()) picker->eleminateEnemyDelegate.Raise();
    EnemyInfoScriptableObj* kind = aiInfo->infoContainer.get();
    if (kind && kind->ragdoll) {
        engine().Clone(*kind->ragdoll, transform().position(), transform().rotation());
    }
    aiInfo->isAlive = false;
    object().SetActive(false);
}

void AiDetection::AddCurrencyOnDeath() {
    GameManager* game = Game();
    if (!game) return;
    const int64_t total = int64_t(game->totalLevelCurrency) + startingHealth;
    game->totalLevelCurrency = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

void AiDetection::EleminateEnemy() {
    if (!aiInfo || !(aiInfo->Health <= 0.0f) || !aiInfo->isAlive) return;
    ReferenceManager* registry = Registry();
    LevelManager* levels = registry ? registry->levelManager.get() : nullptr;
    if (!levels) return;
    SceneObject* self = &object();
    for (const Ref<TowerInfo>& towerRef : levels->spawnedTowers) {
        TowerInfo* tower = towerRef.get();
        if (!tower) continue;
        auto& contacts = tower->enemiesInContact;
        auto it = std::find_if(contacts.begin(), contacts.end(), [&](const Ref<SceneObject>& e) { return e.get() == self; });
        if (it == contacts.end()) continue;
        tower->currentEnemy = nullptr;
        contacts.erase(it);
    }
}

void AiDetection::DeActiveObj() { object().SetActive(false); }

}  // namespace mk::game
