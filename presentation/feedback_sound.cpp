/*
 * Finds the sound manager's general source through the reference manager on every call; a missing
 * link in that chain or a null clip makes the call do nothing.
 */
#include "presentation/feedback_sound.h"

#include "flow/reference_manager.h"
#include "platform/audio.h"
#include "presentation/sounds_manager.h"

namespace mk::game {

void PlayFeedbackSound(AudioClip* clip, float volume) {
    const ReferenceManager* registry = ReferenceManager::instance.get();
    SoundsManager* sounds = registry ? registry->soundManager.get() : nullptr;
    AudioSource* source = sounds ? sounds->AS.get() : nullptr;
    if (source && clip) source->PlayOneShot(clip, volume);
}

}  // namespace mk::game
