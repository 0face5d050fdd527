/*
 * Works out how many game frames a shown frame runs and passes window events on to the pause menu.
 * RealTimeFrames keeps a debt of real seconds, while the free functions ask PauseMenu::instance,
 * which may be null.
 */
#include "app/frame_pacing.h"

#include <algorithm>
#include <cmath>

#include "platform/input.h"
#include "platform/ui.h"
#include "presentation/pause_menu.h"

namespace mk::app {

// A cap shorter than one frame would keep Advance from ever reaching a whole frame, hence the max.
RealTimeFrames::RealTimeFrames(double frameTime, double maxCatchUp)
    : frameTime_(frameTime), maxCatchUp_(std::max(maxCatchUp, frameTime)) {}

int RealTimeFrames::Advance(double realSeconds) {
    if (!(realSeconds > 0)) return 0;  // also NaN: a clock that went back gives nothing
    owed_ = std::min(owed_ + realSeconds, maxCatchUp_);
    // A hair of slack, so 1/30 s of real time is two frames although sums of doubles fall short.
    const int frames = static_cast<int>(std::floor(owed_ / frameTime_ + 1e-6));
    // With the defaults, a stall of 1 s is capped to 0.25 s and gives 15 frames. The slack may
    // count a frame not quite owed, so the debt is kept from going below zero.
    owed_ = std::max(0.0, owed_ - frames * frameTime_);
    return frames;
}

int GameFramesPerShownFrame() {
    const game::PauseMenu* menu = game::PauseMenu::instance.get();
    return menu ? menu->GameFramesPerShownFrame() : 1;
}

void PausedFrame(Engine& engine, Renderer* renderer) {
    if (auto* input = engine.module<InputModule>()) input->SampleInput(engine);
    if (auto* ui = engine.module<UiModule>()) ui->PointerEvents(engine);
    if (renderer) renderer->Draw(engine);
}

int RunShownFrame(Engine& engine) {
    const int frames = GameFramesPerShownFrame();
    if (frames == 0) {
        PausedFrame(engine, nullptr);
        return 0;
    }
    int ran = 0;
    for (; ran < frames && !engine.quitRequested(); ++ran) engine.Frame();
    return ran;
}

void PassWindowNews(const WindowEvents& events) {
    game::PauseMenu* menu = game::PauseMenu::instance.get();
    if (!menu) return;
    // The background is tested first, so when both events arrive the menu is told once, with
    // false.
    if (events.toBackground) menu->PauseForWindow(false);
    else if (events.focusLost) menu->PauseForWindow(true);
}

}  // namespace mk::app
