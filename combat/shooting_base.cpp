/*
 * Fires missiles from pools of clones made in advance. Being inactive is the only mark of a free
 * object: Shoot takes the first inactive one and switches it on, and switching it off gives it
 * back. A missile's flight ends through PlainImpact on a hit or through the DeActiveWait timer
 * that OnEnable starts. The pools must be filled before the first shot, or there is nothing to
 * fire.
 */
#include "combat/shooting_base.h"

#include <cmath>

#include "flow/reference_manager.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "presentation/sounds_manager.h"

namespace mk::game {

// Replaces the list instead of adding to it. A null original or an amount of 0 or less leaves it
// empty, and a failed clone is skipped, so the pool can be shorter than amount.
void FillPoolWith(Engine& engine, SceneObject* original, int32_t amount, std::vector<Ref<SceneObject>>& pool) {
    pool = {};
    if (!original) return;
    for (int32_t i = 0; i < amount; ++i) {
        SceneObject* clone = engine.Clone(*original);
        if (!clone) continue;
        clone->SetActive(false);
        pool.push_back(clone);
    }
}

// Null when each object is in use. The pool does not grow, so amountToPool limits how many
// missiles fly at once, and Shoot then drops the shot.
SceneObject* FirstInactive(const std::vector<Ref<SceneObject>>& pool) {
    for (const Ref<SceneObject>& o : pool)
        if (o && !o->activeInHierarchy()) return o.get();
    return nullptr;
}

// The rotation that carries +Y onto the normal. For (1, 0, 0) the dot product is 0 and the axis
// (0, 0, -1), which gives a quarter turn that takes up to +X.
quat UpOnto(const vec3& normal) {
    const float len = glm::length(normal);
    // Written as a negated comparison so that a NaN length also ends in no rotation.
    if (!(len > 1e-6f)) return quat(1, 0, 0, 0);
    const vec3 n = normal / len;
    const vec3 up(0, 1, 0);
    const float d = glm::dot(up, n);
    // Near straight up or down the cross product is almost zero and cannot be normalized. Up needs
    // no turn; down takes a half turn about X, as any horizontal axis would do.
    if (d > 0.999999f) return quat(1, 0, 0, 0);
    if (d < -0.999999f) return glm::angleAxis(glm::pi<float>(), vec3(1, 0, 0));
    const vec3 axis = glm::normalize(glm::cross(up, n));
    return glm::angleAxis(std::acos(d), axis);
}

void ShootingBaseClass::Reflect(TypeBuilder<ShootingBaseClass>& b) {
    b.Field("missileSpawnPosition", &ShootingBaseClass::missileSpawnPosition)
        .Field("pooledObjects", &ShootingBaseClass::pooledObjects)
        .Field("objectToPool", &ShootingBaseClass::objectToPool)
        .Field("amountToPool", &ShootingBaseClass::amountToPool)
        .Field("speed", &ShootingBaseClass::speed).AtLeast(0)
        .Field("canShoot", &ShootingBaseClass::canShoot)
        .Method("Shoot", &ShootingBaseClass::Shoot);
}

void ShootingBaseClass::FillPool() { FillPoolWith(engine(), objectToPool.get(), amountToPool, pooledObjects); }

SceneObject* ShootingBaseClass::GetPooledObject() const { return FirstInactive(pooledObjects); }

void ShootingBaseClass::Shoot() {
    SceneObject* missile = GetPooledObject();
    if (!missile) return;
    Rigidbody* body = missile->GetComponent<Rigidbody>();
    // A reused body may still carry the speed of its last flight, and the impulse below would add
    // to it.
    if (body) body->velocity = vec3(0.0f);
    SceneObject* spawn = missileSpawnPosition.get();
    if (spawn) {
        // Placed before it is switched on, so that the missile does not become active where its
        // last flight ended.
        missile->transform().SetPosition(spawn->transform().position());
        missile->transform().SetRotation(spawn->transform().rotation());
    }
    missile->SetActive(true);
    ReferenceManager* registry = ReferenceManager::instance.get();
    if (SoundsManager* sounds = registry ? registry->soundManager.get() : nullptr) sounds->PlayCannonShootSound();
    const vec3 forward = spawn ? spawn->transform().forward() : missile->transform().forward();
    if (body) body->AddImpulse(forward * speed);
}

void ExplosionParticlePooling::Reflect(TypeBuilder<ExplosionParticlePooling>& b) {
    b.Field("pooledObjects", &ExplosionParticlePooling::pooledObjects)
        .Field("objectToPool", &ExplosionParticlePooling::objectToPool)
        .Field("amountToPool", &ExplosionParticlePooling::amountToPool);
}

void ExplosionParticlePooling::OnFirstFrame() {
    FillPoolWith(engine(), objectToPool.get(), amountToPool, pooledObjects);
}

SceneObject* ExplosionParticlePooling::GetPooledObject() const { return FirstInactive(pooledObjects); }

void MissilesBaseInfoClass::Reflect(TypeBuilder<MissilesBaseInfoClass>& b) {
    b.Field("explosionPrefab", &MissilesBaseInfoClass::explosionPrefab)
        .Field("bulletDamage", &MissilesBaseInfoClass::bulletDamage)
        .Method("DeActiveWait", &MissilesBaseInfoClass::DeActiveWait);
}

void MissilesBaseInfoClass::OnEnable() {
    // A wait left over from an earlier flight must not cut this one short, so the countdown starts
    // again from zero.
    StopSequence("DeActiveWait");
    StartSequence(DeActiveWait(), "DeActiveWait");
}

// Brings back a missile that strikes nothing; without it, each miss would keep one pool object in
// use.
Sequence MissilesBaseInfoClass::DeActiveWait() {
    co_await Seconds(kFlightLimit);
    object().SetActive(false);
}

void MissilesBaseInfoClass::PlainImpact(const Collision& collision) {
    // The effect needs both a prefab and a contact point, and only the first contact is used. The
    // missile goes back to its pool either way.
    if (explosionPrefab && !collision.contacts.empty()) {
        const ContactPoint& c = collision.contacts.front();
        engine().Clone(*explosionPrefab, c.point, UpOnto(c.normal));
    }
    object().SetActive(false);
}

}  // namespace mk::game
