// A screenshot run keeps to the play loop's rule: while the pause dialog shows, shown frames go
// on and no game frame runs, however the pause came (the pause button, the window going to the
// background or losing the focus).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/frame_pacing.h"
#include "app/windowed_game.h"
#include "platform/engine.h"
#include "presentation/pause_menu.h"

namespace {

void PauseByButton(mk::Engine&) { mk::game::PauseMenu::instance->Pause(); }
void PauseByBackground(mk::Engine&) {
    mk::WindowEvents away;
    away.toBackground = true;
    mk::app::PassWindowNews(away);
}
void PauseByFocusLost(mk::Engine&) {
    mk::WindowEvents lost;
    lost.focusLost = true;
    mk::app::PassWindowNews(lost);
}

TEST(ScreenshotPause, PausedShownFramesRunNoGameFrame) {
    const auto dir = std::filesystem::temp_directory_path() / ("mk_shot_pause_" + std::to_string(::getpid()));
    struct Case {
        const char* what;
        std::function<void(mk::Engine&)> pause;
        int pauseAt;   // shown frame the pause comes before
        int resumeAt;  // -1: stays paused to the end
        int shown;     // shown frames of the run
        uint64_t gameFrames;
    };
    const Case cases[] = {
        {"not paused", nullptr, -1, -1, 40, 40},
        {"pause button, resumed", PauseByButton, 10, 30, 40, 20},
        {"pause button, paused to the end", PauseByButton, 10, -1, 40, 10},
        {"background", PauseByBackground, 5, 25, 40, 20},
        {"lost focus", PauseByFocusLost, 15, -1, 40, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mk::app::ScreenshotOptions o;
        o.session.inMemoryStore = true;
        o.session.echoLog = false;
        o.out = dir / "shot.png";
        o.width = 90;
        o.height = 160;
        int calls = 0;
        bool pausedSeen = false;
        o.beforeFrame = [&](mk::Engine& e) {
            if (calls == c.pauseAt) c.pause(e);
            if (calls == c.resumeAt) mk::game::PauseMenu::instance->Resume();
            pausedSeen = pausedSeen || mk::game::PauseMenu::instance->paused();
            if (calls == c.shown) {
                EXPECT_EQ(e.frameCount(), c.gameFrames);
                EXPECT_DOUBLE_EQ(e.time(), static_cast<double>(c.gameFrames) * e.options().frameTime);
                return false;
            }
            ++calls;
            return true;
        };
        ASSERT_EQ(mk::app::TakeScreenshot(o), 0);
        EXPECT_EQ(calls, c.shown) << "every shown frame was asked for, paused or not";
        EXPECT_EQ(pausedSeen, c.pause != nullptr);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
