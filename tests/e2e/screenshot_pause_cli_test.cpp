// `mergekeep screenshot --script` with a script that opens the pause dialog and waits: the
// script's own checks see game time stand still, and the message's game time is what ran
// before the pause, while the shown time goes on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_binary.h"

namespace mk::testing {
namespace {

namespace fs = std::filesystem;

// The game and shown seconds of the screenshot's message, or {-1, -1} when it has none.
std::pair<double, double> MessageTimes(const std::string& err) {
    const auto at = err.find(" after ");
    double game = -1, shown = -1;
    if (at == std::string::npos ||
        std::sscanf(err.c_str() + at, " after %lf s of game time (%lf s shown)", &game, &shown) != 2)
        return {-1, -1};
    return {game, shown};
}

TEST(ScreenshotPauseCli, GameTimeStandsStillWhileThePauseDialogShows) {
    const fs::path dir = fs::temp_directory_path() / ("mk-shot-pause-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path script = dir / "pause.txt", out = dir / "pause.png";
    std::ofstream(script) << "wait seconds 1\n"
                             "tap ui PauseButton\n"
                             "expect pause.paused == true\n"
                             "mark\n"
                             "wait shown frames 120\n"
                             "expect sinceMark.time == 0\n"
                             "expect pause.menu == true\n";
    const BinaryResult r = RunCommand(std::string(MK_BINARY) + " screenshot --width 90 --height 160 --script " +
                                      script.string() + " --out " + out.string() + " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 0) << r.out;
    const auto [game, shown] = MessageTimes(r.out);
    // The second's wait and the tap's press and release ran; the 120 paused frames did not.
    EXPECT_GE(game, 1.0) << r.out;
    EXPECT_LT(game, 1.1) << r.out;
    EXPECT_GE(shown, game + 2.0) << r.out;
    EXPECT_TRUE(fs::exists(out));
    fs::remove_all(dir);
}

// The fight at 2x through `screenshot --script`: the script's frame counts read as they do in
// `run --script` (two game frames a shown frame, none while paused).
TEST(ScreenshotPauseCli, AScriptAtTwiceTheSpeedCountsTwoGameFramesAShownFrame) {
    const fs::path out = fs::temp_directory_path() / ("mk-shot-2x-" + std::to_string(::getpid()) + ".png");
    const std::string script = std::string(MK_TEST_DATA_DIR) + "/scripts/fight_speed_2x.txt";
    const BinaryResult r = RunCommand(std::string(MK_BINARY) + " screenshot --width 90 --height 160 --script " +
                                      script + " --out " + out.string() + " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 0) << r.out;
    const auto [game, shown] = MessageTimes(r.out);
    EXPECT_GT(game, shown) << r.out;  // most of the run was at 2x
    fs::remove(out);
}

}  // namespace
}  // namespace mk::testing
