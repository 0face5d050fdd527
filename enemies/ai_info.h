#pragma once
// The record every character carries: its kind asset, animation machine, body parts, health,
// alive flag and current target.
#include "enemies/enemy_info.h"
#include "platform/animation.h"
#include "platform/component.h"
#include "platform/physics.h"

namespace mk::game {

class AiInfo : public Component {
    MK_TYPE(AiInfo)
public:
    Ref<EnemyInfoScriptableObj> infoContainer;
    Ref<Animator> anim;
    // Filled by the ragdoll handler when the character is created: the body collider and
    // rigid body for the princess, the character controller for every other kind.
    Ref<BoxCollider> col;
    Ref<Rigidbody> rigid;
    Ref<CharacterController> characterController;
    bool isAlive = true;
    float Health = 0.0f;
    Ref<SceneObject> currnetEnemy;
};

}  // namespace mk::game
