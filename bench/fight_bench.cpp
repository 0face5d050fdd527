// Cost of a game frame in a crowded fight on the real content: N enemies of every kind walking
// at the princess across a field that widens with N (the same crowd per square unit), 40
// towers of every kind at levels 0 to 2 on the board in front of them, firing their real
// missiles (bench/stress_level.h, bench/stress_fight.h). Each run times the same stretch of
// the fight, from one second after the start, frame by frame:
//   BM_Fight          the fight as the content has it
//   BM_FightNoTowers  the same crowd before an empty board: the enemies' share
//   BM_MissileStorm   40 turrets of every turret kind, each firing on every frame it has a
//                     target from a pool of 16: about 400 missiles in flight
// Counters: enemies and towers alive at the end, tower missiles and giant rocks in flight
// and live tweens (mean a frame), microseconds a frame, a frame per enemy, the parts of the
// frame (bench/frame_phases.h), how far the enemies walked, the health the enemies (dmg_s) and
// the towers (tdmg_s) lost a second of the fight, and x_half: this frame's cost over the same mode's at half the enemies, in this run.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "bench/frame_phases.h"
#include "bench/stress_fight.h"
#include "bench/stress_level.h"

namespace {

using namespace mk;
using namespace mk::bench;

constexpr int kTowers = 40;
constexpr int kStormPool = 16;
constexpr int kWarmUpFrames = 60;    // the camera's move, the enemies' first steps, the first shots
constexpr int kTimedFrames = 240;    // four seconds of the fight
constexpr double kFrameSeconds = 1.0 / 60.0;

const StressContent& Content() {
    static const StressContent content(MK_CONTENT_DIR);
    return content;
}

// Microseconds a frame by mode and crowd, for the doubling ratios.
std::map<std::string, std::map<int, double>>& FrameCosts() {
    static std::map<std::string, std::map<int, double>> costs;
    return costs;
}

void RunFight(benchmark::State& state, const std::string& mode, FightSetup setup) {
    setup.enemies = static_cast<int>(state.range(0));
    StressFight fight;
    try {
        fight.Start(Content(), setup);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    Engine& engine = fight.engine();
    engine.RunFrames(kWarmUpFrames);
    FramePhaseClock& clock = engine.AddModule(std::make_unique<FramePhaseClock>());
    const double enemyLossBefore = fight.EnemyDamageTaken(), towerLossBefore = fight.TowerDamageTaken();

    double missiles = 0, rocks = 0, tweens = 0;
    for (auto _ : state) {
        state.SetIterationTime(clock.TimedFrame(engine));
        missiles += fight.TowerMissilesInFlight();
        rocks += fight.RocksInFlight();
        tweens += static_cast<double>(engine.tweens().Count());
    }

    const FramePhaseClock::Totals& t = clock.totals();
    const double frames = static_cast<double>(t.frames);
    const double usFrame = t.whole / frames * 1e6;
    const int enemies = fight.AliveEnemies();
    state.counters["enemies"] = enemies;
    state.counters["towers"] = fight.LiveTowers();
    state.counters["missiles"] = missiles / frames;
    state.counters["rocks"] = rocks / frames;
    state.counters["tweens"] = tweens / frames;
    state.counters["us_frame"] = usFrame;
    state.counters["us_enemy"] = enemies ? usFrame / enemies : 0.0;
    state.counters["phys_us"] = t.physics / frames * 1e6;
    state.counters["game_us"] = t.game / frames * 1e6;
    state.counters["rest_us"] = (t.input + t.pointer + t.end) / frames * 1e6;
    state.counters["walked"] = fight.MeanWalked();
    const double seconds = frames * kFrameSeconds;
    state.counters["dmg_s"] = (fight.EnemyDamageTaken() - enemyLossBefore) / seconds;
    state.counters["tdmg_s"] = (fight.TowerDamageTaken() - towerLossBefore) / seconds;

    auto& costs = FrameCosts()[mode];
    costs[setup.enemies] = usFrame;
    if (auto half = costs.find(setup.enemies / 2); half != costs.end() && setup.enemies % 2 == 0)
        state.counters["x_half"] = usFrame / half->second;
}

void BM_Fight(benchmark::State& state) { RunFight(state, "fight", {.towers = kTowers}); }
void BM_FightNoTowers(benchmark::State& state) { RunFight(state, "no towers", {.towers = 0}); }
void BM_MissileStorm(benchmark::State& state) {
    RunFight(state, "storm", {.towers = kTowers, .stormPool = kStormPool, .turretsOnly = true});
}

void Crowds(benchmark::internal::Benchmark* b) {
    b->Arg(100)->Arg(200)->Arg(400)->Iterations(kTimedFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_Fight)->Apply(Crowds);
BENCHMARK(BM_FightNoTowers)->Apply(Crowds);
BENCHMARK(BM_MissileStorm)->Apply(Crowds);

}  // namespace

BENCHMARK_MAIN();
