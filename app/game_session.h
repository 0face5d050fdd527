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

// The scene a level is played in, and the one a player's start shows first.
inline constexpr const char* kGameScene = "GamePlay";
inline constexpr const char* kSplashScene = "SplashScene";

struct SessionOptions {
    std::filesystem::path contentDir;  // empty: the content folder the game was built with
    // The scene the session starts in: its content is read when the session is made, the
    // game scene's when that is first loaded; files neither refers to are never read.
    std::string startScene = kGameScene;
    std::optional<std::filesystem::path> dataDir;  // empty: the per-user data folder; set: that folder
    bool inMemoryStore = false;
    uint32_t seed = 5489u;
    double frameTime = 1.0 / 60.0;
    bool echoLog = true;
    bool realAudio = false;  // open the sound device (windowed play); otherwise silent
    // Content read while frames go on is paced by the clock (a window) instead of a fixed share
    // a frame (headless runs, whose frames do not wait for the clock; see StagedOptions).
    bool realTimeLoading = false;
};

std::filesystem::path DefaultContentDir();
std::filesystem::path ResolveDataDir(const SessionOptions& options);
// The content folder the session plays: the one given, or the built-in one.
std::filesystem::path ContentDirOf(const SessionOptions& options);

// Loads and checks every content file; the problems list is empty when all is well.
std::vector<ContentProblem> ValidateContent(const std::filesystem::path& contentDir);

class GameSession {
public:
    // Builds the engine and reads the start scene's content. On broken content `problems`
    // lists every fault and the session must not be played. Content read later (the game
    // scene's, while the loading screen shows) may still find faults: the session then asks
    // the engine to quit, and whoever runs the frames checks ok() once they stop.
    explicit GameSession(const SessionOptions& options);
    bool ok() const;
    std::vector<ContentProblem> problems() const;
    Engine& engine() { return *engine_; }
    // Loads a scene now (reading its content first if that has not been read); false, with
    // an error in the log or in problems(), when it cannot be.
    bool StartScene(const std::string& name);
    bool StartGameScene() { return StartScene(kGameScene); }

private:
    std::unique_ptr<Engine> engine_;
    std::vector<ContentProblem> problems_;  // the session's own; the content's are the library's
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
