// Which of the store's writes wait for the disk: every commit a player makes (the journal and the
// database synced, the folder synced after the journal's delete), the table a new store is made
// with, but not the probe that opening a store has always made to find an unwritable one, which
// still writes (a journal made and deleted) but waits for nothing. The waits are counted by a
// file layer put under SQLite as its default, which passes every call on to the real one.
#include "platform/store.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/log.h"

namespace mk {
namespace {

namespace fs = std::filesystem;

struct Counts {
    int syncs = 0;          // xSync of any file (the database or its journal)
    int journalsMade = 0;   // a main journal opened
    int deletes = 0;        // a file deleted (the journal, at a commit)
    int syncedDeletes = 0;  // ... with its folder synced after it
};

Counts counts;
sqlite3_vfs* real = nullptr;
sqlite3_vfs counting;

// Our file: the real one follows it in the same block.
struct CountingFile {
    sqlite3_file base;
    sqlite3_file* inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
CountingFile* Of(sqlite3_file* f) { return reinterpret_cast<CountingFile*>(f); }
sqlite3_file* Inner(sqlite3_file* f) { return Of(f)->inner(); }
const sqlite3_io_methods* Io(sqlite3_file* f) { return Inner(f)->pMethods; }

int Close(sqlite3_file* f) { return Io(f)->xClose(Inner(f)); }
int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Io(f)->xRead(Inner(f), b, n, o); }
int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return Io(f)->xWrite(Inner(f), b, n, o); }
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Io(f)->xTruncate(Inner(f), size); }
int Sync(sqlite3_file* f, int flags) {
    ++counts.syncs;
    return Io(f)->xSync(Inner(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Io(f)->xFileSize(Inner(f), size); }
int Lock(sqlite3_file* f, int level) { return Io(f)->xLock(Inner(f), level); }
int Unlock(sqlite3_file* f, int level) { return Io(f)->xUnlock(Inner(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Io(f)->xCheckReservedLock(Inner(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Io(f)->xFileControl(Inner(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Io(f)->xSectorSize(Inner(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Io(f)->xDeviceCharacteristics(Inner(f)); }

// Version 1 only: SQLite then uses neither shared memory nor memory mapping on these files,
// which a rollback journal does not need.
const sqlite3_io_methods kCountingIo = {1,       Close,       Read,       Write,     Truncate,
                                        Sync,    FileSize,    Lock,       Unlock,    CheckReservedLock,
                                        FileControl, SectorSize, DeviceCharacteristics,
                                        nullptr, nullptr,     nullptr,    nullptr,   nullptr,
                                        nullptr};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    if (flags & SQLITE_OPEN_MAIN_JOURNAL) ++counts.journalsMade;
    f->pMethods = nullptr;
    const int rc = real->xOpen(real, name, Inner(f), flags, outFlags);
    if (Inner(f)->pMethods != nullptr) f->pMethods = &kCountingIo;
    return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    ++counts.deletes;
    if (syncDir) ++counts.syncedDeletes;
    return real->xDelete(real, name, syncDir);
}

class StoreDiskWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
               ("mk-store-wait-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = dir_ / "progress.sqlite";
        log_.SetEcho(false);
        real = sqlite3_vfs_find(nullptr);
        ASSERT_NE(real, nullptr);
        counting = *real;
        counting.zName = "mk-counting";
        counting.szOsFile = static_cast<int>(sizeof(CountingFile)) + real->szOsFile;
        counting.xOpen = Open;
        counting.xDelete = Delete;
        counting.pNext = nullptr;
        ASSERT_EQ(sqlite3_vfs_register(&counting, 1), SQLITE_OK);
        counts = {};
    }
    void TearDown() override {
        sqlite3_vfs_unregister(&counting);
        sqlite3_vfs_register(real, 1);
        fs::remove_all(dir_);
    }

    fs::path dir_;
    fs::path file_;
    Log log_;
};

TEST_F(StoreDiskWaitTest, OpeningWaitsOnlyToMakeANewStoreAndEveryWriteWaits) {
    const struct {
        const char* name;
        bool existing;
    } cases[] = {{"a new store", false}, {"a returning player's store", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (c.existing) {
            auto first = KeyValueStore::OpenFile(file_, log_);
            ASSERT_NE(first, nullptr);
            first->SetInt("Coins", 120);
        }
        counts = {};
        auto store = KeyValueStore::OpenFile(file_, log_);
        ASSERT_NE(store, nullptr);
        // Both open with a real write (the new table, or the probe), each with its journal.
        EXPECT_GE(counts.journalsMade, 1);
        EXPECT_GE(counts.deletes, 1);
        if (c.existing) {
            EXPECT_EQ(store->GetInt("Coins"), 120);
            EXPECT_EQ(counts.syncs, 0);
            EXPECT_EQ(counts.syncedDeletes, 0);
        } else {
            EXPECT_GE(counts.syncs, 2);
            EXPECT_GE(counts.syncedDeletes, 1);
        }

        counts = {};
        store->SetInt("Coins", 135);
        EXPECT_GE(counts.syncs, 2) << "the journal and the database";
        EXPECT_EQ(counts.syncedDeletes, 1) << "the folder after the journal's delete";
        counts = {};
        ASSERT_TRUE(store->SetValues({{"Coins", int32_t{90}}, {"ArchersLock", std::string("Unlocked")}}));
        EXPECT_GE(counts.syncs, 2);
        EXPECT_EQ(counts.syncedDeletes, 1);
        store.reset();

        auto again = KeyValueStore::OpenFile(file_, log_);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetInt("Coins"), 90);
        EXPECT_EQ(again->GetString("ArchersLock"), "Unlocked");
    }
    EXPECT_TRUE(log_.Lines().empty());
}

}  // namespace
}  // namespace mk
