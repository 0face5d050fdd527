#pragma once
// Turret towers: TowerShootingHandler turns its cannon, ArcherShootingHandler the archer on the
// tower, toward the enemy in contact longest, and both fire pooled missiles on a countdown
// counted in frames. Projectile throws its own body on a ballistic arc toward a fixed point.
#include "combat/shooting_base.h"
#include "platform/physics.h"

namespace mk::game {

class TowerInfo;

// The shared turret behaviour; the two handlers differ in the turned part and in whether a
// target is needed to fire.
class TurretShooter : public ShootingBaseClass {
public:
    Ref<SceneObject> target;

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;

    float countdown() const { return timeToShoot; }
    float interval() const { return initialTimeToShoot; }

protected:
    virtual SceneObject* turnedPart() const = 0;
    virtual bool needsTarget() const = 0;
    // The TowerInfo on this object or its nearest ancestor, looked up again only when the
    // answer could have changed: a component joined or left an object (the engine's count) or
    // this object's parent chain changed (re-parenting writes its transform, so its version
    // moves). The kept reference empties when the record is destroyed.
    TowerInfo* towerRecord();

    // Counts in frames: 0.1 per running frame, so the default 5 fires every 51st frame.
    float timeToShoot = 5.0f;
    float initialTimeToShoot = 0.0f;

    template <class T>
    static void ReflectTurret(TypeBuilder<T>& b);

private:
    // Turns the launch point to face `aim`, unless its last turn faced the same point from a
    // transform no write has touched since (its version as the turn left it, which takes every
    // write to it or an ancestor): the turn depends on nothing else, so it would write the very
    // same rotation again.
    void AimLaunchPoint(SceneObject& spawn, const vec3& aim);
    Ref<TowerInfo> record_;
    bool recordKnown_ = false;
    uint64_t recordVersion_ = 0, recordChanges_ = 0;
    bool aimed_ = false;
    const SceneObject* aimedSpawn_ = nullptr;
    vec3 aimedAt_{0.0f};
    uint64_t aimedVersion_ = 0;
};

class TowerShootingHandler : public TurretShooter {
    MK_TYPE(TowerShootingHandler)
public:
    Ref<SceneObject> cannon;

protected:
    SceneObject* turnedPart() const override { return cannon.get(); }
    bool needsTarget() const override { return false; }
};

class ArcherShootingHandler : public TurretShooter {
    MK_TYPE(ArcherShootingHandler)
public:
    Ref<SceneObject> archerOnTower;

protected:
    SceneObject* turnedPart() const override { return archerOnTower.get(); }
    bool needsTarget() const override { return true; }
};

class Projectile : public Component {
    MK_TYPE(Projectile)
public:
    float LaunchAngle = 45.0f;
    bool isFired = false;
    Ref<Rigidbody> rigid;
    quat initialRotation{1, 0, 0, 0};

    void OnFirstFrame() override;
    void OnFrame() override;

    // The launch velocity in world space for a throw from `from` toward `to` at `launchAngle`
    // degrees under vertical gravity `g`, with the thrower's rotation already turned by the
    // launch. Always finite; see the .cpp for the throws the arc cannot make.
    static vec3 LaunchVelocity(const vec3& from, const vec3& to, float launchAngle, float g, const quat& rotation);
    void SetTarget(SceneObject* t) { TargetObjectTF = t; }

private:
    void Launch();
    Ref<SceneObject> TargetObjectTF;
};

}  // namespace mk::game
