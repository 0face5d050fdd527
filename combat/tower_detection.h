#pragma once
// A tower's side of the fight. TowerDetection, on the tower's root beside its record, takes
// the hits of enemy weapons and rocks and destroys the tower when its health is used up:
// the enemies after it turn to the princess and its units hear onTowerDestroyed.
// EnemyDetectArea, on the tower's detection volume, keeps the record's list of enemies in
// contact, oldest contact first. WallAeraDetector marks the wall's area object.
#include "platform/component.h"
#include "platform/event.h"
#include "platform/physics.h"

namespace mk::game {

class TowerInfo;

class TowerDetection : public Component {
    MK_TYPE(TowerDetection)
public:
    using OnTowerDestroyed = Event<>;

    OnTowerDestroyed onTowerDestroyed;

    void OnFirstFrame() override;
    void OnTriggerEnter(Collider& other) override;

    void GetDamage(float damage);
    void RemoveEnemy(SceneObject* obj);

private:
    void CheckHealth();
    void RemoveEnemyNamed(const std::string& objectName);

    Ref<TowerInfo> towerInfo;
};

class EnemyDetectArea : public Component {
    MK_TYPE(EnemyDetectArea)
public:
    void OnFirstFrame() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;

private:
    Ref<TowerInfo> towerInfo;
};

class WallAeraDetector : public Component {
    MK_TYPE(WallAeraDetector)
};

}  // namespace mk::game
