#include "platform/audio_device.h"

#include "platform/audio.h"

namespace mk {

namespace {
// Constant-initialised, so an opener named by another file's static initialiser is never
// overwritten by this one's.
constinit MixerOpener gOpener = nullptr;
}  // namespace

void SetMixerOpener(MixerOpener opener) { gOpener = opener; }

std::unique_ptr<AudioBackend> OpenMixerAudio(Log& log, std::string& whyNot) {
    if (!gOpener) {
        whyNot = "the sound code of the media module is not loaded";
        return nullptr;
    }
    return gOpener(log, whyNot);
}

}  // namespace mk
