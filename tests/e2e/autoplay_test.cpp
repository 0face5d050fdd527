// The autoplayer, run as a tester runs it: a short campaign on a progress folder of its own,
// whose report must agree with itself and with what the store holds afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

#include "support/run_binary.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Counts = std::map<std::string, int>;

// The coins every start of a level gives.
constexpr int kLevelStartCoins = 15;
// What each purchase adds to a kind's price.
constexpr int kPriceRise = 20;

// The autoplayer runs once for the whole suite, and the tests read only what it left: its exit
// status, its report and a dump of the store. None of them changes these, so they can run in any
// order or alone.
class AutoplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = new fs::path(fs::temp_directory_path() / ("mergekeep-autoplay-" + std::to_string(::getpid())));
        // An earlier process may have had the same id and left its folder behind; stored progress
        // in it would make the campaign start somewhere other than level 1.
        fs::remove_all(*dir);
        fs::create_directories(*dir);
        const std::string data = "--data-dir " + (*dir / "data").string();
        const auto run = mk::testing::RunGame("autoplay --levels 1-3 --runs 1 --seed 1 --report " +
                                              (*dir / "report.json").string() + " " + data);
        status = run.status;
        std::ifstream in(*dir / "report.json");
        // With exceptions switched off, a missing or broken report becomes a discarded value
        // instead of a throw during set-up, and the is_object check in the first test then fails.
        report = new json(json::parse(in, nullptr, false));
        // The dump has to come after the campaign and use the same data folder, since it is
        // compared with the campaign's last state.
        store = new json(mk::testing::LastJsonLine(mk::testing::RunGame("store dump " + data).out));
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir);
        delete dir;
        delete report;
        delete store;
    }
    static fs::path* dir;
    static int status;
    static json* report;
    static json* store;
};

fs::path* AutoplayTest::dir = nullptr;
// Starts at a value that is not success, so a run that never took place cannot pass for a good
// one.
int AutoplayTest::status = -1;
json* AutoplayTest::report = nullptr;
json* AutoplayTest::store = nullptr;

Counts CountsOf(const json& object) {
    Counts out;
    for (const auto& [kind, n] : object.items()) out[kind] = n.get<int>();
    return out;
}

// The hand is taken by value, so the caller's counts stay as they were. A kind not held before
// starts at 0: a hand of 2 cannons with a cannon and a mage bought becomes 3 cannons and 1 mage.
Counts AfterPurchases(Counts hand, const json& bought) {
    for (const auto& p : bought) ++hand[p["kind"].get<std::string>()];
    return hand;
}

int Sum(const json& object) {
    int n = 0;
    for (const auto& [key, value] : object.items()) n += value.get<int>();
    return n;
}

// Checks one fight's record. Campaign attempts and the separate level runs share this shape, so
// both go through here.
void ExpectLevelFields(const json& r) {
    for (const char* key : {"level", "attempt", "frames", "fightFrames", "coinsBefore", "earned", "coinsAfter",
                            "coinsAfterShop", "placed", "merged", "kills", "totalEnemies"})
        EXPECT_TRUE(r[key].is_number_integer()) << key << " in " << r.dump();
    for (const char* key : {"princessHealth", "princessStartHealth"}) EXPECT_TRUE(r[key].is_number()) << key;
    for (const char* key : {"won", "finished"}) EXPECT_TRUE(r[key].is_boolean()) << key;
    for (const char* key : {"handAtStart", "towersPlaced", "killsByKind"}) EXPECT_TRUE(r[key].is_object()) << key;
    EXPECT_TRUE(r["bought"].is_array());
    EXPECT_TRUE(r["problem"].is_null()) << r["problem"];
    EXPECT_TRUE(r["finished"].get<bool>());
    // What the report counts adds up.
    EXPECT_EQ(Sum(r["killsByKind"]), r["kills"]);
    EXPECT_EQ(Sum(r["towersPlaced"]), r["placed"]);
    // A kind missing from the hand counts as 0, so placing even one of it fails.
    for (const auto& [kind, n] : r["towersPlaced"].items())
        EXPECT_LE(n.get<int>(), r["handAtStart"].value(kind, 0)) << kind << " placed beyond the hand";
    EXPECT_LE(r["fightFrames"].get<int>(), r["frames"].get<int>());
    // A fight ends in one of two ways: won with every enemy killed, or lost with the princess at
    // no health. A finished record that fits neither is an error.
    if (r["won"].get<bool>()) EXPECT_EQ(r["kills"], r["totalEnemies"]);
    else EXPECT_LE(r["princessHealth"].get<double>(), 0.0);
}

TEST_F(AutoplayTest, ReportHasEveryLevelPlayedWithItsFields) {
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(report->is_object());
    EXPECT_EQ((*report)["levels"], json::array({1, 3}));
    EXPECT_EQ((*report)["runs"], 1);
    EXPECT_FALSE((*report)["strategy"].get<std::string>().empty());
    const json& campaign = (*report)["campaign"];
    ASSERT_TRUE(campaign["attempts"].is_array());
    ASSERT_FALSE(campaign["attempts"].empty());
    for (const json& r : campaign["attempts"]) ExpectLevelFields(r);
    const json& levels = (*report)["levelRuns"];
    ASSERT_EQ(levels.size(), 3u);
    // Starts from the campaign's attempts and grows by one for each level run: 4 attempts and 3
    // levels would have to show up as 7 fights in the timing.
    int fights = static_cast<int>(campaign["attempts"].size());
    for (size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(levels[i]["level"], static_cast<int>(i) + 1);
        ASSERT_EQ(levels[i]["results"].size(), 1u);
        const json& run = levels[i]["results"][0];
        ExpectLevelFields(run);
        EXPECT_EQ(run["level"], levels[i]["level"]);
        EXPECT_EQ(run["seed"], 1);
        // With a single run per level the win count can only be 0 or 1, and it must match that
        // run's outcome.
        EXPECT_EQ(levels[i]["wins"], run["won"].get<bool>() ? 1 : 0);
        ++fights;
    }
    EXPECT_EQ((*report)["timing"]["fights"], fights);
}

// Each level's coins and hand follow from the one before: what it paid, what the shop took and
// the towers bought; a level's runs start from the progress the campaign had there.
TEST_F(AutoplayTest, CampaignLevelsFollowOneAnother) {
    const json& attempts = (*report)["campaign"]["attempts"];
    ASSERT_FALSE(attempts.empty());
    EXPECT_EQ(attempts[0]["level"], 1);
    EXPECT_EQ(attempts[0]["coinsBefore"], kLevelStartCoins);
    for (size_t i = 0; i < attempts.size(); ++i) {
        const json& r = attempts[i];
        const int earned = r["earned"].get<int>();
        // A lost level pays half, rounded down: starting with 15 coins and earning 25 leaves 40
        // after a win and 27 after a loss.
        EXPECT_EQ(r["coinsAfter"], r["coinsBefore"].get<int>() + (r["won"].get<bool>() ? earned : earned / 2));
        int spent = 0;
        for (const json& p : r["bought"]) spent += p["price"].get<int>();
        EXPECT_EQ(r["coinsAfterShop"], r["coinsAfter"].get<int>() - spent);
        if (i == 0) continue;
        const json& prev = attempts[i - 1];
        // A lost level is played again, so the number rises only after a win.
        EXPECT_EQ(r["level"], prev["level"].get<int>() + (prev["won"].get<bool>() ? 1 : 0));
        EXPECT_EQ(r["coinsBefore"], prev["coinsAfterShop"].get<int>() + kLevelStartCoins);
        // Placed towers are not taken off the hand; only purchases change it between attempts. The
        // maps are compared exactly, so a kind listed with 0 differs from one left out.
        EXPECT_EQ(CountsOf(r["handAtStart"]), AfterPurchases(CountsOf(prev["handAtStart"]), prev["bought"]));
    }
    for (const json& level : (*report)["levelRuns"]) {
        const json* first = nullptr;
        // Takes the first attempt at the level. A repeat after a loss starts with other coins and
        // perhaps a larger hand, and would not match the separate run.
        for (const json& r : attempts)
            if (!first && r["level"] == level["level"]) first = &r;
        ASSERT_NE(first, nullptr) << "the campaign never began level " << level["level"];
        EXPECT_EQ(level["results"][0]["coinsBefore"], (*first)["coinsBefore"]);
        EXPECT_EQ(level["results"][0]["handAtStart"], (*first)["handAtStart"]);
    }
}

TEST_F(AutoplayTest, StoredProgressIsWhatTheCampaignWonAndBought) {
    const json& attempts = (*report)["campaign"]["attempts"];
    ASSERT_FALSE(attempts.empty());
    ASSERT_TRUE(store->is_object());
    const json& last = attempts.back();
    EXPECT_EQ((*store)["Coins"], last["coinsAfterShop"]);
    int wins = 0;
    std::map<std::string, int> lastPrice;
    for (const json& r : attempts) {
        wins += r["won"].get<bool>() ? 1 : 0;
        // Later purchases overwrite earlier ones, which leaves the last price paid for each kind.
        for (const json& p : r["bought"]) lastPrice[p["kind"].get<std::string>()] = p["price"].get<int>();
    }
    // NEXT after the last win stores the level after it.
    EXPECT_EQ((*store)["Level"], 1 + wins);
    Counts owned = CountsOf(attempts[0]["handAtStart"]);
    for (const json& r : attempts) owned = AfterPurchases(owned, r["bought"]);
    for (const auto& [kind, n] : owned) EXPECT_EQ((*store)[kind], n) << kind;
    // Counts kinds, not towers: 3 cannons and 1 mage make 2.
    EXPECT_EQ((*store)["TotalTowersUnlocked"], static_cast<int>(owned.size()));
    ASSERT_FALSE(lastPrice.empty()) << "level 1 is left only after a purchase";
    for (const auto& [kind, price] : lastPrice) {
        // The store holds the price of the next purchase, so a kind last bought for 40 must now
        // stand at 60.
        EXPECT_EQ((*store)[kind + "Price"], price + kPriceRise) << kind;
        EXPECT_EQ((*store)[kind + "Lock"], "Unlocked") << kind;
    }
}

// The balance report's table has a row per level of the report, and its chart is a PNG.
TEST_F(AutoplayTest, BalanceReportWritesTheTableAndTheChart) {
    if (mk::testing::RunCommand("python3 --version").status != 0) GTEST_SKIP() << "no python3 here";
    const fs::path out = *dir / "docs";
    const auto r = mk::testing::RunCommand("python3 " MK_TEST_DATA_DIR "/../../tools/balance_report.py " +
                                           (*dir / "report.json").string() + " --out-dir " + out.string());
    ASSERT_EQ(r.status, 0) << r.out;
    std::ifstream md(out / "balance.md");
    const std::string table((std::istreambuf_iterator<char>(md)), std::istreambuf_iterator<char>());
    for (const json& level : (*report)["levelRuns"]) {
        // Only the start of the row is matched, for example "| 2 | 1 / 1 |" for a won level 2; the
        // 1 after the slash is the run count given in the set-up.
        const std::string row = "| " + std::to_string(level["level"].get<int>()) + " | " +
                                std::to_string(level["wins"].get<int>()) + " / 1 |";
        EXPECT_NE(table.find(row), std::string::npos) << row << " in\n" << table;
    }
    std::ifstream png(out / "balance.png", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
    // The PNG signature takes 8 bytes and the header chunk 25, so a file with anything after them
    // is longer than 33. This also keeps the offsets below within the data.
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // A chunk starts with a 4-byte length, so the first chunk's type sits at 8 + 4 = 12.
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    // The closing chunk has no data, only its type and a 4-byte checksum at the very end, so its
    // type starts 8 bytes before the end. A file cut short fails here.
    EXPECT_EQ(bytes.substr(bytes.size() - 8, 4), "IEND");
}

struct Refusal {
    const char* args;
    const char* says;
};

class AutoplayRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(AutoplayRefuses, WithOneLineAndStatus2) {
    // The error stream is joined to the output so that the message is found whichever of the two
    // it is written to.
    const auto r = mk::testing::RunCommand(std::string(MK_BINARY) + " autoplay " + GetParam().args + " 2>&1");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find(GetParam().says), std::string::npos) << r.out;
}

// Several values sit just past a limit: 101 is one above the largest run count, and 4294967296 is
// 2 to the power of 32, one more than an unsigned 32-bit number can hold.
INSTANTIATE_TEST_SUITE_P(Values, AutoplayRefuses,
                         ::testing::Values(Refusal{"--levels 5-2", "'5-2' is not a level range"},
                                           Refusal{"--levels 0", "'0' is not a level range"},
                                           Refusal{"--levels one-3", "'one-3' is not a level range"},
                                           Refusal{"--runs 101", "'101' is not a run count from 0 to 100"},
                                           Refusal{"--runs -1", "is not a run count"},
                                           Refusal{"--seed 4294967296", "'4294967296' is not a seed"},
                                           Refusal{"--report ''", "an empty value is not allowed"}));

}  // namespace
