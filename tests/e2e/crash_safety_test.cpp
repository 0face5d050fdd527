// Crash safety: the real game is killed (SIGKILL) at random moments while it plays, buys and
// goes to the next level, and while `store set` bursts write, and after every kill the store
// must open, hold every write that finished, in the order they finished, and no progress may
// have gone backwards. MK_KILLS sets the number of kills (30 by default, half of them in each
// test); the figures are printed at the end of each test. MK_GAME_BINARY names another copy of
// the game to kill, so a long run goes on while the build dir is rebuilt.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "board/tower_type.h"
#include "e2e/child_process.h"
#include "support/run_binary.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using mk::testing::SpawnQuiet;
using mk::testing::WaitOrKill;

int KillsPerTest() {
    const char* text = std::getenv("MK_KILLS");
    const int kills = text != nullptr ? std::atoi(text) : 30;
    return std::max(1, kills / 2);
}

std::string GameBinary() {
    const char* other = std::getenv("MK_GAME_BINARY");
    return other != nullptr && *other != '\0' ? other : MK_BINARY;
}

uint64_t SeedOfRun() {
    const char* text = std::getenv("MK_KILL_SEED");
    return text != nullptr ? std::strtoull(text, nullptr, 10) : std::random_device{}();
}

class CrashSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("mergekeep-kills-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        data = dir / "data";
        seed = SeedOfRun();
        rng.seed(seed);
        std::cout << "kill moments seeded with " << seed << " (MK_KILL_SEED)\n";
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
        else std::cout << "the store of the failed check is kept in " << data << "\n";
    }

    // The store as `store dump` prints it; a store that does not open, or one that was moved
    // aside as unreadable, fails the test.
    json Dump() {
        const auto result = mk::testing::RunCommand(GameBinary() + " store dump --data-dir " + data.string() + " 2>/dev/null");
        EXPECT_EQ(result.status, 0) << "the store does not open after a kill";
        if (fs::exists(data))
            for (const auto& entry : fs::directory_iterator(data)) {
                const bool movedAside = entry.path().filename().string().find(".corrupt-") != std::string::npos;
                EXPECT_FALSE(movedAside) << "the store was moved aside as unreadable: " << entry.path();
                if (movedAside) ++corruptions;
            }
        if (result.status != 0) {
            ++corruptions;
            return json::object();
        }
        return mk::testing::LastJsonLine(result.out);
    }

    double Uniform(double from, double to) { return std::uniform_real_distribution<double>(from, to)(rng); }

    fs::path dir, data;
    uint64_t seed = 0;
    std::mt19937_64 rng;
    int corruptions = 0;
};

// One `store set` of a burst: which key, and the value as the dump shows it.
struct Write {
    std::string key;
    json value;
};

TEST_F(CrashSafetyTest, StoreWritesKilledAtRandomMomentsKeepEveryFinishedWriteInOrder) {
    std::map<std::string, json> finished;  // key -> the value of its last finished write
    int counter = 0;
    auto start = [&](Write& w) {
        ++counter;
        w.key = "Burst" + std::to_string(counter % 4);
        const bool asString = counter % 3 == 0;
        w.value = asString ? json("v" + std::to_string(counter)) : json(counter);
        std::vector<std::string> args{GameBinary(), "store", "set", w.key,
                                      asString ? "v" + std::to_string(counter) : std::to_string(counter),
                                      "--data-dir", data.string()};
        if (asString) args.push_back("--string");
        return SpawnQuiet(args);
    };

    // One write left to finish shows how long a write takes; bursts last a few of them.
    Write first;
    const auto firstEnding = WaitOrKill(start(first), Clock::now(), 60);
    ASSERT_EQ(firstEnding.status, 0) << "store set fails without a kill";
    finished[first.key] = first.value;
    const double burstSeconds = 4 * firstEnding.seconds;

    int kills = 0, landed = 0, notLanded = 0, writesFinished = 1;
    for (int k = 0; k < KillsPerTest(); ++k) {
        const auto burstStart = Clock::now();
        const double killAt = Uniform(0, burstSeconds);
        std::optional<Write> cut;
        for (;;) {
            Write w;
            const pid_t pid = start(w);
            ASSERT_GT(pid, 0);
            const auto ending = WaitOrKill(pid, burstStart, killAt);
            if (ending.killed) {
                cut = w;
                break;
            }
            ASSERT_EQ(ending.status, 0) << "store set " << w.key << " failed in a burst";
            finished[w.key] = w.value;
            ++writesFinished;
        }
        ++kills;

        const json stored = Dump();
        ASSERT_EQ(corruptions, 0);
        for (const auto& [key, value] : finished) {
            if (cut && cut->key == key && stored.value(key, json()) == cut->value) continue;
            ASSERT_EQ(stored.value(key, json()), value) << "the finished write of " << key << " is lost after kill " << kills;
        }
        if (cut) {
            const bool there = stored.value(cut->key, json()) == cut->value;
            if (there) {
                finished[cut->key] = cut->value;  // it committed before the kill
            } else if (!finished.contains(cut->key)) {
                ASSERT_FALSE(stored.contains(cut->key)) << "a key appeared from nowhere";
            }
            ++(there ? landed : notLanded);
        }
        for (const auto& [key, value] : stored.items())
            ASSERT_TRUE(finished.contains(key)) << "a key no write finished is there: " << key;
    }
    std::cout << "store bursts: " << kills << " kills, " << writesFinished << " writes finished, of the writes cut by a kill "
              << landed << " had committed and " << notLanded << " had not; " << corruptions
              << " corruptions, 0 lost or reordered writes\n";
}

// The progress a run may only add to: levels, owned towers, prices, unlocks.
struct Progress {
    int level = 1;
    int levelsIndex = 1;
    int unlocked = 0;
    std::map<std::string, int> owned, prices;
    std::map<std::string, bool> unlockedKinds;
    bool started = false;  // GameVersion1: the first start wrote its defaults
};

Progress ProgressOf(const json& stored) {
    Progress p;
    p.started = stored.contains("GameVersion1");
    p.level = stored.value("Level", 1);
    p.levelsIndex = stored.value("LevelsIndex", 1);
    p.unlocked = stored.value("TotalTowersUnlocked", 0);
    for (int i = 0; i <= 8; ++i) {
        const std::string kind = mk::game::TowerTypeName(static_cast<mk::game::TowerType>(i));
        p.owned[kind] = stored.value(kind, 0);
        p.prices[kind] = stored.value(kind + "Price", 0);
        p.unlockedKinds[kind] = stored.value(kind + "Lock", std::string()) == "Unlocked";
    }
    return p;
}

// Empty when nothing went backwards from `before` to `after`, else what did.
std::string WentBackwards(const Progress& before, const Progress& after) {
    if (before.started && !after.started) return "the first start's mark is gone";
    if (after.level < before.level) return "Level went from " + std::to_string(before.level) + " to " + std::to_string(after.level);
    if (after.level != after.levelsIndex)
        return "Level " + std::to_string(after.level) + " and LevelsIndex " + std::to_string(after.levelsIndex) + " are apart";
    if (after.unlocked < before.unlocked) return "TotalTowersUnlocked went down";
    for (const auto& [kind, count] : before.owned) {
        if (after.owned.at(kind) < count) return "the owned " + kind + " towers went down";
        if (after.prices.at(kind) < before.prices.at(kind)) return "the price of " + kind + " went down";
        if (before.unlockedKinds.at(kind) && !after.unlockedKinds.at(kind)) return kind + " is locked again";
    }
    return "";
}

TEST_F(CrashSafetyTest, RunsKilledAtRandomMomentsWhileBuyingAndGoingOnNeverLoseProgress) {
    // A player's session in a few frames: coins to spend, purchases, NEXT, twice.
    const fs::path script = dir / "buy_and_next.txt";
    std::ofstream(script) << "call GameData.SetCoins 5000\n"
                             "call TowerPurchaseManager.RandomShopTowerPurchaseButtonClickHandler 0\n"
                             "call TowerPurchaseManager.RandomShopTowerPurchaseButtonClickHandler 3\n"
                             "wait frames 2\n"
                             "call GameManager.NextBtn\n"
                             "wait frames 10\n"
                             "call TowerPurchaseManager.RandomShopTowerPurchaseButtonClickHandler 5\n"
                             "call TowerPurchaseManager.RandomShopTowerPurchaseButtonClickHandler 0\n"
                             "wait frames 2\n"
                             "call GameManager.NextBtn\n"
                             "wait frames 10\n";
    const std::vector<std::string> run{GameBinary(), "run", "--headless", "--script", script.string(),
                                       "--data-dir", data.string()};
    // Levels past the last template are drawn again at random, where Level and LevelsIndex
    // part on purpose; progress starts afresh before that.
    constexpr int kFreshAfterLevel = 14;

    // One run to its end shows how long a run takes and that it does what it should.
    const auto whole = WaitOrKill(SpawnQuiet(run), Clock::now(), 240);
    ASSERT_EQ(whole.status, 0) << "the script's run fails without a kill";
    Progress before = ProgressOf(Dump());
    ASSERT_EQ(before.level, 3);
    ASSERT_GT(before.owned.at("Archers"), 1);

    int kills = 0, finishedRuns = 1, freshStarts = 0;
    for (int k = 0; k < KillsPerTest(); ++k) {
        if (before.level >= kFreshAfterLevel) {
            fs::remove_all(data);
            before = Progress{};
            ++freshStarts;
        }
        const pid_t pid = SpawnQuiet(run);
        ASSERT_GT(pid, 0);
        const auto ending = WaitOrKill(pid, Clock::now(), Uniform(0, 1.1 * whole.seconds));
        if (ending.killed) ++kills;
        else {
            ASSERT_EQ(ending.status, 0) << "a run that was not killed failed";
            ++finishedRuns;
        }
        const Progress after = ProgressOf(Dump());
        ASSERT_EQ(corruptions, 0);
        const std::string backwards = WentBackwards(before, after);
        ASSERT_EQ(backwards, "") << "after kill " << kills;
        if (!ending.killed) {
            ASSERT_EQ(after.level, before.level + 2) << "a whole run did not go on two levels";
        }
        before = after;
    }
    std::cout << "runs: " << kills << " kills, " << finishedRuns << " runs finished, " << freshStarts
              << " fresh starts; " << corruptions << " corruptions, 0 lost progress\n";
}

}  // namespace
