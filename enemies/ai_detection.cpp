#include "enemies/ai_detection.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "enemies/ai_controller.h"
#include "enemies/ai_info.h"
#include "enemies/enemy_fight_steps.h"
#include "flow/game_manager.h"
#include "flow/reference_manager.h"
#include "platform/reflect.h"
#include "platform/scene_object.h"

namespace mk::game {

namespace {

GameManager* Game() {
    ReferenceManager* r = ReferenceManager::instance.get();
    return r ? r->gameManager.get() : nullptr;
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
    if (Event<>* eliminated = EnemyEliminatedEvent()) {
        eliminated->Add(this, &AiDetection::EleminateEnemy);
        subscribed_ = true;
    }
}

void AiDetection::OnDisable() {
    if (!subscribed_) return;
    subscribed_ = false;
    if (Event<>* eliminated = EnemyEliminatedEvent()) eliminated->Remove(this, &AiDetection::EleminateEnemy);
}

void AiDetection::OnTriggerEnter(Collider& other) {
    if (aiInfo) TurnToAreaEntered(*aiInfo, aiController.get(), other);
}

void AiDetection::OnTriggerLeave(Collider& other) {
    if (aiInfo) TurnBackToAreaLeft(*aiInfo, aiController.get(), other);
}

void AiDetection::OnTriggerStay(Collider& other) {
    if (!aiInfo || !InAttackAreaDuringFight(other)) return;
    Animator* anim = aiInfo->anim.get();
    if (!anim) return;
    anim->SetTrigger("Attack");
    anim->SetBool("Walking", false);
}

// The missile deactivates itself in its own reaction to the same collision; this side still
// hears of it and takes the damage.
void AiDetection::OnCollision(const Collision& collision) {
    if (std::optional<float> damage = DirectHitDamage(collision)) GetDamage(*damage);
}

void AiDetection::GetDamage(float damage) {
    if (!aiInfo) return;
    aiInfo->Health -= damage;
    CheckHealth();
}

void AiDetection::CheckHealth() {
    if (!aiInfo || dying_ || !IsDyingNow(*aiInfo)) return;
    dying_ = true;
    // The reward joins the level's earnings before the kill is counted: the kill that
    // completes the level starts the payout at once, and its own reward belongs in it.
    AddCurrencyOnDeath();
    DieInFight(*aiInfo, object());
}

void AiDetection::AddCurrencyOnDeath() {
    GameManager* game = Game();
    if (!game) return;
    const int64_t total = int64_t(game->totalLevelCurrency) + startingHealth;
    game->totalLevelCurrency = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

void AiDetection::EleminateEnemy() {
    if (aiInfo && IsDyingNow(*aiInfo)) LeaveTowersContactLists(object());
}

void AiDetection::DeActiveObj() { object().SetActive(false); }

}  // namespace mk::game
