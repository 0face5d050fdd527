#include "app/cli.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <iostream>

#include "app/game_session.h"

namespace mk::app {

namespace {

struct CommonOptions {
    std::string dataDir;
    std::string contentDir;
};

SessionOptions ToSession(const CommonOptions& c) {
    SessionOptions s;
    if (!c.dataDir.empty()) s.dataDir = std::filesystem::path(c.dataDir);
    if (!c.contentDir.empty()) s.contentDir = c.contentDir;
    return s;
}

void PrintProblems(const std::vector<ContentProblem>& problems) {
    for (const auto& p : problems) std::fprintf(stderr, "%s\n", p.ToString().c_str());
    std::fprintf(stderr, "%zu content problem(s); the game will not start until they are fixed\n", problems.size());
}

int Run(const CommonOptions& common, bool headless, int frames, double seconds, uint32_t seed) {
    SessionOptions so = ToSession(common);
    so.seed = seed;
    if (!headless)
        std::fprintf(stderr, "mergekeep: the windowed game is not built yet; playing headless\n");
    GameSession session(so);
    if (!session.ok()) {
        PrintProblems(session.problems());
        return 1;
    }
    session.StartGameScene();
    Engine& engine = session.engine();
    const int total = seconds > 0 ? static_cast<int>(seconds / engine.options().frameTime + 0.5) : frames;
    int ran = 0;
    for (; ran < total && !engine.quitRequested(); ++ran) engine.Frame();
    std::cout << BuildReport(engine, static_cast<uint64_t>(ran)) << std::endl;
    return 0;
}

std::unique_ptr<KeyValueStore> OpenStore(const CommonOptions& common, Log& log) {
    const auto file = StoreFileIn(ResolveDataDir(ToSession(common)));
    return KeyValueStore::OpenFile(file, log);
}

bool ParseInt32(const std::string& text, int32_t& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
    CLI::App app{"mergekeep: a tower-defence and merge game"};
    app.set_version_flag("--version", std::string("mergekeep ") + MK_VERSION);
    app.require_subcommand(0, 1);
    CommonOptions common;

    auto* run = app.add_subcommand("run", "Start the game (headless: a fixed frame time, then a JSON report)");
    bool headless = false;
    int frames = 600;
    double seconds = 0;
    uint32_t seed = 5489u;
    run->add_flag("--headless", headless, "Run without a window and print the report at the end");
    auto* framesOpt = run->add_option("--frames", frames, "Frames to run headless")->check(CLI::NonNegativeNumber);
    run->add_option("--seconds", seconds, "Seconds of game time to run headless")
        ->check(CLI::NonNegativeNumber)
        ->excludes(framesOpt);
    run->add_option("--seed", seed, "Seed of the random source");
    run->add_option("--data-dir", common.dataDir, "Folder of the progress store (default: the per-user data folder)");
    run->add_option("--content", common.contentDir, "Content folder to play");
    run->set_version_flag("--version", std::string("mergekeep ") + MK_VERSION);

    auto* store = app.add_subcommand("store", "Show or edit the stored progress");
    store->require_subcommand(1);
    store->set_version_flag("--version", std::string("mergekeep ") + MK_VERSION);
    auto addDataDir = [&](CLI::App* cmd) {
        cmd->add_option("--data-dir", common.dataDir, "Folder of the progress store (default: the per-user data folder)");
        cmd->set_version_flag("--version", std::string("mergekeep ") + MK_VERSION);
    };
    addDataDir(store);
    auto* dump = store->add_subcommand("dump", "Print every stored key and value as one JSON object");
    addDataDir(dump);
    auto* set = store->add_subcommand("set", "Store a value: an integer when VALUE is one, a string otherwise");
    std::string key, value;
    bool forceString = false;
    set->add_option("KEY", key, "Key")->required();
    set->add_option("VALUE", value, "Value")->required();
    set->add_flag("--string", forceString, "Store VALUE as a string even when it looks like a number");
    addDataDir(set);
    auto* reset = store->add_subcommand("reset", "Delete all stored progress");
    addDataDir(reset);

    auto* validate = app.add_subcommand("validate", "Check all content and list every problem");
    validate->add_option("--content", common.contentDir, "Content folder to check");
    validate->set_version_flag("--version", std::string("mergekeep ") + MK_VERSION);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }

    if (*validate) {
        auto problems = ValidateContent(common.contentDir.empty() ? DefaultContentDir() : std::filesystem::path(common.contentDir));
        if (!problems.empty()) {
            for (const auto& p : problems) std::cout << p.ToString() << "\n";
            std::cout << problems.size() << " problem(s)\n";
            return 1;
        }
        std::cout << "content is valid\n";
        return 0;
    }
    if (*store) {
        Log log;
        log.SetCapture(false);
        auto kv = OpenStore(common, log);
        if (!kv) return 1;
        if (*dump) {
            std::cout << DumpStore(*kv) << std::endl;
        } else if (*set) {
            int32_t number = 0;
            if (!forceString && ParseInt32(value, number)) kv->SetInt(key, number);
            else kv->SetString(key, value);
            std::cout << DumpStore(*kv) << std::endl;
        } else if (*reset) {
            kv->DeleteAll();
            std::cout << DumpStore(*kv) << std::endl;
        }
        return 0;
    }
    // `run` is the default command.
    return Run(common, headless, frames, seconds, seed);
}

}  // namespace mk::app
