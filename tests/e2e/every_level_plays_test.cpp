// Every level the game scene lists is played to its end through the pointer, as a player
// would: it is lost when nothing defends the princess, and won by a board a player owns in the
// later levels (five archers, five cannon and four mage towers at level 0) set on the tiles
// the level leaves open, in the middle columns first.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/play_script.h"
#include "board/tile_info.h"
#include "flow/level_info.h"
#include "flow/level_manager.h"
#include "platform/content.h"
#include "platform/scene_object.h"
#include "support/game_fixture.h"
#include "support/shipped_levels.h"

namespace mk::testing {
namespace {

struct LevelRun {
    int level;
    bool defended;
};

std::string Name(const ::testing::TestParamInfo<LevelRun>& info) {
    return "Level" + std::to_string(info.param.level) + (info.param.defended ? "Defended" : "Undefended");
}

class EveryLevelPlays : public GameFixture, public ::testing::WithParamInterface<LevelRun> {};

// The board's tiles the level leaves open (a blocked tile is switched off in its template).
std::vector<std::string> OpenTiles(Engine& engine, int level) {
    std::vector<std::string> out;
    const ContentLibrary* content = engine.content();
    const SceneObject* scene = content ? content->SceneRoot("scenes/gameplay.json") : nullptr;
    const auto managers = scene ? scene->GetComponentsInChildren<game::LevelManager>(true)
                                : std::vector<game::LevelManager*>{};
    if (managers.empty() || static_cast<size_t>(level) > managers[0]->Levels.size()) return out;
    const game::LevelInfo* info = managers[0]->Levels[static_cast<size_t>(level - 1)].get();
    // Looked up by its path: a level the run has not played yet is built in full only then.
    const SceneObject* levelTemplate = info ? content->Template(info->object().contentFile()) : nullptr;
    if (!levelTemplate) return out;
    for (const game::TileInfo* tile : levelTemplate->GetComponentsInChildren<game::TileInfo>(true))
        if (tile->object().activeSelf()) out.push_back(tile->object().name());
    return out;
}

std::string ScriptFor(const LevelRun& run, const std::vector<std::string>& openTiles) {
    std::string s = "store GameVersion1 1\nstore Level " + std::to_string(run.level) + "\nstore LevelsIndex " +
                    std::to_string(run.level) +
                    "\nstore ArchersLock Unlocked\nstore CannonLock Unlocked\nstore MageLock Unlocked\n"
                    "store TotalTowersUnlocked 3\nstore Archers 5\nstore Cannon 5\nstore Mage 4\nseed 3\n";
    if (run.defended) {
        // Back rows first: a drop aims through the towers standing in front of its tile, and
        // one of the same kind there would take it as a merge.
        const std::vector<std::string> order = {"Tile C4", "Tile B4", "Tile D4", "Tile A4", "Tile E4",
                                                "Tile C3", "Tile B3", "Tile D3", "Tile C2", "Tile B2",
                                                "Tile D2", "Tile A3", "Tile E3", "Tile A2", "Tile E2",
                                                "Tile C1", "Tile B1", "Tile D1"};
        const std::vector<std::string> defence = {"Cannon", "Archers", "Mage", "Cannon", "Archers", "Mage",
                                                  "Cannon", "Archers", "Mage", "Cannon", "Archers", "Mage",
                                                  "Cannon", "Archers"};
        size_t placed = 0;
        for (const std::string& tile : order) {
            if (placed == defence.size()) break;
            if (std::find(openTiles.begin(), openTiles.end(), tile) == openTiles.end()) continue;
            s += "drag ui " + defence[placed++] + " Button -> object " + tile + " offset 0 -80\n";
        }
        s += "expect liveTowers == " + std::to_string(defence.size()) + "\n";
    } else {
        s += "call UIManager.ReadyButtonEnable\n";  // no player can start a fight on an empty board
    }
    s += "tap ui ReadyButton\nuntil outcome.state != \"none\" within 120\n";
    return s;
}

TEST_P(EveryLevelPlays, ToItsOutcome) {
    const LevelRun run = GetParam();
    NewSession();
    const std::vector<std::string> open = OpenTiles(engine(), run.level);
    ASSERT_FALSE(open.empty()) << "the game scene lists no level " << run.level;
    std::vector<std::string> errors;
    app::PlayScript script = app::PlayScript::Parse(ScriptFor(run, open), errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    app::ScriptRunner runner(engine(), script);
    ASSERT_TRUE(session->StartGameScene());
    runner.RunToEnd(20000);
    EXPECT_TRUE(runner.errors().empty()) << runner.errors().front();
    const nlohmann::ordered_json report = app::ReportJson(engine(), runner.framesRun(), runner.errors());
    EXPECT_EQ(report["announcedLevel"], run.level);
    if (run.defended) {
        EXPECT_EQ(report["outcome"]["state"], "complete");
        EXPECT_EQ(report["kills"], report["totalEnemies"]);
        EXPECT_EQ(report["princess"]["alive"], true);
    } else {
        EXPECT_EQ(report["outcome"]["state"], "over");
        EXPECT_EQ(report["princess"]["alive"], false);
        EXPECT_EQ(report["kills"], 0);
    }
}

std::vector<LevelRun> AllRuns() {
    std::vector<LevelRun> runs;
    for (int level = 1; level <= ShippedLevelCount(); ++level) {
        runs.push_back({level, false});
        runs.push_back({level, true});
    }
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Content, EveryLevelPlays, ::testing::ValuesIn(AllRuns()), Name);

}  // namespace
}  // namespace mk::testing
