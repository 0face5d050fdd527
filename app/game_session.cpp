#include "app/game_session.h"

#include <nlohmann/json.hpp>

#include "flow/game_manager.h"
#include "flow/game_types.h"
#include "flow/level_manager.h"

namespace mk::app {

std::filesystem::path DefaultContentDir() { return MK_CONTENT_DIR; }

std::filesystem::path ResolveDataDir(const SessionOptions& options) {
    return options.dataDir ? *options.dataDir : DefaultDataDirectory();
}

std::vector<ContentProblem> ValidateContent(const std::filesystem::path& contentDir) {
    game::RegisterGameTypes();
    EngineOptions eo;
    Engine engine(eo);
    std::vector<ContentProblem> problems;
    engine.SetContent(ContentLibrary::LoadDirectory(engine, contentDir, problems));
    if (problems.empty() && !engine.HasScene("GamePlay"))
        problems.push_back({contentDir.string(), "", "no content file defines the scene 'GamePlay'"});
    return problems;
}

GameSession::GameSession(const SessionOptions& options) {
    game::RegisterGameTypes();
    EngineOptions eo;
    eo.seed = options.seed;
    eo.frameTime = options.frameTime;
    eo.echoLog = options.echoLog;
    engine_ = std::make_unique<Engine>(eo);
    if (!options.inMemoryStore) {
        auto store = KeyValueStore::OpenFile(StoreFileIn(ResolveDataDir(options)), engine_->log());
        if (store) engine_->SetStore(std::move(store));
        else store_ok_ = false;
    }
    const auto dir = options.contentDir.empty() ? DefaultContentDir() : options.contentDir;
    engine_->SetContent(ContentLibrary::LoadDirectory(*engine_, dir, problems_));
    if (problems_.empty() && !engine_->HasScene("GamePlay"))
        problems_.push_back({dir.string(), "", "no content file defines the scene 'GamePlay'"});
}

bool GameSession::StartGameScene() { return ok() && engine_->LoadSceneNow("GamePlay"); }

namespace {
nlohmann::ordered_json StoreJson(const KeyValueStore& store) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& e : store.Entries()) {
        if (const auto* i = std::get_if<int32_t>(&e.value)) out[e.key] = *i;
        else out[e.key] = std::get<std::string>(e.value);
    }
    return out;
}
}  // namespace

std::string DumpStore(const KeyValueStore& store) { return StoreJson(store).dump(); }

std::string BuildReport(Engine& engine, uint64_t framesRun) {
    using game::GameManager;
    using game::LevelManager;
    nlohmann::ordered_json r;
    r["scene"] = engine.sceneName();
    GameManager* gm = GameManager::instance.get();
    LevelManager* lm = LevelManager::instance.get();
    r["gameState"] = gm ? game::GameStateName(gm->gamestate) : nullptr;
    r["isGameStart"] = gm ? gm->isGameStart : false;
    r["isGameOver"] = gm ? gm->isGameOver : false;
    r["levelCount"] = lm ? static_cast<int>(lm->Levels.size()) : 0;
    r["levelTemplateIndex"] = lm ? lm->playedTemplatePosition : -1;
    r["announcedLevel"] = lm ? lm->announcedLevelNumber : 0;
    r["attemptToRetry"] = GameManager::AttemptToRetry;
    r["frames"] = framesRun;
    r["store"] = StoreJson(engine.store());
    return r.dump();
}

}  // namespace mk::app
