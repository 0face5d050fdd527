// The real executable running play-script files: the report it ends with, failed checks, a
// missing script, and a fight seen from outside.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "platform/math.h"
#include "support/run_binary.h"

namespace mk::testing {
namespace {

namespace fs = std::filesystem;

using Result = mk::testing::BinaryResult;
using mk::testing::LastJsonLine;
using mk::testing::RunGame;

// Each script under data/scripts is also a CTest case of its own (tests/scripts.cmake), which
// checks its exit status and script errors; these check what a script cannot say.
TEST(PlayScriptBinary, HeadlessScriptRunEndsWithTheReportAndFailsOnAFailedCheck) {
    const fs::path dir = fs::temp_directory_path() / ("mergekeep-script-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::string dataDir = " --data-dir " + (dir / "data").string();
    const std::string scripts = std::string(MK_TEST_DATA_DIR) + "/scripts/";

    Result ok = RunGame("run --headless --script " + scripts + "first_level.txt" + dataDir);
    ASSERT_EQ(ok.status, 0) << ok.out;
    auto report = LastJsonLine(ok.out);
    EXPECT_EQ(report["isGameStart"], true);
    EXPECT_EQ(report["announcedLevel"], 3);
    EXPECT_EQ(report["store"]["Level"], 3);
    EXPECT_EQ(report["gameState"], "GamePlay");
    EXPECT_EQ(report["liveTowers"], 0);  // none placed
    EXPECT_EQ(report["liveEnemies"], report["enemies"].size());
    EXPECT_GT(report["liveEnemies"], 0);
    EXPECT_EQ(report["log"], nlohmann::json::array());  // a clean run logs nothing

    // Failed steps take their frames too; the run goes on to the end.
    Result failed = RunGame("run --headless --script " + scripts + "failing_checks.txt" + dataDir);
    report = LastJsonLine(failed.out);
    EXPECT_EQ(report["frames"], 3);

    EXPECT_NE(RunGame("run --headless --script " + (dir / "missing.txt").string() + dataDir).status, 0);

    // The fight of level 1: five seconds in, every enemy is nearer the princess than it started.
    std::filesystem::remove_all(dir / "data");
    Result fight = RunGame("run --headless --script " + scripts + "fight_level_1.txt" + dataDir);
    ASSERT_EQ(fight.status, 0) << fight.out;
    report = LastJsonLine(fight.out);
    auto at = [](const nlohmann::json& p) { return vec3(p[0].get<float>(), p[1].get<float>(), p[2].get<float>()); };
    const vec3 princess = at(report["princess"]["position"]);
    ASSERT_FALSE(report["enemies"].empty());
    for (const auto& e : report["enemies"]) {
        SCOPED_TRACE(e.dump());
        EXPECT_LT(glm::distance(at(e["position"]), princess) + 1.0f, glm::distance(at(e["spawnPosition"]), princess));
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace mk::testing
