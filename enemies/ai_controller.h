#pragma once
// An enemy's walk: straight ahead along its own forward axis on a character controller, a
// fixed distance per frame, falling under its own gravity; it turns only through SetTarget.
#include <string>

#include "platform/component.h"
#include "platform/physics.h"

namespace mk::game {

class AiInfo;

class AiController : public Component {
    MK_TYPE(AiController)
public:
    float speed = 0.0f;  // distance per frame, not per second
    bool isAttacking = false;
    float gravityvalue = -9.81f;

    void OnFirstFrame() override;
    void OnFrame() override;

    // Turns toward where `target` is now, over 1 second, from wherever an earlier turn has got to.
    void SetTarget(Transform* target);

    bool grounded() const { return groundedAi; }
    const vec3& velocity() const { return aiVelocity; }

private:
    // SetTarget by name: turns toward the first active object of that name.
    void SetTargetNamed(const std::string& objectName);

    bool groundedAi = false;
    vec3 aiVelocity{0.0f};
    Ref<AiInfo> aiInfo;
    Ref<CharacterController> cc;
};

}  // namespace mk::game
