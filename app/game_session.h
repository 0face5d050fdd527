#pragma once
// Starting the game: an engine with its store, the game's types, the checked content and the
// game scene. Shared by the command line, the end-to-end tests and the benchmarks.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/content.h"
#include "platform/engine.h"

namespace mk::app {

struct SessionOptions {
    std::filesystem::path contentDir;  // empty: the content folder the game was built with
    std::optional<std::filesystem::path> dataDir;  // empty: the per-user data folder; set: that folder
    bool inMemoryStore = false;
    uint32_t seed = 5489u;
    double frameTime = 1.0 / 60.0;
    bool echoLog = true;
    bool realAudio = false;  // open the sound device (windowed play); otherwise silent
};

std::filesystem::path DefaultContentDir();
std::filesystem::path ResolveDataDir(const SessionOptions& options);
// The content folder the session plays: the one given, or the built-in one.
std::filesystem::path ContentDirOf(const SessionOptions& options);

// Loads and checks every content file; the problems list is empty when all is well.
std::vector<ContentProblem> ValidateContent(const std::filesystem::path& contentDir);

class GameSession {
public:
    // Builds the engine and loads the content. On broken content `problems` lists every fault
    // and the session must not be played.
    explicit GameSession(const SessionOptions& options);
    bool ok() const { return problems_.empty() && store_ok_; }
    const std::vector<ContentProblem>& problems() const { return problems_; }
    Engine& engine() { return *engine_; }
    // Loads the game scene now.
    bool StartGameScene();

private:
    std::unique_ptr<Engine> engine_;
    std::vector<ContentProblem> problems_;
    bool store_ok_ = true;
};

// Tells on stderr why a session cannot be played: every content problem, with a count.
void PrintProblems(const GameSession& session);

// The headless report: the scene, the flow's state, the live towers and enemies, the stored
// progress, every log line of the run and a play script's errors. Play scripts read their
// dotted paths ("store.Coins") from the same object.
nlohmann::ordered_json ReportJson(Engine& engine, uint64_t framesRun,
                                  const std::vector<std::string>& scriptErrors = {});
// The same as one JSON text.
std::string BuildReport(Engine& engine, uint64_t framesRun, const std::vector<std::string>& scriptErrors = {});
// Every stored key with its value as JSON (numbers for integers, strings for strings).
std::string DumpStore(const KeyValueStore& store);

}  // namespace mk::app
