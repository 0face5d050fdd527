#pragma once
// A melee enemy's contacts and health: it turns to the tower whose detection area it enters
// (or to the princess), attacks while it stands in an attack area, takes the damage of
// explosions and of the missiles that strike it through GetDamage, and on its death counts
// the kill, pays its reward, leaves the towers' contact lists and is replaced by its ragdoll.
#include <cstdint>

#include "platform/component.h"
#include "platform/physics.h"

namespace mk::game {

class AiInfo;
class AiController;

class AiDetection : public Component {
    MK_TYPE(AiDetection)
public:
    void OnFirstFrame() override;
    void OnDisable() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;
    void OnCollision(const Collision& collision) override;

    void GetDamage(float damage);
    void EleminateEnemy();
    void DeActiveObj();

    int32_t reward() const { return startingHealth; }

private:
    void CheckHealth();
    void AddCurrencyOnDeath();

    Ref<AiInfo> aiInfo;
    Ref<AiController> aiController;
    int32_t startingHealth = 0;
    bool subscribed_ = false;
    // Set when the death steps begin: a hit that arrives while they run (from a subscriber of
    // the eliminated event, or a second collider of the same blast) finds the enemy already
    // dying and counts nothing.
    bool dying_ = false;
};

}  // namespace mk::game
