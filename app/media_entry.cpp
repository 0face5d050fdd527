// The media module's start-up: it offers the window and screenshot commands to the executable
// that loaded it (or to the program it is linked into).
#include "app/media_module.h"

namespace mk::app {

namespace {

constexpr MediaCommands kCommands{MediaLayout(), &PlayWindowed, &TakeScreenshot};

[[maybe_unused]] const bool kOffered = (OfferMediaCommands(&kCommands), true);

}  // namespace

}  // namespace mk::app
