#pragma once
// What every shooter and every missile of the fight rests on. ShootingBaseClass owns a pool
// of missiles cloned once on its owner's first frame; a missile is free exactly while it is
// inactive, and Shoot launches the free one with the lowest index from missileSpawnPosition.
// MissilesBaseInfoClass is the base of every missile: its impact effect, its damage, and the
// 2-second limit on a flight that hits nothing. ExplosionParticlePooling is a stand-alone
// pool of effect objects built the same way.
#include <vector>

#include "platform/component.h"
#include "platform/sequence.h"

namespace mk::game {

class ShootingBaseClass : public Component {
    MK_TYPE(ShootingBaseClass)
public:
    Ref<SceneObject> missileSpawnPosition;
    std::vector<Ref<SceneObject>> pooledObjects;
    Ref<SceneObject> objectToPool;
    int32_t amountToPool = 0;
    float speed = 0.0f;
    bool canShoot = false;

    SceneObject* GetPooledObject() const;
    void Shoot();

protected:
    // Clones amountToPool missiles with no parent, each deactivated at once.
    void FillPool();
};

class ExplosionParticlePooling : public Component {
    MK_TYPE(ExplosionParticlePooling)
public:
    std::vector<Ref<SceneObject>> pooledObjects;
    Ref<SceneObject> objectToPool;
    int32_t amountToPool = 0;

    void OnFirstFrame() override;
    SceneObject* GetPooledObject() const;
};

class MissilesBaseInfoClass : public Component {
    MK_TYPE(MissilesBaseInfoClass)
public:
    static constexpr float kFlightLimit = 2.0f;  // seconds a missile that hits nothing stays out

    Ref<SceneObject> explosionPrefab;
    float bulletDamage = 0.0f;

    // The limit restarts on every activation, not only the first: a pooled missile that misses
    // on its tenth flight comes back as surely as one that misses on its first.
    void OnEnable() override;
    Sequence DeActiveWait();

protected:
    // The plain impact: the effect at the first contact, standing on the struck surface, then
    // the missile goes back to its pool.
    void PlainImpact(const Collision& collision);
};

// The rotation that turns world up onto `normal` (identity for a zero or upward normal).
quat UpOnto(const vec3& normal);

// Clones of `original` are made by the pool fillers; shared so the effect pool and the
// shooters fill in one way.
void FillPoolWith(Engine& engine, SceneObject* original, int32_t amount, std::vector<Ref<SceneObject>>& pool);
SceneObject* FirstInactive(const std::vector<Ref<SceneObject>>& pool);

}  // namespace mk::game
