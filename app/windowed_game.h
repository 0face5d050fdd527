#pragma once
// The game with pictures: played in a window, or run for a while and saved as a screenshot.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "app/game_session.h"

namespace mk::app {

struct WindowedOptions {
    SessionOptions session;
    int speed = 1;  // game frames per shown frame, 1..4
    int fps = 60;   // shown frames per second at most; a game frame lasts 1 / fps
    bool fullscreen = false;
    int width = 540;
    int height = 960;
    std::string fontPath;  // empty: the system's DejaVu Sans
};

// Opens the window and plays until it is closed. Returns the exit status.
int PlayWindowed(const WindowedOptions& options);

struct ScreenshotOptions {
    SessionOptions session;
    std::filesystem::path out;
    double seconds = 2.0;  // game time before the picture, at the session's fixed frame time
    int width = 540;
    int height = 960;
    std::string fontPath;
    // Drives the run instead of `seconds` when set: called before every game frame, the run
    // stops (and the picture is taken) when it returns false.
    std::function<bool(Engine&)> beforeFrame;
    int64_t maxFrames = 60 * 60 * 60;  // a driven run stops here at the latest
};

// Runs the game without a visible window (SDL's offscreen driver when there is no display)
// and writes the last frame as PNG. Returns the exit status.
int TakeScreenshot(const ScreenshotOptions& options);

}  // namespace mk::app
