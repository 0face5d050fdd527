#pragma once
// The game with pictures: played in a window, or run for a while and saved as a screenshot.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "app/game_session.h"
#include "platform/window.h"

namespace mk::app {

// What the play loop does each shown frame with the window's news: going to the background
// pauses game time (no frames run) and the sound; coming back resumes both; otherwise it runs
// `speed` game frames and has the renderer draw only the last of them.
class PlayLoop {
public:
    PlayLoop(Engine& engine, Renderer* renderer, int speed);
    // False once the game should end (the window closed or the game asked to quit).
    bool ShownFrame(const WindowEvents& events);
    bool paused() const { return paused_; }
    int speed() const { return speed_; }
    uint64_t framesRun() const { return framesRun_; }  // game frames so far

private:
    Engine& engine_;
    Renderer* renderer_;
    int speed_;
    bool paused_ = false;
    uint64_t framesRun_ = 0;
};

struct WindowedOptions {
    SessionOptions session;
    int speed = 1;  // game frames per shown frame, 1..4
    int fps = 60;   // shown frames per second at most; a game frame is always 1/60 s of game time
    bool fullscreen = false;
    int width = 540;
    int height = 960;
    std::string fontPath;  // empty: the system's DejaVu Sans
    // Print the headless run's JSON report as the last line of stdout when the window closes
    // (closed, quit, or SIGTERM / SIGINT), so a test driving the real window can read the outcome.
    bool report = false;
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
    // Called once the engine is ready and before the game scene starts (a script's set-up).
    std::function<void(Engine&)> beforeStart;
    int64_t maxFrames = 60 * 60 * 60;  // a driven run stops here at the latest
};

// Runs the game without a visible window (SDL's offscreen driver when there is no display)
// and writes the last frame as PNG. Returns the exit status.
int TakeScreenshot(const ScreenshotOptions& options);

}  // namespace mk::app
