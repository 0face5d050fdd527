#pragma once
// Who opens the real sound device. The mixer backend lives with the window and the renderer
// in the media module, which headless runs never load; when that code is present (the module
// was loaded, or a program links it in) it names its opener here, and OpenMixerAudio asks it.
// Without it the device cannot open and the game runs silent, as on a machine without sound.
#include <memory>
#include <string>

namespace mk {

class AudioBackend;
class Log;

using MixerOpener = std::unique_ptr<AudioBackend> (*)(Log& log, std::string& whyNot);

void SetMixerOpener(MixerOpener opener);

}  // namespace mk
