// A store file that is healthy but kept from the game (locked by another process, read-only,
// unreadable, in a folder that cannot be written) is refused and left exactly as it was; only
// a file that is plainly not a store of ours is moved aside.
#include "platform/store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/log.h"

namespace mk {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> FolderListing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(dir)) names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The user the permission cases run as when the test runs as root, which ignores file modes:
// "nobody", in a child process.
constexpr uid_t kUnprivileged = 65534;

// Runs `body` in a child process (as an unprivileged user when the test runs as root) and
// returns its exit status; 0 means every check in it held.
int InChild(const std::function<int()>& body, bool dropPrivileges) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (dropPrivileges && ::geteuid() == 0 && (::setgid(kUnprivileged) != 0 || ::setuid(kUnprivileged) != 0))
            ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// The child's verdict on one open: refused (no store) with exactly one error line that names
// the file and says it was left alone.
int RefusedWithOneLine(const fs::path& file) {
    Log log;
    log.SetEcho(false);
    log.SetCapture(true);
    const auto store = KeyValueStore::OpenFile(file, log);
    if (store) return 10;
    if (log.Lines().size() != 1) return 11;
    const std::string& line = log.Lines()[0].text;
    if (log.Lines()[0].level != LogLevel::Error) return 12;
    if (line.find(file.string()) == std::string::npos || line.find("left as it is") == std::string::npos) {
        std::fprintf(stderr, "refusal line: %s\n", line.c_str());
        return 13;
    }
    return 0;
}

class StoreRefusalTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
               ("mk-store-refusal-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = StoreFileIn(dir_);
        Log log;
        log.SetEcho(false);
        auto store = KeyValueStore::OpenFile(file_, log);
        ASSERT_NE(store, nullptr);
        store->SetInt("Coins", 120);
        store->SetString("ArchersLock", "Unlocked");
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write, ec);
        fs::remove_all(dir_, ec);
    }

    // The healthy store still opens with everything in it.
    void ExpectStoreIntact() {
        Log log;
        log.SetEcho(false);
        auto store = KeyValueStore::OpenFile(file_, log);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetInt("Coins"), 120);
        EXPECT_EQ(store->GetString("ArchersLock"), "Unlocked");
        EXPECT_TRUE(log.Lines().empty());
    }

    fs::path dir_;
    fs::path file_;
};

struct PermissionCase {
    const char* name;
    fs::perms file;
    fs::perms folder;
};

TEST_F(StoreRefusalTest, AFileKeptFromTheGameByPermissionsIsRefusedAndLeftAlone) {
    constexpr fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
    const PermissionCase cases[] = {
        {"read-only file", fs::perms::owner_read, fs::perms::owner_all},
        {"unreadable file", fs::perms::none, fs::perms::owner_all},
        {"writable file in a read-only folder", rw, fs::perms::owner_read | fs::perms::owner_exec},
        {"unreachable folder", rw, fs::perms::none},
    };
    // The child runs as the owner of the files, as a player owns their progress.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir_.c_str(), kUnprivileged, kUnprivileged), 0);
        ASSERT_EQ(::chown(file_.c_str(), kUnprivileged, kUnprivileged), 0);
    }
    for (const PermissionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = ReadBytes(file_);
        const auto listing = FolderListing(dir_);
        fs::permissions(file_, c.file);
        fs::permissions(dir_, c.folder);
        const int status = InChild([&] { return RefusedWithOneLine(file_); }, true);
        fs::permissions(dir_, fs::perms::owner_all);
        fs::permissions(file_, rw);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(ReadBytes(file_) == bytes) << "the file was changed";
        EXPECT_EQ(FolderListing(dir_), listing);
        ExpectStoreIntact();
    }
}

TEST_F(StoreRefusalTest, AStoreLockedByAnotherProcessIsRefusedAfterTheWaitAndLeftAlone) {
    const std::string bytes = ReadBytes(file_);
    const auto listing = FolderListing(dir_);
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        sqlite3* db = nullptr;
        char byte = 0;
        if (sqlite3_open(file_.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "BEGIN EXCLUSIVE; UPDATE kv SET ival = ival WHERE key = 'Coins'", nullptr, nullptr,
                         nullptr) != SQLITE_OK)
            ::_exit(1);
        if (::write(ready[1], "x", 1) != 1 || ::read(release[0], &byte, 1) != 1) ::_exit(2);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(RefusedWithOneLine(file_), 0);
    ASSERT_EQ(::write(release[1], "x", 1), 1);
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);

    EXPECT_TRUE(ReadBytes(file_) == bytes) << "the file was changed";
    EXPECT_EQ(FolderListing(dir_), listing);
    ExpectStoreIntact();
}

// A database that is not a store of ours is moved aside (and named), and a fresh store starts.
TEST_F(StoreRefusalTest, ADatabaseThatIsNotOurStoreIsMovedAside) {
    const struct {
        const char* name;
        const char* sql;
    } cases[] = {
        {"a key that is not text", "INSERT INTO kv(key, kind, ival) VALUES (X'00ff', 0, 1)"},
        {"a value of no known kind", "INSERT INTO kv(key, kind, ival) VALUES ('Odd', 7, 1)"},
        {"other tables only", "DROP TABLE kv; CREATE TABLE scores(x)"},
        {"a kv table of the wrong shape", "DROP TABLE kv; CREATE TABLE kv(key TEXT PRIMARY KEY, value)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file_);
        {
            Log log;
            log.SetEcho(false);
            auto store = KeyValueStore::OpenFile(file_, log);
            ASSERT_NE(store, nullptr);
            store->SetInt("Coins", 5);
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        const std::string bytes = ReadBytes(file_);
        const auto before = FolderListing(dir_);

        Log log;
        log.SetEcho(false);
        log.SetCapture(true);
        auto store = KeyValueStore::OpenFile(file_, log);
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(store->Entries().empty());
        ASSERT_EQ(log.Lines().size(), 1u);
        auto after = FolderListing(dir_);
        ASSERT_EQ(after.size(), before.size() + 1);
        std::erase_if(after, [&](const std::string& n) { return std::count(before.begin(), before.end(), n) > 0; });
        ASSERT_EQ(after.size(), 1u);
        EXPECT_TRUE(after[0].starts_with("progress.sqlite.corrupt-")) << after[0];
        EXPECT_TRUE(ReadBytes(dir_ / after[0]) == bytes) << "the file aside is not the file as it was";
        EXPECT_NE(log.Lines()[0].text.find(after[0]), std::string::npos) << log.Lines()[0].text;
        store.reset();
        fs::remove(dir_ / after[0]);
    }
}

}  // namespace
}  // namespace mk
