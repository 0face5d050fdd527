// Values on the command line that the game cannot use are refused before anything runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace {

namespace fs = std::filesystem;

// Runs the game in a throwaway home folder and keeps its exit status, stdout and stderr apart, so
// a test can tell a clean refusal from a run that started. RunIn captures one run and deletes its
// stderr file before it returns; only then does Written show just what the game itself left
// behind. One test feeds in values that must be refused, the other values at the limits that must
// still run.
struct Outcome {
    int status = -1;
    std::string out;
    std::vector<std::string> errLines;
};

// Runs the game with its own home (so "the per-user data folder" is a temporary one), a time
// limit (a run that never ends shows as status 124), and stderr kept apart from stdout.
Outcome RunIn(const fs::path& home, const std::string& args) {
    // Lies inside the home folder, which therefore has to exist before the command starts, as the
    // shell opens this file first.
    const fs::path errFile = home / "stderr.txt";
    // Both variables are set because XDG_DATA_HOME, where present, takes precedence over the
    // default below HOME; one inherited from the tester's shell would lead out of the temporary
    // folder.
    const std::string cmd = "HOME=" + home.string() + " XDG_DATA_HOME=" + (home / "share").string() +
                            " timeout 60 " + MK_BINARY + " " + args + " 2>" + errFile.string();
    const mk::testing::BinaryResult run = mk::testing::RunCommand(cmd);
    Outcome r;
    r.status = run.status;
    r.out = run.out;
    FILE* err = std::fopen(errFile.string().c_str(), "r");
    if (err) {
        // A line longer than 4095 characters would be split and counted as more than one.
        char line[4096];
        while (std::fgets(line, sizeof line, err)) r.errLines.emplace_back(line);
        std::fclose(err);
    }
    fs::remove(errFile);
    return r;
}

class CliValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = fs::temp_directory_path() /
               ("mergekeep-values-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home);
        fs::create_directories(home);
    }
    void TearDown() override { fs::remove_all(home); }
    // Everything in the home folder but the captured stderr: what the run wrote.
    std::vector<std::string> Written() const {
        std::vector<std::string> names;
        // Folders are listed too, so even an empty data folder made before the refusal counts as
        // something written.
        for (const auto& e : fs::recursive_directory_iterator(home)) names.push_back(e.path().string());
        return names;
    }
    fs::path home;
};

TEST_F(CliValuesTest, UnusableValuesAreRefusedWithOneLineAndStatusTwo) {
    struct Case {
        std::string args;  // {data} is a data folder inside the test's home
        std::string option;
        std::string value;  // as the error line quotes it
    };
    // Many cases sit just past a limit: 86401 is a day and one second, and 4294967296 is 2^32, one
    // more than a 32-bit seed can hold. "nan" needs its own cases because it compares false with
    // both bounds, so a plain test for too small or too large would let it through.
    const std::vector<Case> cases = {
        {"run --headless --seconds nan {data}", "--seconds", "'nan'"},
        {"run --headless --seconds inf {data}", "--seconds", "'inf'"},
        {"run --headless --seconds 1e300 {data}", "--seconds", "'1e300'"},
        {"run --headless --seconds -1 {data}", "--seconds", "'-1'"},
        {"run --headless --seconds 86401 {data}", "--seconds", "'86401'"},
        {"run --headless --frames -5 {data}", "--frames", "'-5'"},
        {"run --headless --frames 1e3 {data}", "--frames", "'1e3'"},
        {"run --headless --frames 99999999999 {data}", "--frames", "'99999999999'"},
        {"run --headless --seed -1 {data}", "--seed", "'-1'"},
        {"run --headless --seed 4294967296 {data}", "--seed", "'4294967296'"},
        {"run --headless --seed twelve {data}", "--seed", "'twelve'"},
        {"run --headless --script \"\" {data}", "--script", "empty"},
        {"run --headless --scene \"\" {data}", "--scene", "empty"},
        {"run --headless --frames 5 --data-dir \"\"", "--data-dir", "empty"},
        {"run --headless --frames 5 --content \"\" {data}", "--content", "empty"},
        {"store set Level 3 --data-dir \"\"", "--data-dir", "empty"},
        {"store reset --data-dir \"\"", "--data-dir", "empty"},
        {"play --speed 0 {data}", "--speed", "'0'"},
        {"play --speed 2.5 {data}", "--speed", "'2.5'"},
        {"play --speed nan {data}", "--speed", "'nan'"},
        {"play --fps 0 {data}", "--fps", "'0'"},
        {"play --fps 1e9 {data}", "--fps", "'1e9'"},
        {"play --seed 4294967296 {data}", "--seed", "'4294967296'"},
        {"screenshot --out {home}/shot.png --seconds nan {data}", "--seconds", "'nan'"},
        {"screenshot --out {home}/shot.png --width 10 {data}", "--width", "'10'"},
        {"screenshot --out \"\" {data}", "--out", "empty"},
    };
    for (const Case& c : cases) {
        std::string args = c.args;
        // Replaces the first occurrence of a tag and leaves the text alone when the tag is absent,
        // as in the cases that pass an empty --data-dir themselves.
        const auto put = [&](const std::string& tag, const std::string& with) {
            if (const auto at = args.find(tag); at != std::string::npos) args.replace(at, tag.size(), with);
        };
        put("{data}", "--data-dir " + (home / "data").string());
        put("{home}", home.string());
        SCOPED_TRACE(args);
        const Outcome r = RunIn(home, args);
        // Status 2 sets a refusal apart from a run that went through (0) and from a `play` that
        // started and had to be stopped by the time limit (124).
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // Fatal because the next lines read the first element; a failure here also ends the
        // remaining cases.
        ASSERT_EQ(r.errLines.size(), 1u);
        EXPECT_NE(r.errLines[0].find(c.option), std::string::npos) << r.errLines[0];
        EXPECT_NE(r.errLines[0].find(c.value), std::string::npos) << r.errLines[0];
        // The home folder is shared by all the cases, so a file left by one would show up in the
        // later ones as well.
        EXPECT_EQ(Written(), std::vector<std::string>{}) << "nothing may be written before the refusal";
    }
}

TEST_F(CliValuesTest, ValuesAtTheEdgesOfTheirRangesRun) {
    const std::string data = "--data-dir " + (home / "data").string();
    // 4294967295 is 2^32 - 1, one below the seed refused above. At sixty frames a second 0.05
    // seconds come to 3 frames.
    const Outcome bySeconds = RunIn(home, "run --headless --seconds 0.05 --seed 4294967295 " + data);
    ASSERT_EQ(bySeconds.status, 0) << bySeconds.out;
    EXPECT_EQ(mk::testing::LastJsonLine(bySeconds.out)["frames"], 3);

    // Zero is a real value for both options: the run plays no frame, yet still exits normally and
    // prints its report.
    const Outcome byFrames = RunIn(home, "run --headless --frames 0 --seed 0 " + data);
    ASSERT_EQ(byFrames.status, 0) << byFrames.out;
    EXPECT_EQ(mk::testing::LastJsonLine(byFrames.out)["frames"], 0);
}

}  // namespace
