#pragma once
// The short sounds of the HUD's feedback (a press, a refusal) play as one-shots on the sound
// manager's general source, so they overlap the game's effects instead of cutting them off.
#include "platform/fwd.h"

namespace mk {
class AudioClip;
}

namespace mk::game {

void PlayFeedbackSound(AudioClip* clip, float volume);

}  // namespace mk::game
