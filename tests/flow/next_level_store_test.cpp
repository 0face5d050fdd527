// NEXT on a store file: the shown level and the layout index reach the disk together or not at all.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/game_session.h"
#include "flow/game_manager.h"
#include "platform/log.h"
#include "platform/store.h"

namespace mk::game {
namespace {

namespace fs = std::filesystem;

// Presses NEXT in a session backed by a real store file and reads the result through a second,
// independent connection. SetUp creates a private data directory and starts the game scene; a
// trigger added to the file then makes one of the two writes fail.
class NextLevelStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates parallel runs, the counter separates tests within one process.
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
               ("mk-next-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        // A static, so it would otherwise carry over from an earlier test.
        GameManager::AttemptToRetry = 0;
        app::SessionOptions options;
        options.dataDir = dir_;
        options.echoLog = false;
        session_ = std::make_unique<app::GameSession>(options);
        ASSERT_TRUE(session_->ok());
        ASSERT_TRUE(session_->StartGameScene());
        session_->engine().Frame();
    }
    void TearDown() override {
        // The session goes first, so that its directory is not deleted while it is still running.
        session_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // What a later start would read from the file: Level and LevelsIndex (nullopt: not stored).
    std::pair<std::optional<int32_t>, std::optional<int32_t>> OnDisk() {
        Log log;
        log.SetEcho(false);
        auto store = KeyValueStore::OpenFile(StoreFileIn(dir_), log);
        EXPECT_NE(store, nullptr);
        if (!store) return {};
        // HasKey keeps a missing key apart from a stored zero.
        auto read = [&](const char* key) -> std::optional<int32_t> {
            if (!store->HasKey(key)) return std::nullopt;
            return store->GetInt(key);
        };
        return {read("Level"), read("LevelsIndex")};
    }

    void ExecOnFile(const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(StoreFileIn(dir_).string().c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        // error stays null on success, and sqlite3_free accepts null.
        sqlite3_free(error);
        sqlite3_close(db);
    }

    fs::path dir_;
    std::unique_ptr<app::GameSession> session_;
};

TEST_F(NextLevelStoreTest, NextWritesLevelAndIndexTogether) {
    using Stored = std::pair<std::optional<int32_t>, std::optional<int32_t>>;
    GameManager::instance->NextBtn();
    EXPECT_EQ(OnDisk(), (Stored{2, 2}));

    // The file refuses the index: the level must not move on without it.
    ExecOnFile("CREATE TRIGGER refuse BEFORE INSERT ON kv WHEN NEW.key = 'LevelsIndex' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The trigger rejects only LevelsIndex, so a separately written Level would show up as 3.
    GameManager::instance->NextBtn();
    EXPECT_EQ(OnDisk(), (Stored{2, 2}));
    EXPECT_EQ(session_->engine().store().GetInt("Level"), 2);
    EXPECT_EQ(session_->engine().store().GetInt("LevelsIndex"), 2);

    ExecOnFile("DROP TRIGGER refuse");
    GameManager::instance->NextBtn();
    // 3 and not 4: the refused press left nothing behind.
    EXPECT_EQ(OnDisk(), (Stored{3, 3}));
}

}  // namespace
}  // namespace mk::game
