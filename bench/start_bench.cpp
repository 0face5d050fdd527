// How long the game takes from nothing to the first frame of the game scene, on the real content:
//   BM_StartInProcess  a GameSession on a store in memory, the game scene started and one frame
//                      run; counters: open_ms (the session: engine, modules and the content it
//                      opens), scene_ms (starting the game scene: its content read and built),
//                      frame_ms (the first frame, where the level is cloned and announced)
//   BM_StartProcess    the whole executable: `mergekeep run --headless --frames 1 --data-dir D`
//                      spawned and waited for (dynamic loader, store, content, first frame,
//                      report and exit): /0 a new player (a fresh data folder every time, whose
//                      store is made and filled, a synced write per key), /1 a returning one
//                      (the same folder again). The time is spawn to exit; first_frame_ms is
//                      spawn to the moment the first line of the game's report arrives on its
//                      standard output through a pipe (the report follows the one frame run, so
//                      this is the start to the first frame plus writing the report), and
//                      exit_ms what follows it until the process has ended. The binary is the
//                      build's app/mergekeep beside this benchmark's folder, or MK_GAME_BINARY.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game_session.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void BM_StartInProcess(benchmark::State& state) {
    mk::app::SessionOptions options;
    options.inMemoryStore = true;
    options.echoLog = false;
    double open = 0, scene = 0, frame = 0;
    std::unique_ptr<mk::app::GameSession> previous;
    for (auto _ : state) {
        state.PauseTiming();
        previous.reset();  // the last session's teardown is not part of a start
        state.ResumeTiming();
        const auto t0 = Clock::now();
        auto session = std::make_unique<mk::app::GameSession>(options);
        const auto t1 = Clock::now();
        const bool started = session->ok() && session->StartGameScene();
        const auto t2 = Clock::now();
        if (started) session->engine().Frame();
        const auto t3 = Clock::now();
        if (!started || !session->ok()) {
            state.SkipWithError("the game scene does not start on the shipped content");
            return;
        }
        open += Milliseconds(t0, t1);
        scene += Milliseconds(t1, t2);
        frame += Milliseconds(t2, t3);
        previous = std::move(session);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["open_ms"] = open / n;
    state.counters["scene_ms"] = scene / n;
    state.counters["frame_ms"] = frame / n;
}
BENCHMARK(BM_StartInProcess)->Unit(benchmark::kMillisecond);

fs::path GameBinary() {
    if (const char* given = std::getenv("MK_GAME_BINARY")) return given;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "app" / "mergekeep";
}

struct GameRun {
    int status = -1;  // the exit status; -1: it could not start or did not exit
    double firstLineMs = 0;  // spawn to the first line on its standard output
    double exitMs = 0;       // spawn to its end
};

// Runs the game once, its standard output read through a pipe (and thrown away) and its errors
// thrown away.
GameRun RunGame(const fs::path& binary, const fs::path& dataDir) {
    const std::vector<std::string> args = {binary.string(), "run",     "--headless",     "--frames",
                                           "1",             "--data-dir", dataDir.string()};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    GameRun run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = Clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    bool lineSeen = false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (!lineSeen && std::memchr(buffer, '\n', static_cast<size_t>(got)) != nullptr) {
            run.firstLineMs = Milliseconds(start, Clock::now());
            lineSeen = true;
        }
    }
    close(out[0]);
    int status = 0;
    const bool waited = waitpid(pid, &status, 0) == pid;
    run.exitMs = Milliseconds(start, Clock::now());
    if (!lineSeen) run.firstLineMs = run.exitMs;
    if (waited && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

void BM_StartProcess(benchmark::State& state) {
    const fs::path binary = GameBinary();
    if (!fs::exists(binary)) {
        state.SkipWithError(("no game binary at " + binary.string() + " (set MK_GAME_BINARY)").c_str());
        return;
    }
    const bool returning = state.range(0) == 1;
    const fs::path root = fs::temp_directory_path() / ("mk_start_bench_" + std::to_string(getpid()));
    fs::create_directories(root / "0");
    if (returning && RunGame(binary, root / "0").status != 0) {
        state.SkipWithError("the game does not run");
        return;
    }
    int runs = 0;
    double firstLine = 0, exit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path dataDir = root / std::to_string(returning ? 0 : runs);
        fs::create_directories(dataDir);
        state.ResumeTiming();
        const GameRun run = RunGame(binary, dataDir);
        if (run.status != 0) {
            state.SkipWithError(("the game exited with " + std::to_string(run.status)).c_str());
            break;
        }
        ++runs;
        firstLine += run.firstLineMs;
        exit += run.exitMs - run.firstLineMs;
    }
    if (runs > 0) {
        state.counters["first_frame_ms"] = firstLine / runs;
        state.counters["exit_ms"] = exit / runs;
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}
BENCHMARK(BM_StartProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
