#pragma once
// The giant's contacts and health: it turns to the tower or the princess whose area it enters
// like a melee enemy, but in an attack area it aims its throwing hand at its target and starts
// the throw; the animation releases each rock from its pool through ShootRock. Only missiles
// that strike it directly hurt it. Its death counts the kill (it pays no coins), takes it out
// of the towers' contact lists and leaves its ragdoll.
#include "combat/shooting_base.h"
#include "platform/physics.h"

namespace mk::game {

class AiInfo;
class AiController;

class RockManAttackDetection : public ShootingBaseClass {
    MK_TYPE(RockManAttackDetection)
public:
    void OnFirstFrame() override;
    void OnDisable() override;
    void OnCollision(const Collision& collision) override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;

    void GetDamage(float damage);
    void ShootRock();
    void DeActiveObj();
    void EleminateEnemy();

private:
    void CheckHealth();

    Ref<AiInfo> aiInfo;
    Ref<AiController> aiController;
    bool subscribed_ = false;
    // Set when the death steps begin, so a hit that arrives while they run counts nothing.
    bool dying_ = false;
};

}  // namespace mk::game
