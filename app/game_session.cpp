#include "app/game_session.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "enemies/ai_info.h"
#include "enemies/ai_spawn_manager.h"
#include "enemies/spawn_content_check.h"
#include "flow/reference_manager.h"
#include "flow/game_currency_handler.h"
#include "flow/game_manager.h"
#include "flow/game_types.h"
#include "flow/level_manager.h"
#include "flow/tags.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "presentation/ui_manager.h"

namespace mk::app {

std::filesystem::path DefaultContentDir() { return MK_CONTENT_DIR; }

std::filesystem::path ResolveDataDir(const SessionOptions& options) {
    return options.dataDir ? *options.dataDir : DefaultDataDirectory();
}

namespace {
// Loads every content file into the engine and adds the checks the loader cannot know about.
void LoadCheckedContent(Engine& engine, const std::filesystem::path& contentDir, std::vector<ContentProblem>& problems) {
    engine.SetContent(ContentLibrary::LoadDirectory(engine, contentDir, problems));
    // Levels must give every enemy they count a free spawn tile.
    if (const ContentLibrary* content = engine.content())
        for (auto& p : game::CheckLevelSpawnTiles(*content)) problems.push_back(std::move(p));
    if (problems.empty() && !engine.HasScene("GamePlay"))
        problems.push_back({contentDir.string(), "", "no content file defines the scene 'GamePlay'"});
}
}  // namespace

std::filesystem::path ContentDirOf(const SessionOptions& options) {
    return options.contentDir.empty() ? DefaultContentDir() : options.contentDir;
}

std::vector<ContentProblem> ValidateContent(const std::filesystem::path& contentDir) {
    game::RegisterGameTypes();
    EngineOptions eo;
    Engine engine(eo);
    std::vector<ContentProblem> problems;
    LoadCheckedContent(engine, contentDir, problems);
    return problems;
}

namespace {
// Physics, animation, input, UI and audio; real sound only when asked for (a window), silent
// and recorded otherwise.
void AddEngineModules(Engine& engine, const SessionOptions& options, const std::filesystem::path& contentDir) {
    AddPhysics(engine);
    AddAnimation(engine);
    AddInput(engine);
    AddUi(engine);
    AddAudio(engine, options.realAudio, contentDir);
}
}  // namespace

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
    const auto dir = ContentDirOf(options);
    AddEngineModules(*engine_, options, dir);
    LoadCheckedContent(*engine_, dir, problems_);
}

void PrintProblems(const GameSession& session) {
    for (const auto& p : session.problems()) std::fprintf(stderr, "%s\n", p.ToString().c_str());
    if (!session.problems().empty())
        std::fprintf(stderr, "%zu content problem(s); the game will not start until they are fixed\n",
                     session.problems().size());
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

// The report's "enemies" (in spawn order) and "princess".
namespace {
nlohmann::ordered_json PositionJson(const vec3& p) { return nlohmann::ordered_json::array({p.x, p.y, p.z}); }

nlohmann::ordered_json EnemiesJson() {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    const game::ReferenceManager* registry = game::ReferenceManager::instance.get();
    const game::AiSpawnManager* spawner = registry ? registry->aiSpawnManager.get() : nullptr;
    if (!spawner) return out;
    const auto& kinds = EnumNames<game::AiType>::Get();
    for (size_t i = 0; i < spawner->spawnedAi.size(); ++i) {
        const SceneObject* enemy = spawner->spawnedAi[i].get();
        const game::AiInfo* info = enemy ? enemy->GetComponent<game::AiInfo>() : nullptr;
        const game::EnemyInfoScriptableObj* kind = info ? info->infoContainer.get() : nullptr;
        nlohmann::ordered_json e;
        e["kind"] = nullptr;
        if (kind)
            for (const auto& [name, value] : kinds)
                if (value == static_cast<int>(kind->aiType)) e["kind"] = name;
        e["alive"] = info && info->isAlive;
        e["health"] = info ? info->Health : 0.0f;
        e["position"] = enemy ? PositionJson(enemy->transform().position()) : nullptr;
        e["spawnPosition"] = PositionJson(spawner->spawnPositions()[i]);
        out.push_back(std::move(e));
    }
    return out;
}

nlohmann::ordered_json PrincessJson() {
    const game::LevelManager* levels = game::LevelManager::instance.get();
    const game::LevelInfo* level = levels ? levels->CurrentLevel.get() : nullptr;
    const SceneObject* princess = level ? level->princess.get() : nullptr;
    if (!princess) return nullptr;
    const game::AiInfo* info = princess->GetComponent<game::AiInfo>();
    nlohmann::ordered_json p;
    p["alive"] = info && info->isAlive;
    p["health"] = info ? info->Health : 0.0f;
    p["position"] = PositionJson(princess->transform().position());
    return p;
}
}  // namespace

namespace {
// The wallet and what the HUD shows: the coin counter, the level label and the open screens.
void HudJson(nlohmann::ordered_json& r) {
    game::GameCurrencyHandler* wallet = game::GameCurrencyHandler::instance.get();
    game::UIManager* hud = game::UIManager::instance.get();
    if (game::GameManager* gm = game::GameManager::instance.get(); gm && gm->mainCamera) {
        const vec3 at = gm->mainCamera->transform().position();
        const vec3 fight = gm->cameraPositionInGameplay;
        // Rounded so physics noise in the last digits does not show in reports and scripts.
        auto rounded = [](const vec3& v) {
            auto r4 = [](float x) { return std::round(static_cast<double>(x) * 1e4) / 1e4; };
            return nlohmann::ordered_json::array({r4(v.x), r4(v.y), r4(v.z)});
        };
        r["camera"] = {{"position", rounded(at)}, {"gameplayPosition", rounded(fight)}};
    }
    r["coins"] = wallet ? wallet->Coins : 0;
    r["coinLabel"] = hud && hud->CoinText ? hud->CoinText->text : "";
    r["levelLabel"] = hud && hud->GamePlayLevelNumberText ? hud->GamePlayLevelNumberText->text : "";
    nlohmann::ordered_json screens = nlohmann::ordered_json::array();
    if (hud) {
        for (const Ref<SceneObject>* screen : {&hud->MainMenuDialogue, &hud->GamePlayDialogue, &hud->LevelCompleteDialogue,
                                               &hud->GameOverDialogue, &hud->TowerPurchaseDialog, &hud->NotEnoughCoins})
            if (SceneObject* o = screen->get(); o && o->activeInHierarchy()) screens.push_back(o->name());
    }
    r["screens"] = std::move(screens);
}
}  // namespace

nlohmann::ordered_json ReportJson(Engine& engine, uint64_t framesRun, const std::vector<std::string>& scriptErrors) {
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
    r["liveTowers"] = engine.FindObjectsWithTag(game::Tags::Tower).size();
    r["liveEnemies"] = engine.FindObjectsWithTag(game::Tags::Enemy).size();
    r["enemies"] = EnemiesJson();
    r["princess"] = PrincessJson();
    HudJson(r);
    r["store"] = StoreJson(engine.store());
    nlohmann::ordered_json log = nlohmann::ordered_json::array();
    for (const auto& line : engine.log().Lines()) log.push_back(line.text);
    r["log"] = std::move(log);
    r["scriptErrors"] = scriptErrors;
    return r;
}

std::string BuildReport(Engine& engine, uint64_t framesRun, const std::vector<std::string>& scriptErrors) {
    return ReportJson(engine, framesRun, scriptErrors).dump();
}

}  // namespace mk::app
