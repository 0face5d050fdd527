#pragma once
// The princess's contacts and health: enemy weapons hurt her, an enemy that reaches her is
// noted as her current enemy, and her death idles every enemy and starts the game-over
// sequence.
#include "platform/component.h"
#include "platform/physics.h"

namespace mk::game {

class AiInfo;

class PrincessDetection : public Component {
    MK_TYPE(PrincessDetection)
public:
    Ref<SceneObject> enemyAreaToAttack;  // wired in the scene; no operation reads it

    void OnFirstFrame() override;
    void OnTriggerEnter(Collider& other) override;

    void GetDamage(float damage);
    void HappyEnemiesOnFail();

private:
    void CheckHealth();

    Ref<AiInfo> aiInfo;
};

}  // namespace mk::game
