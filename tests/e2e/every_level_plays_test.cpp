// Every level of the content is played to its end through the pointer, as a player would: it
// is lost when nothing defends the princess, and won by two archers and two cannon towers at
// level 0, towers a player owns by then (the two free kinds and one more of each from the
// first shops).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "app/play_script.h"
#include "support/game_fixture.h"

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

std::string ScriptFor(const LevelRun& run) {
    std::string s = "store GameVersion1 1\nstore Level " + std::to_string(run.level) + "\nstore LevelsIndex " +
                    std::to_string(run.level) +
                    "\nstore ArchersLock Unlocked\nstore CannonLock Unlocked\nstore TotalTowersUnlocked 2\n"
                    "store Archers 2\nstore Cannon 2\nseed 3\n";
    if (run.defended) {
        s += "drag ui Cannon Button -> object Tile B3 offset 0 -80\n"
             "drag ui Cannon Button -> object Tile D3 offset 0 -80\n"
             "drag ui Archers Button -> object Tile B2 offset 0 -80\n"
             "drag ui Archers Button -> object Tile D2 offset 0 -80\n"
             "expect liveTowers == 4\n";
    } else {
        s += "call UIManager.ReadyButtonEnable\n";  // no player can start a fight on an empty board
    }
    s += "tap ui ReadyButton\nuntil outcome.state != \"none\" within 120\n";
    return s;
}

TEST_P(EveryLevelPlays, ToItsOutcome) {
    const LevelRun run = GetParam();
    NewSession();
    std::vector<std::string> errors;
    app::PlayScript script = app::PlayScript::Parse(ScriptFor(run), errors);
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
    for (int level = 1; level <= 10; ++level) {
        runs.push_back({level, false});
        runs.push_back({level, true});
    }
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Content, EveryLevelPlays, ::testing::ValuesIn(AllRuns()), Name);

}  // namespace
}  // namespace mk::testing
