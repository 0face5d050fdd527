// The real executable, as a player or tester runs it.
#include <gtest/gtest.h>

#include "board/tower_type.h"
#include "platform/log.h"
#include "platform/store.h"
#include "support/run_binary.h"
#include "support/shipped_levels.h"
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

using Result = mk::testing::BinaryResult;
using mk::testing::LastJsonLine;
using mk::testing::RunGame;
using mk::testing::ShippedLevelCount;

// Runs the built game as a separate process for each command and judges it by its exit status, the
// last JSON line it prints and the files it leaves. Runs within a test share nothing but the
// folder on disk, so progress passes from one to the next only when both are given the same
// DataDir. SetUp gives each test an empty folder and TearDown removes it.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time in separate
        // folders. Process ids are reused, so a folder left by an earlier, interrupted run is
        // removed before this one is made.
        dir = fs::temp_directory_path() /
              ("mergekeep-cli-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Names a subfolder that SetUp does not create, so the first command given it starts without a
    // store.
    std::string DataDir() const { return "--data-dir " + (dir / "data").string(); }
    fs::path dir;
};

TEST_F(CliTest, HeadlessRunReportsTheFlowAndTheStore) {
    Result r = RunGame("run --headless --frames 30 --seed 7 " + DataDir());
    ASSERT_EQ(r.status, 0) << r.out;
    const auto report = LastJsonLine(r.out);
    EXPECT_EQ(report["scene"], "GamePlay");
    EXPECT_EQ(report["gameState"], "MainMenu");
    EXPECT_EQ(report["isGameStart"], false);
    EXPECT_EQ(report["isGameOver"], false);
    EXPECT_EQ(report["levelCount"], ShippedLevelCount());
    EXPECT_EQ(report["levelTemplateIndex"], 0);
    EXPECT_EQ(report["announcedLevel"], 1);
    EXPECT_EQ(report["frames"], 30);
    // The flow's keys and the tutorial's mark of level 1; the hand and shop keys of the kinds
    // free from the start come beside them.
    nlohmann::json flowKeys = report["store"];
    // For a kind named Archers this removes "Archers", "ArchersLock" and "ArchersPrice". Erasing a
    // key that is absent does nothing, so kinds without entries need no special case.
    for (int32_t kind = 0; kind <= static_cast<int32_t>(mk::game::TowerType::GunManUnit); ++kind)
        for (const char* suffix : {"", "Lock", "Price"})
            flowKeys.erase(mk::game::TowerTypeName(static_cast<mk::game::TowerType>(kind)) + suffix);
    flowKeys.erase("TotalTowersUnlocked");
    // Compares the whole object, so a new key that the game writes at its first start fails here
    // until it is added or erased above.
    EXPECT_EQ(flowKeys, nlohmann::json::parse(R"({"Coins":15,"GameVersion1":1,"Level":1,"Tutorial1":0})"));
    EXPECT_EQ(report["coins"], 15);
    EXPECT_EQ(report["coinLabel"], "15");
    EXPECT_EQ(report["levelLabel"], "Level 1");
    EXPECT_EQ(report["screens"], nlohmann::json::parse(R"(["MainMenuDialogue"])"));
}

TEST_F(CliTest, ProgressEditedWithTheStoreCommandSurvivesIntoTheNextRun) {
    // Lets the game write its first-start defaults, so that the edits below change existing
    // progress instead of filling an empty store.
    ASSERT_EQ(RunGame("run --headless --frames 2 " + DataDir()).status, 0);
    // Past the last level: the template is drawn from the fourth to the one before the last.
    const int levels = ShippedLevelCount();
    ASSERT_EQ(RunGame("store set Level " + std::to_string(levels + 2) + " " + DataDir()).status, 0);
    ASSERT_EQ(RunGame("store set LevelsIndex " + std::to_string(levels + 1) + " " + DataDir()).status, 0);
    // With --string the value stays text: the report below must show "42" in quotes, not the
    // number 42.
    ASSERT_EQ(RunGame("store set Nickname 42 --string " + DataDir()).status, 0);

    const auto report = LastJsonLine(RunGame("run --headless --seconds 0.5 " + DataDir()).out);
    EXPECT_EQ(report["announcedLevel"], levels + 2);
    // Template indices count from zero, so the fourth level is 3 and the one before the last is
    // levels - 2. With 10 levels the draw lies between 3 and 8.
    EXPECT_GE(report["levelTemplateIndex"], 3);
    EXPECT_LE(report["levelTemplateIndex"], levels - 2);
    // Half a second at sixty frames a second.
    EXPECT_EQ(report["frames"], 30);
    // The run itself moves the stored index back from levels + 1 to levels.
    EXPECT_EQ(report["store"]["LevelsIndex"], levels);
    EXPECT_EQ(report["store"]["Nickname"], "42");

    const auto dumped = LastJsonLine(RunGame("store dump " + DataDir()).out);
    // A separate process reads the store again, which shows that the run's report matches what
    // reached the disk.
    EXPECT_EQ(dumped, report["store"]);
    const auto reset = RunGame("store reset " + DataDir());
    EXPECT_EQ(LastJsonLine(reset.out), nlohmann::json::object());
}

// One byte that is not UTF-8 (a value set from a shell, a store file edited by hand) shows as
// U+FFFD in every dump and report, and the store keeps the byte itself.
TEST_F(CliTest, AStoredStringThatIsNotUtf8DumpsAndRuns) {
    ASSERT_EQ(RunGame("store set Name '\xff' --string " + DataDir()).status, 0);
    const std::string replacement = "\uFFFD";

    const Result dump = RunGame("store dump " + DataDir());
    ASSERT_EQ(dump.status, 0) << dump.out;
    EXPECT_EQ(LastJsonLine(dump.out)["Name"], replacement);

    // The second run opens a store that the first has already used, so the byte must also survive
    // a run's own writes.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const Result r = RunGame("run --headless --frames 5 " + DataDir());
        ASSERT_EQ(r.status, 0) << r.out;
        const auto report = LastJsonLine(r.out);
        EXPECT_EQ(report["store"]["Name"], replacement);
        EXPECT_EQ(report["gameState"], "MainMenu");
    }

    // Opens the store file through the library, because the commands print only the replacement
    // character and could not show that the original byte is still there.
    mk::Log log;
    const auto store = mk::KeyValueStore::OpenFile(mk::StoreFileIn(dir / "data"), log);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetString("Name"), "\xff");
}

TEST_F(CliTest, AScriptLineThatIsNotUtf8IsAScriptError) {
    const fs::path script = dir / "broken.txt";
    // Columns count from 1: "expect gameState == " takes 20, the quote is 21, "Main" is 22 to 25,
    // and so the bad byte is at 26.
    std::ofstream(script) << "wait frames 2\nexpect gameState == \"Main\xffMenu\"\n";
    const Result r = RunGame("run --headless --script " + script.string() + " " + DataDir());
    EXPECT_EQ(r.status, 1) << r.out;
    const auto report = LastJsonLine(r.out);
    EXPECT_GE(report["frames"], 2);  // the rest of the script still ran
    EXPECT_EQ(report["scriptErrors"],
              nlohmann::json::array({"line 2: byte 0xFF at column 26 is not UTF-8 text (save the script as UTF-8)"}));
}

TEST_F(CliTest, ValidateListsEveryProblemWithFileAndPointer) {
    // The shipped content must pass first, or the failures below could not be put down to the two
    // files changed here.
    EXPECT_EQ(RunGame("validate").status, 0);

    const fs::path content = dir / "content";
    // Works on a copy, so the shipped content stays as it is for the other tests.
    fs::copy(MK_CONTENT_DIR, content, fs::copy_options::recursive);
    std::ofstream(content / "levels" / "level_03.json")
        << R"({"base": "levels/level_01.json", "overrides": {"level": {"components": {"LevelInfo": {"isRandomShop": 3}}}}})";
    // A second fault in another file. Both must appear in the same output, so validation may not
    // stop at the first problem.
    std::ofstream(content / "broken.json") << R"({"template": {"components": [{"type": "TowrInfo"}]}})";
    Result r = RunGame("validate --content " + content.string());
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("levels/level_03.json:/overrides/level/components/LevelInfo/isRandomShop"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("broken.json:/template/components/0/type: unknown component type 'TowrInfo'"),
              std::string::npos)
        << r.out;

    // The game itself refuses to start on that content and says where it is broken.
    Result play = RunGame("run --headless --frames 1 --content " + content.string() + " " + DataDir());
    EXPECT_NE(play.status, 0);
}

TEST_F(CliTest, HelpAndVersionAnswerEverywhere) {
    for (const char* args : {"--help", "run --help", "store --help", "validate --help", "store dump --help",
                             "play --help", "screenshot --help"}) {
        SCOPED_TRACE(args);
        Result r = RunGame(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("Usage"), std::string::npos);
    }
    for (const char* args : {"--version", "run --version", "validate --version"}) {
        SCOPED_TRACE(args);
        Result r = RunGame(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("mergekeep"), std::string::npos);
    }
    EXPECT_NE(RunGame("run --frames nope").status, 0);
}

// Width and height from a PNG's header; (0, 0) when the file is not a PNG.
std::pair<uint32_t, uint32_t> PngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A PNG starts with 8 signature bytes, then the header chunk's 4-byte length and 4-byte type,
    // so the width is at byte 16 and the height at byte 20, and 24 bytes are enough.
    std::array<unsigned char, 24> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // A file that is missing or shorter than 24 bytes puts the stream in a failed state, so it is
    // turned away here as well as one with another signature.
    if (!in || !std::equal(signature, signature + 8, head.begin())) return {0, 0};
    auto be32 = [&](size_t at) {
        // PNG stores numbers with the highest byte first: 00 00 01 0E is 256 + 14 = 270. The casts
        // come before the shifts because a byte is otherwise promoted to a signed int, which a top
        // byte of 0x80 or more would overflow.
        return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | head[at + 3];
    };
    return {be32(16), be32(20)};
}

TEST_F(CliTest, ScreenshotsAfterTimeOrAfterAScript) {
    const fs::path plain = dir / "plain.png";
    Result r = RunGame("screenshot --seconds 0.5 --width 270 --height 480 --out " + plain.string());
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(PngSize(plain), std::make_pair(270u, 480u));

    const fs::path ok = dir / "ok.txt", bad = dir / "bad.txt";
    std::ofstream(ok) << "call GameManager.GameStart\nwait seconds 1\nexpect isGameStart == true\n";
    std::ofstream(bad) << "expect gameState == \"LevelComplete\"\n";
    const fs::path afterScript = dir / "script.png";
    EXPECT_EQ(RunGame("screenshot --script " + ok.string() + " --out " + afterScript.string()).status, 0);
    // No size was given, so this is the default of 540 by 960.
    EXPECT_EQ(PngSize(afterScript), std::make_pair(540u, 960u));
    // A failed check still leaves the picture, and says so in the exit status.
    const fs::path failed = dir / "failed.png";
    EXPECT_NE(RunGame("screenshot --script " + bad.string() + " --out " + failed.string()).status, 0);
    EXPECT_EQ(PngSize(failed), std::make_pair(540u, 960u));
    // Only the status is checked, since the picture from the previous command is still at that
    // path.
    EXPECT_NE(RunGame("screenshot --script " + (dir / "missing.txt").string() + " --out " + failed.string()).status, 0);
}

}  // namespace
