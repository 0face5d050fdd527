#pragma once
// The sound of every HUD button: a press on a button that can be used plays the button sound,
// a press on one that cannot (a locked READY) the soft refusal sound. The look of both states
// comes from the UI pass (held buttons darken, locked ones are greyed).
#include <cstdint>
#include <string>

#include "platform/audio.h"
#include "platform/component.h"

namespace mk::game {

class ButtonPressFeedback : public Component {
    MK_TYPE(ButtonPressFeedback)
public:
    Ref<AudioClip> pressSound;
    Ref<AudioClip> lockedSound;
    float pressVolume = 0.8f;
    float lockedVolume = 0.6f;

    // The last press on a button: its name, and whether it could be used.
    std::string lastPressed;
    bool lastPressLocked = false;

    void OnFrame() override;
};

}  // namespace mk::game
