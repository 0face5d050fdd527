#pragma once
// The game with pictures: played in a window, or run for a while and saved as a screenshot.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "app/game_session.h"
#include "platform/window.h"

namespace mk::app {

// What the play loop does each shown frame with the window's news. Going to the background
// pauses game time (no frames run) and the sound, and opens the pause dialog where the game
// has one; coming back resumes at once only where it has none (the splash, the loading
// screen): otherwise the dialog waits for the player. A lost focus opens the dialog too when
// the player's setting says so. While the dialog shows, the pointer and the HUD still answer.
// Otherwise a shown frame runs the game frames real time asks for (`dueFrames`), times the
// command line's `speed`, times the game's own 1x/2x, and the renderer draws only the last.
class PlayLoop {
public:
    PlayLoop(Engine& engine, Renderer* renderer, int speed);
    // False once the game should end (the window closed or the game asked to quit).
    bool ShownFrame(const WindowEvents& events, int dueFrames = 1);
    bool paused() const { return background_ || menuPaused_; }
    bool inBackground() const { return background_; }
    int speed() const { return speed_; }
    uint64_t framesRun() const { return framesRun_; }  // game frames so far
    int lastGameFrames() const { return lastGameFrames_; }  // game frames of the last shown frame

private:
    void PauseSound(bool paused);
    Engine& engine_;
    Renderer* renderer_;
    int speed_;
    bool background_ = false;
    bool menuPaused_ = false;
    bool soundPaused_ = false;
    uint64_t framesRun_ = 0;
    int lastGameFrames_ = 0;
};

struct WindowedOptions {
    SessionOptions session;
    int speed = 1;  // game time runs this many times faster than real time, 1..4
    int fps = 60;   // shown frames per second at most; game time keeps to real time at any rate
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
    // Drives the run instead of `seconds` when set: called before every shown frame, the run
    // stops (and the picture is taken) when it returns false.
    std::function<bool(Engine&)> beforeFrame;
    // Runs the whole stretch before the picture itself instead (a play script's runner, which
    // runs each shown frame as the pause and the fight's speed ask); returns the shown frames.
    std::function<int64_t(Engine&)> drive;
    // Called once the engine is ready and before the game scene starts (a script's set-up).
    std::function<void(Engine&)> beforeStart;
    int64_t maxFrames = 60 * 60 * 60;  // a driven run stops here at the latest
};

// Runs the game without a visible window (SDL's offscreen driver when there is no display)
// and writes the last frame as PNG. Returns the exit status.
int TakeScreenshot(const ScreenshotOptions& options);

}  // namespace mk::app
