#include "combat/turret_shooting.h"

#include <cmath>

#include "board/tower_info.h"
#include "combat/fight_helpers.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/reflect.h"

namespace mk::game {

namespace {

bool Finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

template <class T>
void TurretShooter::ReflectTurret(TypeBuilder<T>& b) {
    b.template Inherit<ShootingBaseClass>()
        .Field("target", &TurretShooter::target)
        .Field("timeToShoot", &TurretShooter::timeToShoot)
        .Field("initialTimeToShoot", &TurretShooter::initialTimeToShoot);
}

void TowerShootingHandler::Reflect(TypeBuilder<TowerShootingHandler>& b) {
    ReflectTurret(b);
    b.Field("cannon", &TowerShootingHandler::cannon);
}

void ArcherShootingHandler::Reflect(TypeBuilder<ArcherShootingHandler>& b) {
    ReflectTurret(b);
    b.Field("archerOnTower", &ArcherShootingHandler::archerOnTower);
}

TowerInfo* TurretShooter::towerRecord() {
    const uint64_t version = transform().version();
    const uint64_t changes = engine().componentListChanges();
    if (!recordKnown_ || version != recordVersion_ || changes != recordChanges_) {
        record_ = object().GetComponentInParent<TowerInfo>();
        recordKnown_ = true;
        recordVersion_ = version;
        recordChanges_ = changes;
    }
    return record_.get();
}

void TurretShooter::OnFirstFrame() {
    initialTimeToShoot = timeToShoot;
    FillPool();
}

void TurretShooter::OnTriggerEnter(Collider& other) {
    if (IsEnemy(other)) canShoot = true;
}

void TurretShooter::OnTriggerLeave(Collider& other) {
    if (IsEnemy(other)) canShoot = false;
}

void TurretShooter::OnTriggerStay(Collider& other) {
    if (!IsEnemy(other)) return;
    TowerInfo* record = towerRecord();
    // The oldest contact is the target, whichever enemy this callback is about.
    if (record && !record->enemiesInContact.empty())
        if (SceneObject* oldest = record->enemiesInContact[0].get(); oldest && target.get() != oldest) target = oldest;
    SceneObject* aimed = target.get();
    if (!aimed) return;
    const vec3 aim = aimed->transform().position();
    if (SceneObject* part = turnedPart()) TurnLevelToward(*part, aim);
    if (SceneObject* spawn = missileSpawnPosition.get()) AimLaunchPoint(*spawn, aim);
}

void TurretShooter::AimLaunchPoint(SceneObject& spawn, const vec3& aim) {
    Transform& t = spawn.transform();
    if (aimed_ && aimedSpawn_ == &spawn && aimedAt_ == aim && aimedVersion_ == t.version()) return;
    // A target on the launch point itself gives no direction; the aim stays as it was.
    const vec3 d = aim - t.position();
    if (!(glm::dot(d, d) > 1e-12f)) return;
    t.LookAt(aim);
    aimed_ = true;
    aimedSpawn_ = &spawn;
    aimedAt_ = aim;
    aimedVersion_ = t.version();
}

void TurretShooter::OnFrame() {
    if (!FightRunning()) return;
    if (canShoot && (!needsTarget() || target)) {
        timeToShoot -= 0.1f;
        if (timeToShoot <= 0.0f) {
            Shoot();
            timeToShoot = initialTimeToShoot;
        }
    }
    TowerInfo* record = towerRecord();
    if (!record || record->enemiesInContact.empty()) canShoot = false;
}

void Projectile::Reflect(TypeBuilder<Projectile>& b) {
    b.Field("TargetObjectTF", &Projectile::TargetObjectTF)
        .Field("LaunchAngle", &Projectile::LaunchAngle)
        .Field("isFired", &Projectile::isFired)
        .Field("rigid", &Projectile::rigid)
        .Field("initialRotation", &Projectile::initialRotation);
}

void Projectile::OnFirstFrame() {
    rigid = object().GetComponent<Rigidbody>();
    isFired = false;
    initialRotation = object().transform().rotation();
    Launch();
}

void Projectile::Launch() {
    SceneObject* targetObject = TargetObjectTF.get();
    if (!rigid || !targetObject) return;
    const vec3 p = object().transform().position();
    const vec3 t = targetObject->transform().position();
    const vec3 ground(t.x, 0.0f, t.z);
    const vec3 look = ground - p;
    if (glm::dot(look, look) > 1e-12f) object().transform().LookAt(ground);
    PhysicsWorld* physics = engine().module<PhysicsWorld>();
    const float g = physics ? physics->gravity().y : -9.81f;
    rigid->velocity = LaunchVelocity(p, t, LaunchAngle, g, object().transform().rotation());
}

// The arc: with t = tan(angle), H the rise and R the horizontal distance, the horizontal speed
// Vz = sqrt(R·R·G / (2·(H − R·t))) and Vy = t·Vz, in the thrower's local frame.
//
// Throws the arc cannot make get a straight throw instead: the body is sent in world space
// along the straight line to the target at sqrt(|G|·d), the speed a 45-degree throw needs over
// the distance d on flat ground, so it still flies at its target and lands near it. That covers
// a target on or above the launch line (H ≥ R·t), a target straight above or below (R = 0),
// gravity that does not pull down, and an angle whose tangent is not finite. A target on the
// thrower itself leaves the body at rest. Nothing that is not finite is ever returned.
vec3 Projectile::LaunchVelocity(const vec3& from, const vec3& to, float launchAngle, float g, const quat& rotation) {
    const float tanA = std::tan(launchAngle * 0.017453292f);
    const float h = to.y - from.y;
    const float dx = from.x - to.x;
    const float dz = from.z - to.z;
    const float r = std::sqrt(dx * dx + 0.0f + dz * dz);
    const float denom = (h - r * tanA) * 2.0f;
    if (r > 0.0f && g < 0.0f && std::isfinite(tanA) && denom < 0.0f) {
        const float vz = std::sqrt(r * (r * g) / denom);
        const vec3 v = rotation * vec3(0.0f, tanA * vz, vz);
        if (Finite(v)) return v;
    }
    const vec3 line = to - from;
    const float d = glm::length(line);
    if (!(d > 1e-6f) || !std::isfinite(d)) return vec3(0.0f);
    const float pull = std::isfinite(g) && g != 0.0f ? std::fabs(g) : 9.81f;
    const vec3 v = line / d * std::sqrt(pull * d);
    return Finite(v) ? v : vec3(0.0f);
}

void Projectile::OnFrame() {
    if (isFired || !rigid) return;
    const vec3 v = rigid->velocity;
    // At rest (or straight up or down, where "facing along" has no up) the body keeps its turn.
    const vec3 flat(v.x, 0.0f, v.z);
    if (!Finite(v) || !(glm::dot(flat, flat) > 1e-12f)) return;
    object().transform().SetRotation(LookRotation(v) * initialRotation);
}

}  // namespace mk::game
