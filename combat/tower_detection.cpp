/*
 * Takes hits on a tower, lowers the health in its TowerInfo and, once that is used up, turns the
 * tower's attackers to the princess before switching the tower off. Damage comes from a weapon's
 * trigger contact or a direct GetDamage call, and both end in CheckHealth. The detection volume
 * edits the enemiesInContact list of the same record, appending at the back, so index 0 is the
 * oldest contact. Until the first frame has found the record, hits and contacts change nothing in
 * it.
 */
#include "combat/tower_detection.h"

#include <algorithm>
#include <string>

#include "board/tower_info.h"
#include "enemies/ai_controller.h"
#include "enemies/ai_info.h"
#include "enemies/ai_spawn_manager.h"
#include "enemies/ai_weapon_info.h"
#include "flow/level_info.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "flow/tags.h"
#include "platform/engine.h"
#include "platform/reflect.h"
#include "platform/scene_object.h"
#include "presentation/sounds_manager.h"

namespace mk::game {

namespace {

auto FindEntry(std::vector<Ref<SceneObject>>& list, const SceneObject* obj) {
    return std::find_if(list.begin(), list.end(), [obj](const Ref<SceneObject>& e) { return e.get() == obj; });
}

}  // namespace

void TowerDetection::Reflect(TypeBuilder<TowerDetection>& b) {
    b.Method("GetDamage", &TowerDetection::GetDamage)
        .Method("RemoveEnemy", &TowerDetection::RemoveEnemyNamed);
}

void TowerDetection::OnFirstFrame() { towerInfo = object().GetComponent<TowerInfo>(); }

void TowerDetection::OnTriggerEnter(Collider& other) {
    if (other.object().tag() != Tags::WoodenClub) return;
    My_Vibration::Vibrate_It(engine(), 10);
    if (AiWeaponInfo* weapon = other.object().GetComponent<AiWeaponInfo>()) GetDamage(weapon->damage);
}

void TowerDetection::GetDamage(float damage) {
    if (!towerInfo) return;
    // Exactly zero counts as used up: with health 30 and hits of 10, the third hit destroys the
    // tower.
    towerInfo->health -= damage;
    ReferenceManager* registry = ReferenceManager::instance.get();
    if (SoundsManager* sounds = registry ? registry->soundManager.get() : nullptr) sounds->PlayMPSound(sounds->HitTower.get());
    CheckHealth();
}

void TowerDetection::CheckHealth() {
    // A tower is destroyed once: a later hit in the same call chain (a second collider of the
    // tower inside one blast) lowers the health and stops here.
    if (!towerInfo || towerInfo->health > 0.0f || !towerInfo->isAlive) return;
    towerInfo->isAlive = false;
    ReferenceManager* registry = ReferenceManager::instance.get();
    AiSpawnManager* spawner = registry ? registry->aiSpawnManager.get() : nullptr;
    LevelManager* levels = registry ? registry->levelManager.get() : nullptr;
    LevelInfo* level = levels ? levels->CurrentLevel.get() : nullptr;
    SceneObject* princess = level ? level->princess.get() : nullptr;
    if (spawner) {
        SceneObject* self = &object();
        for (const Ref<SceneObject>& enemy : spawner->spawnedAi) {
            AiInfo* info = enemy ? enemy->GetComponent<AiInfo>() : nullptr;
            if (!info || info->currnetEnemy.get() != self) continue;
            // The princess replaces the tower even when she is null, so the enemy no longer refers
            // to it; the turn below needs her transform and is skipped then.
            info->currnetEnemy = princess;
            AiController* controller = enemy->GetComponent<AiController>();
            if (controller && princess) controller->SetTarget(&princess->transform());
        }
    }
    // Listeners run while the tower is still active; UnitAreaDetector::OnDeath, for one, reads the
    // unit's and the tower's transforms to place its ragdoll.
    if (!onTowerDestroyed.Empty()) onTowerDestroyed.Raise();
    object().SetActive(false);
}

void TowerDetection::RemoveEnemy(SceneObject* obj) {
    if (!towerInfo) return;
    auto& contacts = towerInfo->enemiesInContact;
    auto it = FindEntry(contacts, obj);
    if (it != contacts.end()) contacts.erase(it);
}

void TowerDetection::RemoveEnemyNamed(const std::string& objectName) {
    if (!towerInfo) return;
    for (const Ref<SceneObject>& e : towerInfo->enemiesInContact) {
        if (e && e->name() == objectName) {
            // RemoveEnemy erases from the list this loop walks, which invalidates the iterator, so
            // the method must return at once.
            RemoveEnemy(e.get());
            return;
        }
    }
}

void EnemyDetectArea::Reflect(TypeBuilder<EnemyDetectArea>&) {}

void EnemyDetectArea::OnFirstFrame() { towerInfo = object().GetComponentInParent<TowerInfo>(); }

void EnemyDetectArea::OnTriggerEnter(Collider& other) {
    if (!towerInfo || other.object().tag() != Tags::Enemy) return;
    // Entering adds nothing to the list, which is left to OnTriggerStay, so when the list is empty
    // currentEnemy keeps its value.
    if (!towerInfo->enemiesInContact.empty()) towerInfo->currentEnemy = towerInfo->enemiesInContact[0];
}

void EnemyDetectArea::OnTriggerStay(Collider& other) {
    if (!towerInfo || other.object().tag() != Tags::Enemy) return;
    auto& contacts = towerInfo->enemiesInContact;
    if (FindEntry(contacts, &other.object()) == contacts.end()) contacts.push_back(&other.object());
}

void EnemyDetectArea::OnTriggerLeave(Collider& other) {
    if (!towerInfo || other.object().tag() != Tags::Enemy) return;
    auto& contacts = towerInfo->enemiesInContact;
    auto it = FindEntry(contacts, &other.object());
    // Erasing keeps the others in order: from A, B, C, losing A makes B the oldest.
    if (it != contacts.end()) contacts.erase(it);
}

void WallAeraDetector::Reflect(TypeBuilder<WallAeraDetector>&) {}

}  // namespace mk::game
