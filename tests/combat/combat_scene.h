#pragma once
// A small fight in code: GameScene's managers and ground, with towers that carry a record and a
// turret shooter, missile templates, and helpers that count a pool's missiles in flight.
#include <stdexcept>
#include <string>

#include "board/tower_info.h"
#include "combat/missile_impacts.h"
#include "combat/shooting_base.h"
#include "combat/turret_shooting.h"
#include "platform/reflect_types.h"
#include "support/game_scene.h"

namespace mk::game::testing {

// Counts the activations of the missiles that carry it: one per shot that left.
class ShotCounter : public Component {
    MK_TYPE(ShotCounter)
public:
    static inline int enables = 0;
    void OnEnable() override { ++enables; }
};
inline void ShotCounter::Reflect(TypeBuilder<ShotCounter>&) {}

class CombatScene : public GameScene {
protected:
    void SetUp() override {
        GameScene::SetUp();
        RegisterComponent<ShotCounter>();
        ShotCounter::enables = 0;
        // Missiles pass through each other, so every shot flies its whole course.
        physics->SetLayersCollide(kMissileLayer, kMissileLayer, false);
    }

    static constexpr int kMissileLayer = 9;

    // A cannon-ball template: a small dynamic sphere tagged as a missile, gravity off unless asked.
    SceneObject* MakeMissileTemplate(bool gravity = false) {
        SceneObject* t = engine->CreateTemplateObject("Missile");
        t->SetTag("CannonMissile");
        t->SetLayer(kMissileLayer);
        t->AddComponent<ShotCounter>();
        t->AddComponent<SphereCollider>()->radius = 0.1f;
        Rigidbody* body = t->AddComponent<Rigidbody>();
        body->useGravity = gravity;
        t->AddComponent<CannonMissileDetection>()->bulletDamage = 1.0f;
        return t;
    }

    // A tower at `position` whose shooter of type T fires from a point 3 units up, facing +Z.
    template <class T>
    T* MakeTurret(const vec3& position, SceneObject* missile, int pool, float interval = 5.0f) {
        SceneObject* tower = engine->CreateObject("Tower");
        tower->SetTag("Tower");
        tower->transform().SetPosition(position);
        record = tower->AddComponent<TowerInfo>();
        SceneObject* range = engine->CreateObject("Range", tower);
        SceneObject* spawn = engine->CreateObject("Muzzle", tower);
        spawn->transform().SetLocalPosition({0, 3, 0});
        T* shooter = range->AddComponent<T>();
        shooter->missileSpawnPosition = spawn;
        shooter->objectToPool = missile;
        shooter->amountToPool = pool;
        shooter->speed = 10.0f;
        Authored<float>(*shooter, "timeToShoot") = interval;
        return shooter;
    }

    // An authored field by its content name, as a template sets it.
    template <class V>
    static V& Authored(Component& c, const std::string& name) {
        for (const FieldInfo& f : c.type().fields)
            if (f.name == name) return *static_cast<V*>(f.access(&c));
        throw std::runtime_error("no field " + name);
    }

    static int InFlight(const ShootingBaseClass& s) {
        int n = 0;
        for (const auto& m : s.pooledObjects) n += m && m->activeInHierarchy() ? 1 : 0;
        return n;
    }

    TowerInfo* record = nullptr;
};

}  // namespace mk::game::testing
