/*
 * Carries out targeting and death for enemies as free functions; the state lives in the enemy's
 * record and in the managers reached through the registry, and a missing manager skips its step.
 * Entering an area sets the target that leaving an area later checks. Death raises the eliminated
 * event while the record still says alive, which is how a listener such as AiDetection recognises
 * its own enemy as the dying one and calls LeaveTowersContactLists.
 */
#include "enemies/enemy_fight_steps.h"

#include <algorithm>
#include <cstdint>

#include "board/tower_info.h"
#include "board/tower_picker_manager.h"
#include "combat/shooting_base.h"
#include "enemies/ai_controller.h"
#include "enemies/ai_info.h"
#include "flow/game_manager.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "flow/tags.h"
#include "platform/engine.h"
#include "platform/scene_object.h"

namespace mk::game {

namespace {

ReferenceManager* Registry() { return ReferenceManager::instance.get(); }

LevelManager* Levels() {
    ReferenceManager* r = Registry();
    return r ? r->levelManager.get() : nullptr;
}

}  // namespace

void TurnToAreaEntered(AiInfo& info, AiController* controller, Collider& other) {
    SceneObject& area = other.object();
    if (area.tag() == Tags::TowerAreaDetector) {
        TowerInfo* tower = area.GetComponentInParent<TowerInfo>();
        // An area with no tower above it clears the target, yet the enemy still turns toward that
        // area.
        info.currnetEnemy = tower ? &tower->object() : nullptr;
        if (controller) controller->SetTarget(&area.transform());
    }
    if (area.tag() == Tags::Princess) {
        info.currnetEnemy = &area;
        if (controller) controller->SetTarget(&area.transform());
    }
}

void TurnBackToAreaLeft(const AiInfo& info, AiController* controller, Collider& other) {
    SceneObject& area = other.object();
    if (!controller || !info.isAlive) return;
    const SceneObject* target = info.currnetEnemy.get();
    // A target that is gone or switched off gives no reason to turn back, so the enemy keeps its
    // heading.
    if (!target || !target->activeInHierarchy()) return;
    if (area.tag() == Tags::TowerAreaDetector) {
        const TowerInfo* tower = area.GetComponentInParent<TowerInfo>();
        // Only the current target's area counts: an enemy that has since taken a second tower as
        // its target ignores leaving the first one's area.
        if (tower && &tower->object() == target && tower->isAlive) controller->SetTarget(&area.transform());
    } else if (area.tag() == Tags::Princess && &area == target) {
        controller->SetTarget(&area.transform());
    }
}

bool InAttackAreaDuringFight(const Collider& other) {
    ReferenceManager* r = Registry();
    GameManager* game = r ? r->gameManager.get() : nullptr;
    if (!game || !game->isGameStart || game->isGameOver) return false;
    return other.object().tag() == Tags::EnemyAttackArea;
}

std::optional<float> DirectHitDamage(const Collision& collision) {
    const SceneObject* struckBy = collision.object;
    if (!struckBy || struckBy->tag() != Tags::CannonMissile) return std::nullopt;
    const MissilesBaseInfoClass* missile = struckBy->GetComponent<MissilesBaseInfoClass>();
    if (!missile) return std::nullopt;
    return missile->bulletDamage;
}

Event<>* EnemyEliminatedEvent() {
    ReferenceManager* r = Registry();
    TowerPickerManager* picker = r ? r->towerpickerManager.get() : nullptr;
    return picker ? &picker->eleminateEnemyDelegate : nullptr;
}

// Exactly 0 counts as dying, as does an overshoot: 0.5 health less 2 damage gives -1.5. The alive
// flag keeps later raises from matching a body whose death is already finished.
bool IsDyingNow(const AiInfo& info) { return info.Health <= 0.0f && info.isAlive; }

void LeaveTowersContactLists(const SceneObject& enemy) {
    LevelManager* levels = Levels();
    if (!levels) return;
    for (const Ref<TowerInfo>& towerRef : levels->spawnedTowers) {
        TowerInfo* tower = towerRef.get();
        if (!tower) continue;
        auto& contacts = tower->enemiesInContact;
        auto it = std::find_if(contacts.begin(), contacts.end(), [&](const Ref<SceneObject>& e) { return e.get() == &enemy; });
        // A tower that does not list this enemy keeps its current target.
        if (it == contacts.end()) continue;
        tower->currentEnemy = nullptr;
        contacts.erase(it);
    }
}

void DieInFight(AiInfo& info, SceneObject& enemy) {
    if (LevelManager* levels = Levels()) {
        // The count stops at INT32_MAX because adding one more would overflow a signed integer. It
        // is raised before the status check so that the check sees this kill.
        levels->killedEnemies = levels->killedEnemies == INT32_MAX ? INT32_MAX : levels->killedEnemies + 1;
        levels->CheckLevelStatus();
    }
    // Must come before isAlive is cleared: listeners test IsDyingNow, which is false for a body
    // already marked dead, and the towers would then keep this enemy in their contact lists.
    if (Event<>* eliminated = EnemyEliminatedEvent()) eliminated->Raise();
    EnemyInfoScriptableObj* kind = info.infoContainer.get();
    if (kind && kind->ragdoll) {
        enemy.engine().Clone(*kind->ragdoll, enemy.transform().position(), enemy.transform().rotation());
    }
    info.isAlive = false;
    enemy.SetActive(false);
}

}  // namespace mk::game
