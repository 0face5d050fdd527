#pragma once
// Idle motion while the level waits for the fight: the princess breathes (her height swells
// and settles). It starts from her own scale, and the fight's start puts it back exactly as
// it was, so what the fight does is untouched. (The enemies are left alone: they turn on their
// own before the fight, and a sway laid over that would change where they face.)
#include <vector>

#include "platform/component.h"
#include "platform/fwd.h"

namespace mk::game {

class MenuIdleMotion : public Component {
    MK_TYPE(MenuIdleMotion)
public:
    float breathAmount = 0.03f;  // share of her height
    float breathSeconds = 2.6f;  // one breath

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDisable() override { Settle(); }

    // Her height's factor at `time` seconds.
    static float BreathScale(float amount, float seconds, double time);

private:
    struct Pose {
        Ref<SceneObject> object;
        vec3 scale{1.0f};
    };
    void Gather();
    void Settle();  // every pose back, and no more motion in this scene
    std::vector<Pose> poses_;
    bool settled_ = false;
};

}  // namespace mk::game
