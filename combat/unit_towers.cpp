/*
 * Runs a unit's attack from enemy contact to released shot. Trigger callbacks maintain the tower
 * record's enemiesInContact and set canShoot and target; OnFrame counts down and only triggers the
 * animation, and the missile leaves when Shoot or ShootObj is called. The sword's collider is
 * switched on and off by paired AttackEnable and AttackDisable calls, while the slash ends its
 * flight by a hit or a delayed call. Both shot handlers and the sword's opening test for game over
 * themselves, since a clip can outlast the test in OnFrame.
 */
#include "combat/unit_towers.h"

#include <algorithm>

#include "board/tower_info.h"
#include "combat/fight_helpers.h"
#include "combat/tower_detection.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace mk::game {

namespace {

// Reflect, CallLater and CancelCallLater must share this one string, because the delayed call is
// found by name.
constexpr const char* kSlashLimit = "DeactivatWithWait";

bool Contains(const std::vector<Ref<SceneObject>>& list, const SceneObject* obj) {
    return std::any_of(list.begin(), list.end(), [obj](const Ref<SceneObject>& e) { return e.get() == obj; });
}

}  // namespace

void UnitAreaDetector::Reflect(TypeBuilder<UnitAreaDetector>& b) {
    b.Inherit<ShootingBaseClass>()
        .Field("timeToShoot", &UnitAreaDetector::timeToShoot)
        .Field("initialTimeToShoot", &UnitAreaDetector::initialTimeToShoot)
        .Field("target", &UnitAreaDetector::target)
        .Field("anim", &UnitAreaDetector::anim)
        .Field("ragdoll", &UnitAreaDetector::ragdoll)
        .Method("PlayAttackAnimation", &UnitAreaDetector::PlayAttackAnimation)
        .Method("ShootObj", &UnitAreaDetector::ShootObj);
}

void UnitAreaDetector::OnFirstFrame() {
    // Keeps the configured interval before OnFrame starts counting timeToShoot down; each restart
    // of the countdown reads it.
    initialTimeToShoot = timeToShoot;
    FillPool();
    towerInfo = object().GetComponentInParent<TowerInfo>();
    if (TowerDetection* tower = object().GetComponentInParent<TowerDetection>())
        tower->onTowerDestroyed.Add(this, &UnitAreaDetector::OnDeath);
}

void UnitAreaDetector::OnTriggerEnter(Collider& other) {
    if (!IsEnemy(other) || !towerInfo) return;
    if (!towerInfo->enemiesInContact.empty()) towerInfo->currentEnemy = towerInfo->enemiesInContact[0];
    canShoot = true;
}

void UnitAreaDetector::OnTriggerStay(Collider& other) {
    if (!IsEnemy(other) || !towerInfo) return;
    auto& contacts = towerInfo->enemiesInContact;
    // Stay repeats while the contact lasts, so this test keeps an enemy from being listed twice.
    if (!Contains(contacts, &other.object())) contacts.push_back(&other.object());
    // The oldest contact is the target, whichever enemy this callback is about.
    if (!contacts.empty() && contacts[0]) target = contacts[0].get();
    if (target) TurnLevelToward(towerInfo->object(), target->transform().position());
}

void UnitAreaDetector::OnTriggerLeave(Collider& other) {
    if (!IsEnemy(other) || !towerInfo) return;
    auto& contacts = towerInfo->enemiesInContact;
    std::erase_if(contacts, [&](const Ref<SceneObject>& e) { return e.get() == &other.object(); });
    canShoot = false;
}

void UnitAreaDetector::OnFrame() {
    if (!FightRunning()) return;
    if (canShoot && target) {
        // An interval of 0.25 runs 0.15, 0.05, -0.05 and so attacks on the third counted frame.
        // While canShoot is off or target is empty the count pauses and keeps its value.
        timeToShoot -= kStep;
        if (timeToShoot <= 0.0f) {
            PlayAttackAnimation();
            timeToShoot = initialTimeToShoot;
        }
    }
    if (!towerInfo || towerInfo->enemiesInContact.empty()) canShoot = false;
}

void UnitAreaDetector::PlayAttackAnimation() {
    if (anim) anim->SetTrigger("Attack");
}

// A clip that releases its shot here after the game is over (an attack begun just before the
// end) lets nothing leave: once the game is over, units shoot no more.
void UnitAreaDetector::ShootObj() {
    if (GameOverOrUnknown()) return;
    Shoot();
}

void UnitAreaDetector::OnDeath() {
    if (!ragdoll) return;
    const Transform& unit = object().transform();
    SceneObject* body = engine().Clone(*ragdoll, unit.position(), unit.rotation());
    // Clone is given only a position and a rotation, so the size is copied separately, from the
    // tower's local scale.
    if (body && towerInfo) body->transform().SetLocalScale(towerInfo->object().transform().localScale());
}

void TowerUnitShootEventHandler::Reflect(TypeBuilder<TowerUnitShootEventHandler>& b) {
    b.Field("unitAreaDetector", &TowerUnitShootEventHandler::unitAreaDetector)
        .Method("Shoot", &TowerUnitShootEventHandler::Shoot);
}

void TowerUnitShootEventHandler::Shoot() {
    if (GameOverOrUnknown()) {
        // The figure freezes where it stands.
        if (Animator* figure = object().GetComponent<Animator>()) figure->SetEnabled(false);
        return;
    }
    // This goes straight to Shoot, past the test in ShootObj, so the test above is what stops late
    // shots on this path.
    if (unitAreaDetector) unitAreaDetector->Shoot();
}

void KnightSwordEventHandler::Reflect(TypeBuilder<KnightSwordEventHandler>& b) {
    b.Field("weaponObj", &KnightSwordEventHandler::weaponObj)
        .Field("onceHit", &KnightSwordEventHandler::onceHit)
        .Method("AttackEnable", &KnightSwordEventHandler::AttackEnable)
        .Method("AttackDisable", &KnightSwordEventHandler::AttackDisable);
}

void KnightSwordEventHandler::AttackEnable() {
    // onceHit marks the window as open; a second opening does nothing until AttackDisable clears
    // it.
    if (onceHit || GameOverOrUnknown() || !weaponObj) return;
    weaponObj->SetEnabled(true);
    onceHit = true;
}

void KnightSwordEventHandler::AttackDisable() {
    // Closing has no game-over test, so a window still open when the game ends can be shut.
    if (weaponObj) weaponObj->SetEnabled(false);
    onceHit = false;
}

void KnightSwordSlashDetection::Reflect(TypeBuilder<KnightSwordSlashDetection>& b) {
    b.Inherit<MissilesBaseInfoClass>().Method(kSlashLimit, &KnightSwordSlashDetection::DeactivatWithWait);
}

void KnightSwordSlashDetection::OnEnable() {
    // Leaves one pending call per flight: a slash launched at 0 s, stopped by a hit at 0.5 s and
    // launched again at 1 s runs until 3 s if it hits nothing, not until 2 s.
    CancelCallLater(kSlashLimit);
    CallLater(kSlashLimit, kFlightLimit);
}

// A call scheduled by name outlives the object's deactivation, so the slash drops it here.
void KnightSwordSlashDetection::OnDisable() { CancelCallLater(kSlashLimit); }

void KnightSwordSlashDetection::OnCollision(const Collision& collision) { PlainImpact(collision); }

void KnightSwordSlashDetection::DeactivatWithWait() { object().SetActive(false); }

}  // namespace mk::game
