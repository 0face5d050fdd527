#pragma once
// The show a tower makes when it is created by a merge: its particles burst where it stands
// and stay there, and the tower's scale swings for half a second.
#include "platform/component.h"

namespace mk::game {

class MergeEffect : public Component {
    MK_TYPE(MergeEffect)
public:
    Ref<SceneObject> mergeParticles;  // inside the tower, inactive until the burst

    void OnFirstFrame() override;
};

}  // namespace mk::game
