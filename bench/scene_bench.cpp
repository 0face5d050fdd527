// Cost of loading the game scene and of one frame of the idle game scene.
#include <benchmark/benchmark.h>

#include "app/game_session.h"

namespace {

mk::app::SessionOptions Options() {
    mk::app::SessionOptions o;
    o.inMemoryStore = true;
    o.echoLog = false;
    return o;
}

// The session is opened once, outside the timing, so each iteration measures loading the scene
// again into the same engine.
void BM_LoadGameScene(benchmark::State& state) {
    mk::app::GameSession session(Options());
    if (!session.ok()) {
        state.SkipWithError("content does not load");
        return;
    }
    for (auto _ : state) {
        session.engine().LoadSceneNow("GamePlay");
        session.engine().Frame();  // the first frame creates and announces the level
    }
    state.counters["objects"] = static_cast<double>(session.engine().ObjectCount());
}
BENCHMARK(BM_LoadGameScene)->Unit(benchmark::kMicrosecond);

// The session is built and destroyed inside the loop, so its teardown counts towards the time too.
void BM_LoadContent(benchmark::State& state) {
    for (auto _ : state) {
        mk::app::GameSession session(Options());
        benchmark::DoNotOptimize(session.ok());
    }
}
BENCHMARK(BM_LoadContent)->Unit(benchmark::kMillisecond);

void BM_IdleGameSceneFrame(benchmark::State& state) {
    mk::app::GameSession session(Options());
    if (!session.ok()) {
        state.SkipWithError("content does not load");
        return;
    }
    session.StartGameScene();
    // Ten untimed frames let the work of the first frame, which creates the level, pass before the
    // idle frames are measured.
    session.engine().RunFrames(10);
    for (auto _ : state) session.engine().Frame();
}
BENCHMARK(BM_IdleGameSceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
