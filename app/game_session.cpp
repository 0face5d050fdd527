#include "app/game_session.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <nlohmann/json.hpp>

#include "app/script_values.h"
#include "board/tile_info.h"
#include "board/tower_info.h"
#include "board/tower_type.h"
#include "combat/shooting_base.h"
#include "enemies/ai_info.h"
#include "enemies/ai_spawn_manager.h"
#include "flow/reference_manager.h"
#include "flow/game_currency_handler.h"
#include "flow/game_manager.h"
#include "flow/game_over_manager.h"
#include "flow/game_types.h"
#include "flow/level_complete_manager.h"
#include "flow/level_manager.h"
#include "flow/tags.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "presentation/health_bars.h"
#include "presentation/locked_button_hint.h"
#include "presentation/music_player.h"
#include "presentation/pause_menu.h"
#include "presentation/ui_manager.h"
#include "shop/button_handler.h"
#include "shop/tower_purchase_button.h"
#include "shop/tower_purchase_manager.h"

namespace mk::app {

std::filesystem::path DefaultContentDir() { return MK_CONTENT_DIR; }

std::filesystem::path ResolveDataDir(const SessionOptions& options) {
    return options.dataDir ? *options.dataDir : DefaultDataDirectory();
}

namespace {
// Reads the content for a start in `startScene`: that scene's files (its own and every file
// they refer to) now, and the game scene's when it is first loaded, on a thread of its own
// while frames go on. A file neither reaches is not read. When the two are not both found under
// scenes/ by name (or `startScene` is empty: validation) everything is read now. Every part is
// checked as it is read, the types' content rules (levels give every enemy they count a free
// spawn tile, the level list is not empty, ...) included; a part that finds problems asks the
// engine to quit, so broken content stops the game also then. Sounds and pictures are decoded
// only when `checkMedia` (validation); a run's sound device and renderer report their own.
void OpenContent(Engine& engine, const std::filesystem::path& contentDir, const std::string& startScene,
                 bool realTime, bool checkMedia, std::vector<ContentProblem>& problems) {
    ContentLibrary::StagedOptions staged;
    staged.realTime = realTime;
    staged.checkMedia = checkMedia;
    staged.onProblems = [&engine] { engine.RequestQuit(); };
    ContentLibrary& content = ContentLibrary::OpenDirectory(engine, contentDir, staged);
    if (!content.problems().empty()) return;
    if (!startScene.empty() && content.Announces(startScene) && content.Announces(kGameScene))
        engine.PrepareScene(startScene);
    else
        content.ReadEverythingNow();
    if (content.problems().empty() && !engine.HasScene(kGameScene))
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
    OpenContent(engine, contentDir, "", false, true, problems);
    std::vector<ContentProblem> all = engine.content()->problems();
    all.insert(all.end(), problems.begin(), problems.end());
    return all;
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
    OpenContent(*engine_, dir, options.startScene, options.realTimeLoading, false, problems_);
}

bool GameSession::ok() const {
    const ContentLibrary* content = engine_->content();
    return store_ok_ && problems_.empty() && (!content || content->problems().empty());
}

std::vector<ContentProblem> GameSession::problems() const {
    std::vector<ContentProblem> all;
    if (const ContentLibrary* content = engine_->content()) all = content->problems();
    all.insert(all.end(), problems_.begin(), problems_.end());
    return all;
}

void PrintProblems(const GameSession& session) {
    for (const auto& p : session.problems()) std::fprintf(stderr, "%s\n", p.ToString().c_str());
    if (!session.problems().empty())
        std::fprintf(stderr, "%zu content problem(s); the game will not play until they are fixed\n",
                     session.problems().size());
}

bool GameSession::StartScene(const std::string& name) { return ok() && engine_->LoadSceneNow(name) && ok(); }

namespace {
// Stored strings, log lines and script lines come from outside the game and may hold bytes that
// are not UTF-8 (a store file edited by hand); they show as U+FFFD here, while the store keeps
// the bytes as they are.
std::string JsonText(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The entries come sorted and unique, so they go straight to the end of the object's list of
// members: a keyed insert would search that list each time, which is quadratic in the keys.
nlohmann::ordered_json StoreJson(const KeyValueStore& store) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    using Members = nlohmann::ordered_json::object_t::Container;
    auto& members = static_cast<Members&>(out.get_ref<nlohmann::ordered_json::object_t&>());
    const std::vector<StoreEntry> entries = store.Entries();
    members.reserve(entries.size());
    for (const auto& e : entries) {
        if (const auto* i = std::get_if<int32_t>(&e.value)) members.emplace_back(e.key, *i);
        else members.emplace_back(e.key, std::get<std::string>(e.value));
    }
    return out;
}
}  // namespace

std::string DumpStore(const KeyValueStore& store) { return JsonText(StoreJson(store)); }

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

// The report's "healthBars": one {"name", "fill"} per bar shown in the last frame.
nlohmann::ordered_json HealthBarsJson(Engine& engine) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const game::HealthBars* bars : engine.FindComponents<game::HealthBars>())
        for (const game::HealthBars::Shown& bar : bars->shown())
            out.push_back({{"name", bar.name}, {"fill", std::round(static_cast<double>(bar.fill) * 1e4) / 1e4}});
    return out;
}

// The report's "lockedHints": one {"button", "shown", "shaking"} per locked-button hint.
nlohmann::ordered_json LockedHintsJson(Engine& engine) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const game::LockedButtonHint* hint : engine.FindComponents<game::LockedButtonHint>())
        out.push_back({{"button", hint->object().name()}, {"shown", hint->hintShown()}, {"shaking", hint->shaking()}});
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
using Json = nlohmann::ordered_json;

// Rounded to 4 decimals, so physics noise in the last digits does not show in reports and
// scripts.
Json RoundedPosition(const vec3& v) {
    auto r4 = [](float x) { return std::round(static_cast<double>(x) * 1e4) / 1e4; };
    return Json::array({r4(v.x), r4(v.y), r4(v.z)});
}

// The level camera where it stands and where the fight puts it; left out before there is one.
std::optional<Json> CameraJson() {
    const game::GameManager* gm = game::GameManager::instance.get();
    if (!gm || !gm->mainCamera) return std::nullopt;
    return Json{{"position", RoundedPosition(gm->mainCamera->transform().position())},
                {"gameplayPosition", RoundedPosition(gm->cameraPositionInGameplay)}};
}

// The HUD screens shown now, by name.
Json ScreensJson() {
    Json screens = Json::array();
    if (const game::UIManager* hud = game::UIManager::instance.get())
        for (const Ref<SceneObject>* screen : {&hud->MainMenuDialogue, &hud->GamePlayDialogue, &hud->LevelCompleteDialogue,
                                               &hud->GameOverDialogue, &hud->TowerPurchaseDialog, &hud->NotEnoughCoins})
            if (SceneObject* o = screen->get(); o && o->activeInHierarchy()) screens.push_back(o->name());
    return screens;
}

// The pause and the fight's speed: whether the game is paused, the chosen speed, the game
// frames a shown frame runs now, and whether the pause and settings dialogs show.
std::optional<Json> PauseJson() {
    const game::PauseMenu* menu = game::PauseMenu::instance.get();
    if (!menu) return std::nullopt;
    auto shown = [](const Ref<SceneObject>& o) { return o && o->activeInHierarchy(); };
    return Json{{"paused", menu->paused()},
                {"gameSpeed", menu->gameSpeed()},
                {"framesPerShownFrame", menu->GameFramesPerShownFrame()},
                {"menu", shown(menu->pauseDialog)},
                {"settings", shown(menu->settingsDialog)}};
}

// The background music: whether its loop sounds, at what volume, and whether it is ducked
// under an outcome jingle.
std::optional<Json> MusicJson(Engine& engine) {
    const game::MusicPlayer* music = engine.FindComponent<game::MusicPlayer>();
    if (!music) return std::nullopt;
    const AudioSource* source = music->source.get();
    return Json{{"playing", source && source->isPlaying()},
                {"volume", source ? std::round(static_cast<double>(source->volume) * 1e4) / 1e4 : 0.0},
                {"ducked", music->ducked()}};
}

std::string HudText(Ref<UIText> game::UIManager::*label) {
    const game::UIManager* hud = game::UIManager::instance.get();
    return hud && (hud->*label) ? (hud->*label)->text : "";
}

// Every object of the scene in hierarchy order (roots in the engine's order, each followed by
// its descendants), inactive ones too; `liveOnly` skips inactive objects and their trees.
void WalkHierarchy(Engine& engine, bool liveOnly, const std::function<void(SceneObject&)>& visit) {
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        if (o.isMarkedForDestroy() || (liveOnly && !o.activeInHierarchy())) return;
        visit(o);
        for (Transform* child : o.transform().children()) walk(child->object());
    };
    for (SceneObject* root : engine.RootObjects()) walk(*root);
}

// Whether the object's parent is active in the hierarchy (a root counts as such).
bool ParentActive(const SceneObject& o) {
    const Transform* parent = o.transform().parent();
    return !parent || parent->object().activeInHierarchy();
}

// A label as a number when it shows a whole number, otherwise its text.
Json LabelValue(const UIText* label) {
    if (!label) return nullptr;
    const std::string& t = label->text;
    int64_t number = 0;
    if (script::ParseInt(t, number)) return number;
    return t;
}

// Every tower on the board (tagged "Tower", with its record) in hierarchy order: the live ones
// (active) and the ones the fight destroyed (inactive, their record no longer alive). Towers
// merged away are inactive but alive and are not listed.
Json TowersJson(Engine& engine) {
    Json out = Json::array();
    WalkHierarchy(engine, false, [&](SceneObject& o) {
        if (!o.CompareTag(game::Tags::Tower)) return;
        const game::TowerInfo* info = o.GetComponent<game::TowerInfo>();
        if (!info) return;
        const bool live = o.activeInHierarchy();
        if (!live && (info->isAlive || !ParentActive(o))) return;
        const game::TowerInfoScriptableObj* kind = info->towerInfoContainer.get();
        const game::TileInfo* tile = info->connectedTile.get();
        Json t;
        t["kind"] = kind ? Json(game::TowerTypeName(kind->towerType)) : Json(nullptr);
        t["level"] = kind ? Json(kind->PlayerLevel) : Json(nullptr);
        t["tile"] = tile ? Json(tile->object().name()) : Json(nullptr);
        t["position"] = RoundedPosition(o.transform().position());
        t["health"] = info->health;
        t["alive"] = live && info->isAlive;
        out.push_back(std::move(t));
    });
    return out;
}

// Every board tile of the level (active ones, in hierarchy order) and whether its record says
// a tower stands on it.
Json TilesJson(Engine& engine) {
    Json out = Json::array();
    WalkHierarchy(engine, true, [&](SceneObject& o) {
        if (const game::TileInfo* tile = o.GetComponent<game::TileInfo>())
            out.push_back(Json{{"name", o.name()}, {"occupied", tile->ispicked}});
    });
    return out;
}

// The hand: every hand button switched on (its kind is unlocked), in the hand's order, with the
// count its label shows. A button switched on counts also while the hand's screen is hidden (at
// the outcome, where a purchase unlocks a kind).
Json HandJson(Engine& engine) {
    Json out = Json::array();
    WalkHierarchy(engine, false, [&](SceneObject& o) {
        if (!o.activeSelf()) return;
        const game::ButtonHandler* button = o.GetComponent<game::ButtonHandler>();
        if (!button) return;
        out.push_back(Json{{"kind", game::TowerTypeName(button->towerTypeButton)},
                           {"count", LabelValue(button->noOfTowersText.get())}});
    });
    return out;
}

// The shop's buttons in the order they were built: the kind each offers, the price its label
// shows and whether it is still there (a bought button hides itself). Whether the shop itself is
// on the screen is in "screens".
Json ShopJson() {
    Json out = Json::array();
    const game::ReferenceManager* registry = game::ReferenceManager::instance.get();
    const game::TowerPurchaseManager* shop = registry ? registry->towerPurchaseManager.get() : nullptr;
    if (!shop) return out;
    for (const game::TowerPurchaseButton* button : shop->ShopButtons()) {
        if (!button) continue;
        out.push_back(Json{{"kind", game::TowerTypeName(button->towerType)},
                           {"price", LabelValue(button->priceText.get())},
                           {"visible", button->object().activeSelf()}});
    }
    return out;
}

// Every shooter's missile pool in hierarchy order (destroyed towers' pools too: their missiles
// fly on): whose it is, its size and how many of its missiles are out (active).
Json MissilesJson(Engine& engine) {
    Json out = Json::array();
    WalkHierarchy(engine, false, [&](SceneObject& o) {
        for (const game::ShootingBaseClass* shooter : o.GetComponents<game::ShootingBaseClass>()) {
            const game::TowerInfo* tower = o.GetComponentInParent<game::TowerInfo>();
            int active = 0;
            for (const Ref<SceneObject>& missile : shooter->pooledObjects)
                if (missile && missile->activeInHierarchy()) ++active;
            out.push_back(Json{{"name", tower ? tower->object().name() : o.name()},
                               {"shooter", shooter->type().name},
                               {"size", shooter->pooledObjects.size()},
                               {"active", active}});
        }
    });
    return out;
}

// Which outcome began first and on which frame of the engine: "none", "complete" or "over".
Json OutcomeJson() {
    const game::GameManager* gm = game::GameManager::instance.get();
    std::optional<uint64_t> complete, over;
    if (gm && gm->levelCompleteManager) complete = gm->levelCompleteManager->beganAtFrame();
    if (gm && gm->gameOverManager) over = gm->gameOverManager->beganAtFrame();
    if (complete && (!over || *complete <= *over)) return Json{{"state", "complete"}, {"frame", *complete}};
    if (over) return Json{{"state", "over"}, {"frame", *over}};
    return Json{{"state", "none"}, {"frame", nullptr}};
}

struct ReportInput {
    Engine& engine;
    uint64_t framesRun;
    const std::vector<std::string>& scriptErrors;
};

// One member of the report: its name and how it is read (nothing: the member is left out).
struct ReportMember {
    const char* name;
    std::optional<Json> (*read)(const ReportInput&);
};

// Every member of the report, in the order it prints. This table is the one place a member is
// added (and README.md's list of members the one place it is described). Before adding one for
// a check, see whether a play script can already read it as `field Type.field` or count it with
// `count Type` / `count tag TAG`: those need no member at all.
const ReportMember kReportMembers[] = {
    {"scene", [](const ReportInput& in) -> std::optional<Json> { return in.engine.sceneName(); }},
    {"gameState",
     [](const ReportInput&) -> std::optional<Json> {
         const game::GameManager* gm = game::GameManager::instance.get();
         return gm ? Json(game::GameStateName(gm->gamestate)) : Json(nullptr);
     }},
    {"isGameStart",
     [](const ReportInput&) -> std::optional<Json> {
         const game::GameManager* gm = game::GameManager::instance.get();
         return gm && gm->isGameStart;
     }},
    {"isGameOver",
     [](const ReportInput&) -> std::optional<Json> {
         const game::GameManager* gm = game::GameManager::instance.get();
         return gm && gm->isGameOver;
     }},
    {"levelCount",
     [](const ReportInput&) -> std::optional<Json> {
         const game::LevelManager* lm = game::LevelManager::instance.get();
         return lm ? static_cast<int>(lm->Levels.size()) : 0;
     }},
    {"levelTemplateIndex",
     [](const ReportInput&) -> std::optional<Json> {
         const game::LevelManager* lm = game::LevelManager::instance.get();
         return lm ? lm->playedTemplatePosition : -1;
     }},
    {"announcedLevel",
     [](const ReportInput&) -> std::optional<Json> {
         const game::LevelManager* lm = game::LevelManager::instance.get();
         return lm ? lm->announcedLevelNumber : 0;
     }},
    {"attemptToRetry", [](const ReportInput&) -> std::optional<Json> { return game::GameManager::AttemptToRetry; }},
    {"frames", [](const ReportInput& in) -> std::optional<Json> { return in.framesRun; }},
    {"liveTowers",
     [](const ReportInput& in) -> std::optional<Json> { return in.engine.FindObjectsWithTag(game::Tags::Tower).size(); }},
    {"liveEnemies",
     [](const ReportInput& in) -> std::optional<Json> { return in.engine.FindObjectsWithTag(game::Tags::Enemy).size(); }},
    {"towers", [](const ReportInput& in) -> std::optional<Json> { return TowersJson(in.engine); }},
    {"kills",
     [](const ReportInput&) -> std::optional<Json> {
         const game::LevelManager* lm = game::LevelManager::instance.get();
         return lm ? lm->killedEnemies : 0;
     }},
    {"totalEnemies",
     [](const ReportInput&) -> std::optional<Json> {
         const game::LevelManager* lm = game::LevelManager::instance.get();
         return lm ? lm->totalEnemies : 0;
     }},
    {"levelReward",
     [](const ReportInput&) -> std::optional<Json> {
         const game::GameManager* gm = game::GameManager::instance.get();
         return gm ? gm->totalLevelCurrency : 0;
     }},
    {"missiles", [](const ReportInput& in) -> std::optional<Json> { return MissilesJson(in.engine); }},
    {"outcome", [](const ReportInput&) -> std::optional<Json> { return OutcomeJson(); }},
    {"tiles", [](const ReportInput& in) -> std::optional<Json> { return TilesJson(in.engine); }},
    {"hand", [](const ReportInput& in) -> std::optional<Json> { return HandJson(in.engine); }},
    {"shop", [](const ReportInput&) -> std::optional<Json> { return ShopJson(); }},
    {"enemies", [](const ReportInput&) -> std::optional<Json> { return EnemiesJson(); }},
    {"princess", [](const ReportInput&) -> std::optional<Json> { return PrincessJson(); }},
    {"camera", [](const ReportInput&) { return CameraJson(); }},
    {"healthBars", [](const ReportInput& in) -> std::optional<Json> { return HealthBarsJson(in.engine); }},
    {"lockedHints", [](const ReportInput& in) -> std::optional<Json> { return LockedHintsJson(in.engine); }},
    {"coins",
     [](const ReportInput&) -> std::optional<Json> {
         const game::GameCurrencyHandler* wallet = game::GameCurrencyHandler::instance.get();
         return wallet ? wallet->Coins : 0;
     }},
    {"coinLabel", [](const ReportInput&) -> std::optional<Json> { return HudText(&game::UIManager::CoinText); }},
    {"levelLabel",
     [](const ReportInput&) -> std::optional<Json> { return HudText(&game::UIManager::GamePlayLevelNumberText); }},
    {"screens", [](const ReportInput&) -> std::optional<Json> { return ScreensJson(); }},
    {"pause", [](const ReportInput&) -> std::optional<Json> { return PauseJson(); }},
    {"music", [](const ReportInput& in) { return MusicJson(in.engine); }},
    {"store", [](const ReportInput& in) -> std::optional<Json> { return StoreJson(in.engine.store()); }},
    {"log",
     [](const ReportInput& in) -> std::optional<Json> {
         Json log = Json::array();
         for (const auto& line : in.engine.log().Lines()) log.push_back(line.text);
         return log;
     }},
    {"scriptErrors", [](const ReportInput& in) -> std::optional<Json> { return in.scriptErrors; }},
};
}  // namespace

nlohmann::ordered_json ReportJson(Engine& engine, uint64_t framesRun, const std::vector<std::string>& scriptErrors) {
    const ReportInput in{engine, framesRun, scriptErrors};
    Json r = Json::object();
    for (const ReportMember& m : kReportMembers)
        if (std::optional<Json> value = m.read(in)) r[m.name] = std::move(*value);
    return r;
}

std::string BuildReport(Engine& engine, uint64_t framesRun, const std::vector<std::string>& scriptErrors) {
    return JsonText(ReportJson(engine, framesRun, scriptErrors));
}

}  // namespace mk::app
