/*
 * Takes the princess from contact to defeat: a club's damage goes through GetDamage into her
 * record, and CheckHealth runs the death steps once her health is used up. Those steps leave a
 * ragdoll, idle the spawned enemies, start the game-over sequence and deactivate her last.
 */
#include "enemies/princess_detection.h"

#include "enemies/ai_info.h"
#include "enemies/ai_spawn_manager.h"
#include "enemies/ai_weapon_info.h"
#include "flow/game_manager.h"
#include "flow/game_over_manager.h"
#include "flow/reference_manager.h"
#include "flow/tags.h"
#include "platform/engine.h"
#include "platform/reflect.h"
#include "platform/scene_object.h"
#include "presentation/sounds_manager.h"

namespace mk::game {

void PrincessDetection::Reflect(TypeBuilder<PrincessDetection>& b) {
    b.Field("enemyAreaToAttack", &PrincessDetection::enemyAreaToAttack)
        .Method("GetDamage", &PrincessDetection::GetDamage)
        .Method("HappyEnemiesOnFail", &PrincessDetection::HappyEnemiesOnFail);
}

void PrincessDetection::OnFirstFrame() { aiInfo = object().GetComponent<AiInfo>(); }

void PrincessDetection::OnTriggerEnter(Collider& other) {
    SceneObject& otherObject = other.object();
    if (otherObject.tag() == Tags::WoodenClub) {
        // A club without a weapon component does no damage.
        if (AiWeaponInfo* weapon = otherObject.GetComponent<AiWeaponInfo>()) GetDamage(weapon->damage);
    }
    if (otherObject.tag() == Tags::Enemy) {
        // This searches upward for the record, while GetDamage uses the one cached from her own
        // object, so the attacker can be noted even when no damage can be taken.
        if (AiInfo* own = object().GetComponentInParent<AiInfo>()) own->currnetEnemy = &otherObject;
    }
}

void PrincessDetection::GetDamage(float damage) {
    if (!aiInfo) return;
    aiInfo->Health -= damage;
    CheckHealth();
}

// Exactly 0 is death: 5 health less 5 kills her, 5 less 4.5 leaves her standing at 0.5. A health
// that is not a number fails the comparison and does not count as death.
void PrincessDetection::CheckHealth() {
    // She dies once: a hit that reaches her after her death has begun (a second collider in
    // the same blast, or a weapon in the same step) plays, clones and starts nothing again.
    if (!aiInfo || !aiInfo->isAlive || !(aiInfo->Health <= 0.0f)) return;
    // Marked before the steps below, so a GetDamage call made while they run stops at the check
    // above.
    aiInfo->isAlive = false;
    ReferenceManager* registry = ReferenceManager::instance.get();
    if (SoundsManager* sounds = registry ? registry->soundManager.get() : nullptr) {
        // Draws 0 or 1, the first two death sounds. With a single sound in the list, a draw of 1
        // plays nothing.
        const int32_t i = engine().random().Range(0, 2);
        if (i < static_cast<int32_t>(sounds->DeathPricess.size())) sounds->PlayMPSound(sounds->DeathPricess[i].get());
    }
    EnemyInfoScriptableObj* kind = aiInfo->infoContainer.get();
    if (kind && kind->ragdoll) engine().Clone(*kind->ragdoll, transform().position(), transform().rotation());
    HappyEnemiesOnFail();
    GameManager* game = registry ? registry->gameManager.get() : nullptr;
    // If the game has already ended, her death still shows but the game-over sequence is not
    // started again.
    if (game && !game->isGameOver) {
        if (GameOverManager* over = game->gameOverManager.get()) over->GameOver(2.0f);
    }
    object().SetActive(false);
}

void PrincessDetection::HappyEnemiesOnFail() {
    ReferenceManager* registry = ReferenceManager::instance.get();
    AiSpawnManager* spawner = registry ? registry->aiSpawnManager.get() : nullptr;
    if (!spawner) return;
    for (const Ref<SceneObject>& enemy : spawner->spawnedAi) {
        // The list also holds dead enemies as inactive objects, and they get the same calls; an
        // entry is skipped only when its object, record or animator is missing.
        AiInfo* info = enemy ? enemy->GetComponent<AiInfo>() : nullptr;
        Animator* anim = info ? info->anim.get() : nullptr;
        if (!anim) continue;
        anim->SetBool("Walking", false);
        anim->SetTrigger("Idle");
    }
}

}  // namespace mk::game
