// Cost of the UI on the real game scene: the pointer events (hit-testing the HUD), the draw
// list, and a whole drawn frame, with 100 enemies on the board besides what the level brings,
// so that scene objects outside the canvases count too.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/game_session.h"
#include "platform/content.h"
#include "platform/input.h"
#include "platform/renderer.h"
#include "platform/ui.h"
#include "platform/window.h"

namespace {

constexpr int kExtraEnemies = 100;

mk::app::SessionOptions Options() {
    mk::app::SessionOptions o;
    o.inMemoryStore = true;
    o.echoLog = false;
    return o;
}

mk::Window* SharedWindow() {
    static std::unique_ptr<mk::Window> window = [] {
        mk::Window::UseOffscreenDriverWithoutDisplay();
        mk::WindowOptions wo;
        wo.hidden = true;
        wo.vsync = false;
        std::string why;
        return mk::Window::Open(wo, why);
    }();
    return window.get();
}

// The game scene a few frames in, with the pointer resting over the hand at the bottom of
// the screen, and the extra enemies standing in rows on the board.
struct GameScene {
    explicit GameScene(bool withRenderer) : session(Options()) {
        if (!session.ok()) {
            error = "content does not load";
            return;
        }
        mk::Engine& engine = session.engine();
        if (withRenderer) {
            mk::RendererOptions ro;
            ro.contentRoot = mk::app::ContentDirOf(Options());
            std::string why;
            auto r = mk::Renderer::Create(ro, why);
            if (!r) {
                error = why;
                return;
            }
            renderer = &engine.AddModule(std::move(r));
            renderer->SetTargetSize(540, 960);
            renderer->SetDrawFrames(false);
        }
        mk::SetGameScreenSize(engine, {540, 960});
        if (!session.StartGameScene()) {
            error = "the game scene does not start";
            return;
        }
        mk::SceneObject* enemy = engine.content()->Template("enemies/knight.json");
        if (!enemy) {
            error = "no enemy template";
            return;
        }
        for (int i = 0; i < kExtraEnemies; ++i)
            engine.Clone(*enemy, {static_cast<float>(i % 10) - 4.5f, 0.0f, 8.0f + static_cast<float>(i / 10)},
                         mk::quat(1, 0, 0, 0));
        mk::InputModule& input = mk::AddInput(engine);
        if (mk::ScriptedPointer* p = input.scripted()) p->MoveTo({270, 100}).Wait(1 << 30);
        engine.RunFrames(3);
        ui = engine.module<mk::UiModule>();
        if (!ui) error = "no UI module";
    }

    mk::app::GameSession session;
    mk::Renderer* renderer = nullptr;
    mk::UiModule* ui = nullptr;
    std::string error;
};

void BM_UiPointerEvents(benchmark::State& state) {
    GameScene scene(false);
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    for (auto _ : state) {
        scene.ui->PointerEvents(scene.session.engine());
        benchmark::DoNotOptimize(scene.ui->pointerOverUi());
    }
    state.counters["objects"] = static_cast<double>(scene.session.engine().ObjectCount());
}
BENCHMARK(BM_UiPointerEvents)->Unit(benchmark::kMicrosecond);

void BM_UiDrawList(benchmark::State& state) {
    GameScene scene(false);
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    size_t items = 0;
    for (auto _ : state) {
        const auto list = scene.ui->DrawList();
        items = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_UiDrawList)->Unit(benchmark::kMicrosecond);

// One frame of the UI's work: its pointer events, then its draw list.
void BM_UiFrameWork(benchmark::State& state) {
    GameScene scene(false);
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    for (auto _ : state) {
        scene.ui->PointerEvents(scene.session.engine());
        const auto list = scene.ui->DrawList();
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_UiFrameWork)->Unit(benchmark::kMicrosecond);

// A whole drawn frame of the game scene (3D and UI), without the game's own frame.
void BM_GameSceneDraw(benchmark::State& state) {
    if (!SharedWindow()) {
        state.SkipWithError("no GL context");
        return;
    }
    GameScene scene(true);
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    for (auto _ : state) {
        scene.renderer->Draw(scene.session.engine());
        scene.renderer->WaitForGpu();
    }
    const mk::RenderStats& s = scene.renderer->stats();
    state.counters["drawCalls"] = s.drawCalls;
    state.counters["meshInstances"] = s.meshInstances;
    state.counters["uiQuads"] = s.uiQuads;
}
BENCHMARK(BM_GameSceneDraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
