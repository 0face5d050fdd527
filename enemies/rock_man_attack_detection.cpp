/*
 * Turns contacts into damage, facing and throws. A direct hit lowers the health held in AiInfo and
 * may begin the death steps, while a collider in an attack area makes the hand aim and the attack
 * animation start. The rock leaves in a separate step, when ShootRock is called. AiInfo and
 * AiController are cached in the first frame, and until then contacts change no health and turn
 * nothing.
 */
#include "enemies/rock_man_attack_detection.h"

#include <optional>

#include "enemies/ai_controller.h"
#include "enemies/ai_info.h"
#include "enemies/enemy_fight_steps.h"
#include "platform/engine.h"
#include "platform/reflect.h"
#include "platform/scene_object.h"

namespace mk::game {

void RockManAttackDetection::Reflect(TypeBuilder<RockManAttackDetection>& b) {
    b.Inherit<ShootingBaseClass>()
        .Method("GetDamage", &RockManAttackDetection::GetDamage)
        .Method("ShootRock", &RockManAttackDetection::ShootRock)
        .Method("DeActiveObj", &RockManAttackDetection::DeActiveObj)
        .Method("EleminateEnemy", &RockManAttackDetection::EleminateEnemy);
}

void RockManAttackDetection::OnFirstFrame() {
    aiInfo = object().GetComponent<AiInfo>();
    aiController = object().GetComponent<AiController>();
    // The event can be null; subscribed_ then stays false and OnDisable has nothing to undo.
    if (Event<>* eliminated = EnemyEliminatedEvent()) {
        eliminated->Add(this, &RockManAttackDetection::EleminateEnemy);
        subscribed_ = true;
    }
    FillPool();
}

void RockManAttackDetection::OnDisable() {
    if (!subscribed_) return;
    subscribed_ = false;
    if (Event<>* eliminated = EnemyEliminatedEvent()) eliminated->Remove(this, &RockManAttackDetection::EleminateEnemy);
}

void RockManAttackDetection::OnCollision(const Collision& collision) {
    if (std::optional<float> damage = DirectHitDamage(collision)) GetDamage(*damage);
}

void RockManAttackDetection::OnTriggerEnter(Collider& other) {
    if (aiInfo) TurnToAreaEntered(*aiInfo, aiController.get(), other);
}

void RockManAttackDetection::OnTriggerLeave(Collider& other) {
    if (aiInfo) TurnBackToAreaLeft(*aiInfo, aiController.get(), other);
}

// The throw start: every physics step in an attack area, the hand turns to the target and the
// attack animation is asked for again; the animation itself sets the pace of the throws.
void RockManAttackDetection::OnTriggerStay(Collider& other) {
    if (!InAttackAreaDuringFight(other) || !aiInfo) return;
    SceneObject* target = aiInfo->currnetEnemy.get();
    SceneObject* hand = missileSpawnPosition.get();
    if (!target || !hand) return;
    const vec3 aim = target->transform().position();
    // The guard below compares a squared length, so 1e-12 stands for a distance of one millionth
    // of a unit.
    const vec3 toTarget = aim - hand->transform().position();
    // A target on the release point itself gives no direction; the aim stays as it was.
    if (glm::dot(toTarget, toTarget) > 1e-12f) hand->transform().LookAt(aim);
    Animator* anim = aiInfo->anim.get();
    if (!anim) return;
    anim->applyRootMotion = true;
    anim->SetTrigger("Attack");
    anim->SetBool("Walking", false);
    engine().log().Info("In Attack Area");
}

void RockManAttackDetection::GetDamage(float damage) {
    if (!aiInfo) return;
    aiInfo->Health -= damage;
    CheckHealth();
}

void RockManAttackDetection::CheckHealth() {
    // Hits on a dying giant still lower Health in GetDamage; the flag keeps DieInFight from
    // starting twice.
    if (!aiInfo || dying_ || !IsDyingNow(*aiInfo)) return;
    dying_ = true;
    DieInFight(*aiInfo, object());
}

void RockManAttackDetection::ShootRock() { Shoot(); }

void RockManAttackDetection::DeActiveObj() { object().SetActive(false); }

void RockManAttackDetection::EleminateEnemy() {
    // The event carries no argument, so this handler cannot tell who was eliminated. Testing its
    // own AiInfo keeps a giant that is not dying in the contact lists.
    if (aiInfo && IsDyingNow(*aiInfo)) LeaveTowersContactLists(object());
}

}  // namespace mk::game
