#include "app/windowed_game.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>

#include "app/frame_pacing.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/renderer.h"
#include "platform/ui.h"
#include "platform/window.h"

namespace mk::app {

namespace {

// The renderer of a game with pictures (the session has added the other modules); null, with
// a message, on failure.
Renderer* AddRenderer(Engine& engine, const std::filesystem::path& contentDir, const std::string& fontPath) {
    RendererOptions ro;
    ro.contentRoot = contentDir;
    if (!fontPath.empty()) ro.fontPath = fontPath;
    std::string why;
    auto renderer = Renderer::Create(ro, why);
    if (!renderer) {
        std::fprintf(stderr, "mergekeep: cannot draw: %s\n", why.c_str());
        return nullptr;
    }
    return &engine.AddModule(std::move(renderer));
}

void FitToWindow(Engine& engine, Renderer& renderer, const Window& window) {
    const Viewport& v = window.viewport();
    renderer.SetTargetSize(v.width, v.height);
    SetGameScreenSize(engine, vec2(static_cast<float>(v.width), static_cast<float>(v.height)));
}

}  // namespace

PlayLoop::PlayLoop(Engine& engine, Renderer* renderer, int speed)
    : engine_(engine), renderer_(renderer), speed_(std::clamp(speed, 1, 4)) {}

void PlayLoop::PauseSound(bool paused) {
    if (paused == soundPaused_) return;
    soundPaused_ = paused;
    if (auto* audio = engine_.module<AudioModule>()) audio->SetPaused(paused);
}

bool PlayLoop::ShownFrame(const WindowEvents& events, int dueFrames) {
    if (events.quit || engine_.quitRequested()) return false;
    lastGameFrames_ = 0;
    if (events.toBackground && !background_) {
        // Every stored value is already written through to the store file: nothing to flush.
        background_ = true;
        engine_.log().Info("the game went to the background: paused");
    }
    if (events.toForeground && background_) {
        background_ = false;
        engine_.log().Info("the game is back: playing");
    }
    PassWindowNews(events);
    const int perShownFrame = GameFramesPerShownFrame();
    menuPaused_ = perShownFrame == 0;
    PauseSound(paused());
    if (background_) return true;
    if (menuPaused_) {
        PausedFrame(engine_, renderer_);
        return true;
    }
    const int frames = std::max(dueFrames, 0) * speed_ * perShownFrame;
    for (int i = 0; i < frames && !engine_.quitRequested(); ++i) {
        if (renderer_) renderer_->SetDrawFrames(i == frames - 1);
        engine_.Frame();
        ++framesRun_;
        ++lastGameFrames_;
    }
    return !engine_.quitRequested();
}

int PlayWindowed(const WindowedOptions& options) {
    if (!Window::HasDisplay() && !std::getenv("SDL_VIDEODRIVER")) {
        std::fprintf(stderr,
                     "mergekeep: there is no display to open the window on; try `mergekeep screenshot --out "
                     "FILE.png` or `mergekeep run --headless`\n");
        return 1;
    }
    const int fps = std::clamp(options.fps, 1, 240);

    WindowOptions wo;
    wo.width = options.width;
    wo.height = options.height;
    wo.fullscreen = options.fullscreen;
    std::string why;
    // Declared before the session so the GL context outlives the renderer inside the engine.
    std::unique_ptr<Window> window = Window::Open(wo, why);
    if (!window) {
        std::fprintf(stderr, "mergekeep: %s\n", why.c_str());
        return 1;
    }
    SessionOptions so = options.session;
    // A game frame stays 1/60 s of game time at any frame rate, so the rules that count frames
    // and those that count seconds keep in step with each other and with headless runs; the
    // loop runs as many of them as real time asks.
    so.realAudio = true;
    so.realTimeLoading = true;
    GameSession session(so);
    if (!session.ok()) {
        PrintProblems(session);
        return 1;
    }
    Engine& engine = session.engine();
    auto pointerSource = std::make_unique<GameAreaPointer>(*window);
    SdlPointer& pointer = pointerSource->pointer();
    AddInput(engine).SetSource(std::move(pointerSource));
    Renderer* renderer = AddRenderer(engine, ContentDirOf(so), options.fontPath);
    if (!renderer) return 1;
    window->PollEvents(&pointer);
    FitToWindow(engine, *renderer, *window);
    if (!session.StartScene(so.startScene)) {
        PrintProblems(session);
        return 1;
    }

    PlayLoop loop(engine, renderer, options.speed);
    using Clock = std::chrono::steady_clock;
    const auto frameLength = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    RealTimeFrames realTime(engine.options().frameTime);
    auto nextFrame = Clock::now();
    auto lastShown = Clock::now();
    // The first shown frame runs one game frame, whatever the start-up took.
    int due = 1;
    bool announced = false;
    uint64_t shownFrames = 0;
    for (;;) {
        // In the background it sleeps until the window has news.
        const WindowEvents ev = window->PollEvents(&pointer, loop.inBackground());
        FitToWindow(engine, *renderer, *window);
        if (!loop.ShownFrame(ev, due)) break;
        const auto now = Clock::now();
        if (loop.paused()) {
            // Time spent paused is not made up afterwards.
            realTime.Reset();
            due = 0;
        } else {
            due = realTime.Advance(std::chrono::duration<double>(now - lastShown).count());
        }
        lastShown = now;
        if (loop.inBackground()) continue;
        window->Present(*renderer);
        ++shownFrames;
        if (!announced) {
            announced = true;
            // Tells a tester driving the window that the game is on screen and takes input.
            std::fprintf(stderr, "mergekeep: playing in a %d x %d window (%s)\n", window->drawableWidth(),
                         window->drawableHeight(), window->driver().c_str());
        }
        nextFrame += frameLength;
        const auto after = Clock::now();
        if (nextFrame > after) std::this_thread::sleep_until(nextFrame);
        else if (after - nextFrame > 4 * frameLength) nextFrame = after;  // fell behind: do not race to catch up
    }
    // Content found broken while the loading screen showed stops the game.
    if (!session.ok()) {
        PrintProblems(session);
        return 1;
    }
    std::fprintf(stderr, "mergekeep: showed %llu frames, ran %llu game frames\n",
                 static_cast<unsigned long long>(shownFrames), static_cast<unsigned long long>(loop.framesRun()));
    if (options.report) std::cout << BuildReport(engine, loop.framesRun()) << std::endl;
    return 0;
}

int TakeScreenshot(const ScreenshotOptions& options) {
    if (options.out.empty()) {
        std::fprintf(stderr, "mergekeep: screenshot needs --out FILE.png\n");
        return 1;
    }
    Window::UseOffscreenDriverWithoutDisplay();
    WindowOptions wo;
    wo.width = options.width;
    wo.height = options.height;
    wo.hidden = true;
    wo.resizable = false;
    wo.vsync = false;
    std::string why;
    std::unique_ptr<Window> window = Window::Open(wo, why);
    if (!window) {
        std::fprintf(stderr, "mergekeep: %s\n", why.c_str());
        return 1;
    }
    GameSession session(options.session);
    if (!session.ok()) {
        PrintProblems(session);
        return 1;
    }
    Engine& engine = session.engine();
    Renderer* renderer = AddRenderer(engine, ContentDirOf(options.session), options.fontPath);
    if (!renderer) return 1;
    // The picture is the size asked for, whatever size the window system gave the window.
    renderer->SetTargetSize(options.width, options.height);
    SetGameScreenSize(engine, vec2(static_cast<float>(options.width), static_cast<float>(options.height)));
    if (options.beforeStart) options.beforeStart(engine);
    if (!session.StartScene(options.session.startScene)) {
        PrintProblems(session);
        return 1;
    }

    renderer->SetDrawFrames(false);
    // Shown frames as the window would show them: while the pause dialog shows no game frame
    // runs, so the seconds asked are shown time and the game time below is what really ran.
    const int64_t shownFrames = options.beforeFrame
                                    ? options.maxFrames
                                    : static_cast<int64_t>(options.seconds / engine.options().frameTime + 0.5);
    int64_t shown = 0;
    if (options.drive) {
        shown = options.drive(engine);
    } else {
        for (; shown < shownFrames && !engine.quitRequested(); ++shown) {
            if (options.beforeFrame && !options.beforeFrame(engine)) break;
            RunShownFrame(engine);
        }
    }
    if (!session.ok()) {  // content found broken after the start
        PrintProblems(session);
        return 1;
    }
    renderer->Draw(engine);
    const Image image = renderer->ReadPixels();
    if (!WritePng(options.out, image, why)) {
        std::fprintf(stderr, "mergekeep: %s\n", why.c_str());
        return 1;
    }
    std::fprintf(stderr, "mergekeep: wrote %s (%d x %d) after %.2f s of game time (%.2f s shown), %d draw calls\n",
                 options.out.string().c_str(), image.width, image.height, engine.time(),
                 static_cast<double>(shown) * engine.options().frameTime, renderer->stats().drawCalls);
    return 0;
}

}  // namespace mk::app
