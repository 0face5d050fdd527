#pragma once
// Unit towers: a knight, archer or gunman stands on the tower. UnitAreaDetector keeps the
// tower's list of enemies in contact, turns the whole tower toward the oldest one and starts
// the unit's attack animation on a countdown counted in frames; the animation releases the
// shot (TowerUnitShootEventHandler, or ShootObj) and swings the knight's sword
// (KnightSwordEventHandler). When the tower is destroyed the unit falls as a ragdoll.
// KnightSwordSlashDetection is the knight's slash: a missile that hits or gives up after
// two seconds.
#include "combat/shooting_base.h"
#include "platform/animation.h"
#include "platform/physics.h"

namespace mk::game {

class TowerInfo;

class UnitAreaDetector : public ShootingBaseClass {
    MK_TYPE(UnitAreaDetector)
public:
    static constexpr float kStep = 0.1f;  // countdown per running frame

    Ref<SceneObject> target;
    Ref<Animator> anim;
    Ref<SceneObject> ragdoll;

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;

    void PlayAttackAnimation();
    void ShootObj();

    float countdown() const { return timeToShoot; }

private:
    void OnDeath();

    Ref<TowerInfo> towerInfo;
    float timeToShoot = 5.0f;
    float initialTimeToShoot = 0.0f;
};

// On the unit's figure, beside its animation machine: the attack clip's shot event.
class TowerUnitShootEventHandler : public Component {
    MK_TYPE(TowerUnitShootEventHandler)
public:
    Ref<UnitAreaDetector> unitAreaDetector;

    void Shoot();
};

// The knight's attack clip opens and closes the sword's hit window.
class KnightSwordEventHandler : public Component {
    MK_TYPE(KnightSwordEventHandler)
public:
    Ref<Collider> weaponObj;

    void AttackEnable();
    void AttackDisable();

    bool swordOn() const { return onceHit; }

private:
    bool onceHit = false;
};

class KnightSwordSlashDetection : public MissilesBaseInfoClass {
    MK_TYPE(KnightSwordSlashDetection)
public:
    // Every flight gets its own two seconds, and a flight that ends early (a hit) takes its
    // pending call with it, so it can never cut short the slash's next flight.
    void OnEnable() override;
    void OnDisable() override;
    void OnCollision(const Collision& collision) override;

    void DeactivatWithWait();
};

}  // namespace mk::game
