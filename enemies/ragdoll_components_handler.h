#pragma once
// Keeps the ragdoll bones of a living character frozen: a living enemy moves as one body
// through its character controller, a living princess stands as one rigid body.
#include <vector>

#include "platform/component.h"
#include "platform/physics.h"

namespace mk::game {

class RagdollComponentsHandler : public Component {
    MK_TYPE(RagdollComponentsHandler)
public:
    // Every rigid body of the character, its own object's first, in hierarchy order.
    std::vector<Ref<Rigidbody>> allRigidbodyChilds;

    void OnCreate() override;
    void OnFirstFrame() override;

    // true: bones kinematic, without gravity, colliders off, and the body handed to the
    // controller (enemies) or to the one body rigid body (princess); false: the opposite.
    void ChildKinamatic(bool value);
};

}  // namespace mk::game
