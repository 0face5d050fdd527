#pragma once
// How shown frames turn into game frames. A game frame is always 1/60 s of game time; the
// window runs as many of them as the real time since the last shown frame asks (RealTimeFrames),
// times the game's own speed and the command line's; while the game is paused it runs none and
// only the pointer and the HUD answer (PausedFrame), so the pause dialog's buttons work.
#include "platform/engine.h"
#include "platform/renderer.h"
#include "platform/window.h"

namespace mk::app {

// Turns real seconds into whole fixed game frames, carrying the remainder to the next shown
// frame, so game time keeps to real time at any display rate. After a stall (a dragged window,
// a slow load) at most `maxCatchUp` seconds are made up; the rest is dropped.
class RealTimeFrames {
public:
    explicit RealTimeFrames(double frameTime = 1.0 / 60.0, double maxCatchUp = 0.25);
    // The game frames that `realSeconds` more of real time are worth.
    int Advance(double realSeconds);
    // Forgets the time owed (after a pause the time away is not made up).
    void Reset() { owed_ = 0; }
    double owed() const { return owed_; }

private:
    double frameTime_;
    double maxCatchUp_;
    double owed_ = 0;
};

// The game frames one shown frame runs as the game's pause and speed ask: 0 while paused,
// 2 in a fight at 2x, otherwise 1 (also where there is no pause menu: the splash, the loading).
int GameFramesPerShownFrame();
// A shown frame while paused: the pointer is read and the HUD gets its pointer events, and the
// picture is drawn again when there is a renderer; no game time passes.
void PausedFrame(Engine& engine, Renderer* renderer);
// A shown frame where nothing waits for real time (a screenshot run): the game frames
// GameFramesPerShownFrame() asks for, or a PausedFrame (with no picture) while paused, so
// such a run keeps to the play loop's rule. Returns the game frames it ran.
int RunShownFrame(Engine& engine);
// Hands the window's news to the pause menu: the background pauses, so does a lost focus when
// the player's setting says so. Nothing without a pause menu.
void PassWindowNews(const WindowEvents& events);

}  // namespace mk::app
