#include "platform/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>
#include <unistd.h>

#include "platform/log.h"
#include "platform/reflect.h"

namespace mk {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::pair<std::string, StoreValue>>;

Rows RowsOf(const KeyValueStore& store) {
    Rows rows;
    for (const StoreEntry& entry : store.Entries()) rows.emplace_back(entry.key, entry.value);
    return rows;
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<fs::path> FilesStartingWith(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> found;
    for (const auto& item : fs::directory_iterator(dir))
        if (item.path().filename().string().starts_with(prefix)) found.push_back(item.path());
    return found;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
               ("mk-store-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        log_.SetEcho(false);
        log_.SetCapture(true);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::unique_ptr<KeyValueStore> Open(const fs::path& file) {
        auto store = KeyValueStore::OpenFile(file, log_);
        EXPECT_NE(store, nullptr) << "could not open " << file;
        return store;
    }

    fs::path dir_;
    Log log_;
};

// What a single key reads back as after a sequence of writes, with fallbacks 7 and "fb".
TEST_F(StoreTest, TypedReadsFollowTheLastWrite) {
    struct Case {
        const char* name;
        std::function<void(KeyValueStore&)> write;
        bool has;
        int32_t asInt;
        std::string asString;
    };
    const std::vector<Case> cases = {
        {"never written", [](KeyValueStore&) {}, false, 7, "fb"},
        {"integer", [](KeyValueStore& s) { s.SetInt("k", -42); }, true, -42, "fb"},
        {"zero is a value", [](KeyValueStore& s) { s.SetInt("k", 0); }, true, 0, "fb"},
        {"digits as string are not parsed", [](KeyValueStore& s) { s.SetString("k", "12"); }, true,
         7, "12"},
        {"empty string is a value", [](KeyValueStore& s) { s.SetString("k", ""); }, true, 7, ""},
        {"integer replaces string",
         [](KeyValueStore& s) {
             s.SetString("k", "old");
             s.SetInt("k", 5);
         },
         true, 5, "fb"},
        {"string replaces integer",
         [](KeyValueStore& s) {
             s.SetInt("k", 5);
             s.SetString("k", "new");
         },
         true, 7, "new"},
        {"deleted",
         [](KeyValueStore& s) {
             s.SetInt("k", 5);
             s.DeleteKey("k");
         },
         false, 7, "fb"},
        {"deleted by delete-all",
         [](KeyValueStore& s) {
             s.SetString("k", "x");
             s.DeleteAll();
         },
         false, 7, "fb"},
        {"other key untouched",
         [](KeyValueStore& s) {
             s.SetInt("k2", 9);
             s.SetString("K", "upper");
             s.DeleteKey("k");
         },
         false, 7, "fb"},
    };

    auto check = [](const KeyValueStore& store, const Case& c, const char* where) {
        SCOPED_TRACE(std::string(c.name) + " / " + where);
        EXPECT_EQ(store.HasKey("k"), c.has);
        EXPECT_EQ(store.GetInt("k", 7), c.asInt);
        EXPECT_EQ(store.GetString("k", "fb"), c.asString);
        int entriesForKey = 0;
        for (const StoreEntry& entry : store.Entries()) entriesForKey += entry.key == "k";
        EXPECT_EQ(entriesForKey, c.has ? 1 : 0);
    };

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        auto memory = KeyValueStore::InMemory();
        c.write(*memory);
        check(*memory, c, "in memory");
        EXPECT_TRUE(memory->File().empty());

        const fs::path file = dir_ / ("case" + std::to_string(i) + ".sqlite");
        {
            auto store = Open(file);
            ASSERT_NE(store, nullptr);
            EXPECT_EQ(store->File(), file);
            c.write(*store);
            check(*store, c, "file");
        }
        auto reopened = Open(file);
        ASSERT_NE(reopened, nullptr);
        check(*reopened, c, "file after reopen");
    }
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(StoreTest, ValuesAndDeletionsSurviveReopen) {
    const fs::path file = dir_ / "nested" / "deeper" / "progress.sqlite";  // folders made on open
    const std::string nul("a\0b", 3);
    const std::string longText(100000, 'x');
    Rows expected = {
        {"", std::string("empty key")},
        {"\"double\"", std::string("it's \"quoted\"")},
        {"'); DROP TABLE kv; --", int32_t{1}},
        {"long", longText},
        {"max", std::numeric_limits<int32_t>::max()},
        {"min", std::numeric_limits<int32_t>::min()},
        {"minus one", int32_t{-1}},
        {"nul", nul},
        {"zero", int32_t{0}},
        {"\xC3\xA9tage \xE5\x9F\x8E", std::string("Zo\xC3\xAB \xF0\x9F\x8F\xB0 \xE5\x9F\x8E")},
    };
    {
        auto store = Open(file);
        ASSERT_NE(store, nullptr);
        for (const auto& [key, value] : expected) {
            if (const auto* i = std::get_if<int32_t>(&value))
                store->SetInt(key, *i);
            else
                store->SetString(key, std::get<std::string>(value));
        }
        EXPECT_EQ(RowsOf(*store), expected);  // sorted by key, as listed
    }
    {
        auto store = Open(file);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(RowsOf(*store), expected);
        EXPECT_EQ(store->GetString("nul").size(), 3u);

        store->DeleteKey("min");
        store->DeleteKey("not there");
        store->SetString("zero", "now text");
        std::erase_if(expected, [](const auto& row) { return row.first == "min"; });
        for (auto& [key, value] : expected)
            if (key == "zero") value = std::string("now text");
        EXPECT_EQ(RowsOf(*store), expected);
    }
    {
        auto store = Open(file);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(RowsOf(*store), expected);
        store->DeleteAll();
        EXPECT_TRUE(store->Entries().empty());
    }
    {
        auto store = Open(file);
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(store->Entries().empty());
        store->SetInt("after clear", 3);
    }
    auto store = Open(file);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(RowsOf(*store), (Rows{{"after clear", int32_t{3}}}));
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(StoreTest, CorruptFileIsKeptAsideAndAFreshStoreStarts) {
    const fs::path file = StoreFileIn(dir_);
    std::string garbage;
    for (int i = 0; i < 3000; ++i) garbage += static_cast<char>((i * 7919 + 13) % 256);
    const std::string laterGarbage = "this was never a database\n" + garbage;

    std::vector<std::pair<fs::path, std::string>> keptAside;
    for (const std::string& bytes : {garbage, laterGarbage}) {
        SCOPED_TRACE(bytes.size());
        WriteBytes(file, bytes);
        log_.Clear();
        const auto before = FilesStartingWith(dir_, "progress.sqlite.corrupt-");
        {
            auto store = Open(file);
            ASSERT_NE(store, nullptr);
            EXPECT_TRUE(store->Entries().empty());
            store->SetString("fresh", "start");
        }

        // Exactly one new file sits aside, holds the original bytes, and is named in the error.
        auto after = FilesStartingWith(dir_, "progress.sqlite.corrupt-");
        ASSERT_EQ(after.size(), before.size() + 1);
        std::erase_if(after, [&](const fs::path& p) { return std::ranges::count(before, p) > 0; });
        ASSERT_EQ(after.size(), 1u);
        const fs::path aside = after.front();
        keptAside.emplace_back(aside, bytes);
        for (const auto& [kept, keptBytes] : keptAside) EXPECT_EQ(ReadBytes(kept), keptBytes);

        ASSERT_EQ(log_.Lines().size(), 1u);
        EXPECT_EQ(log_.Lines()[0].level, LogLevel::Error);
        const std::string& line = log_.Lines()[0].text;
        EXPECT_TRUE(line.starts_with("progress store " + file.string() + " is unreadable ("))
            << line;
        EXPECT_NE(line.find("kept it as " + aside.string() + " and started a fresh one"),
                  std::string::npos)
            << line;

        // The fresh store is a working store: its write survives a reopen without complaint.
        log_.Clear();
        auto reopened = Open(file);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(RowsOf(*reopened), (Rows{{"fresh", std::string("start")}}));
        EXPECT_TRUE(log_.Lines().empty());
    }
}

TEST_F(StoreTest, FailedWritesAreLoggedAndLeaveTheCacheAsOnDisk) {
    const fs::path sub = dir_ / "sub";
    const fs::path file = sub / "progress.sqlite";
    auto store = Open(file);
    ASSERT_NE(store, nullptr);
    store->SetInt("gold", 10);
    store->SetString("name", "keep");

    // With its folder gone, SQLite cannot create the journal a write needs.
    fs::remove_all(sub);
    store->SetInt("gold", 99);
    store->SetString("new", "x");
    store->DeleteKey("name");
    store->DeleteAll();

    EXPECT_EQ(RowsOf(*store), (Rows{{"gold", int32_t{10}}, {"name", std::string("keep")}}));
    ASSERT_EQ(log_.Lines().size(), 4u);
    for (const LogLine& line : log_.Lines()) {
        EXPECT_EQ(line.level, LogLevel::Error);
        EXPECT_NE(line.text.find(file.string()), std::string::npos) << line.text;
        EXPECT_TRUE(line.text.ends_with(")")) << line.text;  // the SQLite reason closes it
    }

    // A store whose folder cannot even be made is refused with a reason.
    log_.Clear();
    WriteBytes(dir_ / "plain-file", "x");
    EXPECT_EQ(KeyValueStore::OpenFile(dir_ / "plain-file" / "progress.sqlite", log_), nullptr);
    ASSERT_EQ(log_.Lines().size(), 1u);
    EXPECT_EQ(log_.Lines()[0].level, LogLevel::Error);
    EXPECT_EQ(ReadBytes(dir_ / "plain-file"), "x");
}

// Another connection to the same file (the game killed and started again, a hand edit).
void ExecOn(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error != nullptr ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

TEST_F(StoreTest, SetIntsWritesEveryKeyOrNone) {
    const fs::path file = dir_ / "progress.sqlite";
    auto store = Open(file);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->SetInts({{"Level", 1}, {"LevelsIndex", 1}}));
    ASSERT_TRUE(store->SetInts({{"Level", 2}, {"LevelsIndex", 2}}));
    EXPECT_EQ(RowsOf(*Open(file)), (Rows{{"Level", int32_t{2}}, {"LevelsIndex", int32_t{2}}}));

    // The second key's write is refused by the file itself: the first one must not stay.
    ExecOn(file,
           "CREATE TRIGGER refuse BEFORE INSERT ON kv WHEN NEW.key = 'LevelsIndex' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(store->SetInts({{"Level", 3}, {"LevelsIndex", 3}}));
    const Rows before{{"Level", int32_t{2}}, {"LevelsIndex", int32_t{2}}};
    EXPECT_EQ(RowsOf(*store), before);
    EXPECT_EQ(RowsOf(*Open(file)), before);
    ASSERT_FALSE(log_.Lines().empty());
    EXPECT_NE(log_.Lines()[0].text.find("LevelsIndex"), std::string::npos) << log_.Lines()[0].text;

    // Separate writes would have left the two one apart, which is what the batch prevents.
    store->SetInt("Level", 3);
    store->SetInt("LevelsIndex", 3);
    EXPECT_EQ(RowsOf(*Open(file)), (Rows{{"Level", int32_t{3}}, {"LevelsIndex", int32_t{2}}}));

    // Once the file accepts writes again the batch goes through, and the store stays usable.
    ExecOn(file, "DROP TRIGGER refuse");
    EXPECT_TRUE(store->SetInts({{"Level", 4}, {"LevelsIndex", 4}}));
    store->SetString("name", "after");
    EXPECT_EQ(RowsOf(*Open(file)),
              (Rows{{"Level", int32_t{4}}, {"LevelsIndex", int32_t{4}}, {"name", std::string("after")}}));
}

// A purchase writes the coins paid, the raised price, the owned count and the unlock together:
// a refused string write takes the integers of the same batch back with it.
TEST_F(StoreTest, SetValuesWritesIntegersAndStringsTogetherOrNone) {
    const fs::path file = dir_ / "progress.sqlite";
    auto store = Open(file);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->SetValues({{"Coins", int32_t{100}}, {"MageLock", std::string("Locked")}}));
    ExecOn(file,
           "CREATE TRIGGER refuse BEFORE INSERT ON kv WHEN NEW.key = 'MageLock' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(store->SetValues({{"Coins", int32_t{50}}, {"Mage", int32_t{1}}, {"MageLock", std::string("Unlocked")}}));
    const Rows before{{"Coins", int32_t{100}}, {"MageLock", std::string("Locked")}};
    EXPECT_EQ(RowsOf(*store), before);
    EXPECT_EQ(RowsOf(*Open(file)), before);

    ExecOn(file, "DROP TRIGGER refuse");
    EXPECT_TRUE(store->SetValues({{"Coins", int32_t{50}}, {"Mage", int32_t{1}}, {"MageLock", std::string("Unlocked")}}));
    EXPECT_EQ(RowsOf(*Open(file)),
              (Rows{{"Coins", int32_t{50}}, {"Mage", int32_t{1}}, {"MageLock", std::string("Unlocked")}}));
}

TEST_F(StoreTest, DefaultDataDirectoryFollowsTheUserDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    const fs::path data = DefaultDataDirectory();
    if (old != nullptr)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");

    EXPECT_TRUE(fs::is_directory(data)) << data;
    EXPECT_EQ(fs::relative(data, dir_).begin()->string(), "mergekeep") << data;
}

}  // namespace
}  // namespace mk
