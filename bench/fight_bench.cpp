// Cost of a game frame in a crowded fight on the real content: N enemies of every kind walking
// at the princess across a field that widens with N (the same crowd per square unit), 40
// towers of every kind at levels 0 to 2 on the board in front of them, firing their real
// missiles (bench/stress_level.h, bench/stress_fight.h). Each run times the same stretch of
// the fight, from one second after the start, frame by frame:
//   BM_Fight          the fight as the content has it
//   BM_FightNoTowers  the same crowd before an empty board: the enemies' share
//   BM_MissileStorm   40 turrets of every turret kind, each firing on every frame it has a
//                     target from a pool of 16: about 400 missiles in flight
//   BM_IdleFrame      the crowd waiting on its spawn tiles before ready (x_12: over the same
//                     frame with 12 waiting)
//   BM_Level1Fight    the shipped first level with two archers and two cannon towers, as
//                     played headless: x_realtime is game seconds per second of the CPU
// Counters: enemies and towers alive at the end, tower missiles and giant rocks in flight
// and live tweens (mean a frame), microseconds a frame, a frame per enemy, the parts of the
// frame (bench/frame_phases.h), how far the enemies walked, the health the enemies (dmg_s) and
// the towers (tdmg_s) lost a second of the fight, x_half: this frame's cost over the same mode's
// at half the enemies, and enemy_x_12: the cost per enemy over the same mode's with 12, in this run.
#include <benchmark/benchmark.h>
#include <time.h>

#include <map>
#include <memory>
#include <string>

#include "app/game_session.h"
#include "bench/frame_phases.h"
#include "bench/stress_fight.h"
#include "bench/stress_level.h"
#include "board/tile_info.h"
#include "board/tower_info.h"
#include "enemies/ai_info.h"
#include "enemies/ai_spawn_manager.h"
#include "flow/reference_manager.h"

namespace {

using namespace mk;
using namespace mk::bench;

constexpr int kTowers = 40;
constexpr int kFewest = 12;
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
    if (auto few = costs.find(kFewest); few != costs.end() && setup.enemies != kFewest) {
        state.counters["x_12"] = usFrame / few->second;
        if (enemies) state.counters["enemy_x_12"] = (usFrame / enemies) / (few->second / kFewest);
    }
}

void BM_Fight(benchmark::State& state) { RunFight(state, "fight", {.towers = kTowers}); }
void BM_FightNoTowers(benchmark::State& state) { RunFight(state, "no towers", {.towers = 0}); }
void BM_MissileStorm(benchmark::State& state) {
    RunFight(state, "storm", {.towers = kTowers, .stormPool = kStormPool, .turretsOnly = true});
}

void BM_IdleFrame(benchmark::State& state) { RunFight(state, "idle", {.towers = 0, .startFight = false}); }

// Seconds of the CPU time of the calling thread.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Health the timed frames cannot use up, for every enemy, tower and the princess of a level
// that is already under way: the fight goes on through the whole timed stretch, with every
// hit and reaction as in play, instead of ending while it is timed.
void MakeLevelDurable(const game::LevelManager& levels) {
    const game::ReferenceManager* registry = game::ReferenceManager::instance.get();
    if (const game::AiSpawnManager* spawner = registry ? registry->aiSpawnManager.get() : nullptr)
        for (const Ref<SceneObject>& enemy : spawner->spawnedAi)
            if (game::AiInfo* info = enemy ? enemy->GetComponent<game::AiInfo>() : nullptr)
                info->Health = StressFight::kDurableHealth;
    if (SceneObject* princess = levels.CurrentLevel ? levels.CurrentLevel->princess.get() : nullptr)
        if (game::AiInfo* info = princess->GetComponent<game::AiInfo>()) info->Health = StressFight::kDurableHealth;
    for (const Ref<game::TowerInfo>& tower : levels.spawnedTowers)
        if (tower) tower->health = StressFight::kDurableHealth;
}

// The shipped first level, played as the headless runner plays it, in steady state: a fight
// in progress (`over` and `complete` tell whether it ended while timed: both should read 0).
void BM_Level1Fight(benchmark::State& state) {
    app::SessionOptions options;
    options.contentDir = MK_CONTENT_DIR;
    options.inMemoryStore = true;
    options.echoLog = false;
    app::GameSession session(options);
    if (!session.ok() || !session.StartGameScene()) {
        state.SkipWithError("the game does not start");
        return;
    }
    Engine& engine = session.engine();
    engine.RunFrames(3);
    const game::LevelManager* levels = game::LevelManager::instance.get();
    if (!levels || !levels->CurrentLevel) {
        state.SkipWithError("no level was started");
        return;
    }
    const std::vector<game::TileInfo*> tiles = levels->CurrentLevel->object().GetComponentsInChildren<game::TileInfo>();
    const char* const towers[] = {"towers/archers_0.json", "towers/archers_0.json", "towers/cannon_0.json",
                                  "towers/cannon_0.json"};
    for (size_t i = 0; i < std::size(towers) && i * 2 < tiles.size(); ++i) {
        SceneObject* original = engine.content()->Template(towers[i]);
        if (!original) {
            state.SkipWithError("a tower template is missing");
            return;
        }
        game::TileInfo* tile = tiles[i * 2];
        engine.Clone(*original, tile->transform().position(), tile->transform().rotation())
            ->GetComponent<game::TowerInfo>()
            ->StandOn(tile);
    }
    engine.RunFrames(3);
    MakeLevelDurable(*levels);
    game::GameManager::instance->GameStart();
    engine.RunFrames(kWarmUpFrames);
    // Only the whole frame counts here, so it is timed without the phase clock: its marks
    // read the thread's clock (a system call) five more times a frame, a good share of a
    // frame this small.
    double whole = 0;
    long frames = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        engine.Frame();
        const double took = ThreadSeconds() - start;
        state.SetIterationTime(took);
        whole += took;
        ++frames;
    }
    state.counters["us_frame"] = whole / static_cast<double>(frames) * 1e6;
    state.counters["x_realtime"] = static_cast<double>(frames) * kFrameSeconds / whole;
    state.counters["over"] = game::GameManager::instance->isGameOver;
    state.counters["complete"] = game::GameManager::instance->IsLevelCompleteState();
}

void Crowds(benchmark::internal::Benchmark* b) {
    b->Arg(kFewest)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Iterations(kTimedFrames)->UseManualTime()->Unit(
        benchmark::kMicrosecond);
}
BENCHMARK(BM_Fight)->Apply(Crowds);
BENCHMARK(BM_FightNoTowers)->Apply(Crowds);
BENCHMARK(BM_MissileStorm)->Apply(Crowds);
BENCHMARK(BM_IdleFrame)->Arg(kFewest)->Arg(200)->Iterations(kTimedFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Level1Fight)->Iterations(600)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
