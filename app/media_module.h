#pragma once
// The commands with pictures and sound (the window, screenshots) live in a module of their own
// beside the executable, with everything that needs the window system, GL, the mixer and the
// font library; headless commands never load it, so they start without those libraries.
//
// Code built into the module (or linked into a program, as in the tests) offers its commands
// here when it starts; the executable loads the module the first time a command needs it.
#include "app/windowed_game.h"

namespace mk::app {

struct MediaCommands {
    // Both sides must come from one build: the option structures cross between them.
    unsigned long layout = 0;
    int (*playWindowed)(const WindowedOptions& options) = nullptr;
    int (*takeScreenshot)(const ScreenshotOptions& options) = nullptr;
};

// The layout stamp of this build's option structures.
constexpr unsigned long MediaLayout() {
    return 4u + sizeof(WindowedOptions) * 1000003ul + sizeof(ScreenshotOptions) * 1009ul + sizeof(SessionOptions);
}

// Called by the module's own start-up.
void OfferMediaCommands(const MediaCommands* commands);

// The media commands, loading the module the first time; null, after one line on stderr
// saying what is missing or broken, when they cannot be had.
const MediaCommands* LoadMediaCommands();

// PlayWindowed and TakeScreenshot through the module; exit status 1 when it cannot be loaded.
int PlayWindowedWithMedia(const WindowedOptions& options);
int TakeScreenshotWithMedia(const ScreenshotOptions& options);

}  // namespace mk::app
