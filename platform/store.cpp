#include "platform/store.h"

#include <sqlite3.h>

#include <limits>
#include <map>
#include <system_error>

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/store_files.h"

namespace fs = std::filesystem;

namespace mk {

namespace {

// The `kind` column: which of the two value columns holds the key's value.
constexpr int kKindInt = 0;
constexpr int kKindString = 1;

// How long a store held by another process is waited for before it is refused.
constexpr int64_t kBusyTimeoutMs = 2000;
// PRAGMA synchronous reads EXTRA back as this number.
constexpr int kSynchronousExtra = 3;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS kv("
    "key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ival INTEGER, sval TEXT)";

struct ExpectedColumn {
    const char* name;
    const char* type;
};
constexpr ExpectedColumn kColumns[] = {
    {"key", "TEXT"}, {"kind", "INTEGER"}, {"ival", "INTEGER"}, {"sval", "TEXT"}};

// Owns one prepared statement for the life of the connection.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { Reset(); }

    bool Prepare(sqlite3* db, const char* sql) {
        Reset();
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) ==
               SQLITE_OK;
    }
    void Reset() {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

std::string ColumnText(sqlite3_stmt* stmt, int col) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    if (text == nullptr) return {};
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
}

bool BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8) == SQLITE_OK;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           sqlite3_strnicmp(a.data(), b.data(), static_cast<int>(a.size())) == 0;
}

// Why a file could not be opened as a store. Only a file that is plainly not a readable store
// of ours is moved aside; anything that may be a healthy store kept from us for now (a lock,
// permissions, a full disk, an I/O error) is left exactly as it is.
enum class OpenFailure { None, NotOurs, Refused };

// SQLite's own verdict on a failed call: the file is not a database or is damaged.
bool SaysNotOurs(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

}  // namespace

struct KeyValueStore::Backend {
    fs::path file;
    Log* log = nullptr;
    sqlite3* db = nullptr;  // null for an in-memory store
    Statement put;
    Statement remove;
    Statement removeAll;
    std::map<std::string, StoreValue> cache;
    // Set by the checks when the file itself shows it is not a store of ours.
    bool notOurs = false;
    bool hasTable = false;  // the file holds a kv table already (else it is a new store)

    ~Backend() { Close(); }

    void Close() {
        put.Reset();
        remove.Reset();
        removeAll.Reset();
        if (db != nullptr) sqlite3_close(db);
        db = nullptr;
        cache.clear();
    }

    std::string Message() const { return db != nullptr ? sqlite3_errmsg(db) : "out of memory"; }

    bool Exec(const char* sql, std::string& reason) {
        char* error = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
        if (db != nullptr && SaysNotOurs(sqlite3_extended_errcode(db))) notOurs = true;
        reason = error != nullptr ? error : Message();
        sqlite3_free(error);
        return false;
    }

    // The reason of the last failed SQLite call, noting whether it says the file is damaged.
    std::string Failed() {
        if (db != nullptr && SaysNotOurs(sqlite3_extended_errcode(db))) notOurs = true;
        return Message();
    }

    // Opens `file`, checks it and loads every row. On failure everything is closed again
    // (so the file can be moved) and `reason` says what went wrong.
    OpenFailure Open(std::string& reason) {
        notOurs = false;
        hasTable = false;
        if (TryOpen(reason)) return OpenFailure::None;
        Close();
        return notOurs ? OpenFailure::NotOurs : OpenFailure::Refused;
    }

    bool TryOpen(std::string& reason) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (const int rc = sqlite3_open_v2(file.string().c_str(), &db, flags, nullptr); rc != SQLITE_OK) {
            notOurs = SaysNotOurs(rc);
            reason = Message();
            return false;
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, static_cast<int>(kBusyTimeoutMs));
        // Read-only checks first: nothing is written to a file before it is known to be ours.
        if (!QuickCheck(reason) || !CheckShape(reason)) return false;
        if (sqlite3_db_readonly(db, "main") == 1) {
            reason = "it is read-only";
            return false;
        }
        if (hasTable && !Load(reason)) return false;
        if (!SetJournalMode(reason)) return false;
        // A new store's first real write is making its table; a store that has one is probed.
        if (hasTable && !ProbeWrite(reason)) return false;
        if (!SetDurability(reason) || !Exec(kCreateTable, reason)) return false;
        if (!put.Prepare(db, "INSERT OR REPLACE INTO kv(key, kind, ival, sval) VALUES(?1, ?2, ?3, ?4)") ||
            !remove.Prepare(db, "DELETE FROM kv WHERE key = ?1") ||
            !removeAll.Prepare(db, "DELETE FROM kv")) {
            reason = Message();
            return false;
        }
        return true;
    }

    // One real write that changes nothing (the header's user version set to what it is), so a
    // store that could be read but not written (its folder read-only, another process holding
    // it) is refused now, not at the player's first purchase. It makes and deletes the journal
    // and rewrites the first page as every commit does, but without waiting for the disk
    // (synchronous=OFF until SetDurability; each wait is milliseconds of a start): the page it
    // rewrites differs from what the store holds only in the header's change counters, all in
    // the file's first sector, so whether or not it reaches the disk before a power cut, the
    // file holds the same store. A player's writes come after SetDurability and wait in full.
    bool ProbeWrite(std::string& reason) {
        if (!Exec("PRAGMA synchronous=OFF", reason)) return false;
        Statement version;
        if (!version.Prepare(db, "PRAGMA user_version") || sqlite3_step(version.get()) != SQLITE_ROW) {
            reason = Failed();
            return false;
        }
        const std::string sql = "PRAGMA user_version=" + std::to_string(sqlite3_column_int(version.get(), 0));
        version.Reset();
        if (Exec(sql.c_str(), reason)) return true;
        reason = "it cannot be written (" + reason + ")";
        return false;
    }

    bool QuickCheck(std::string& reason) {
        Statement check;
        if (!check.Prepare(db, "PRAGMA quick_check")) {
            reason = Failed();
            return false;
        }
        std::string problems;
        int rc;
        while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
            const std::string line = ColumnText(check.get(), 0);
            if (line == "ok") continue;
            if (!problems.empty()) problems += "; ";
            problems += line;
        }
        if (rc != SQLITE_DONE) {
            reason = Failed();
            return false;
        }
        if (!problems.empty()) {
            notOurs = true;
            reason = "integrity check failed: " + problems;
            return false;
        }
        return true;
    }

    bool CheckShape(std::string& reason) {
        Statement tables;
        if (!tables.Prepare(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'") ||
            sqlite3_step(tables.get()) != SQLITE_ROW) {
            reason = Failed();
            return false;
        }
        const int tableCount = sqlite3_column_int(tables.get(), 0);

        Statement info;
        if (!info.Prepare(db, "PRAGMA table_info(kv)")) {
            reason = Failed();
            return false;
        }
        size_t column = 0;
        bool matches = true;
        int rc;
        while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
            // table_info columns: cid, name, type, notnull, dflt_value, pk
            if (column >= std::size(kColumns)) {
                matches = false;
                break;
            }
            const ExpectedColumn& expected = kColumns[column];
            const bool isKey = column == 0;
            if (!EqualsIgnoringCase(ColumnText(info.get(), 1), expected.name) ||
                !EqualsIgnoringCase(ColumnText(info.get(), 2), expected.type) ||
                (sqlite3_column_int(info.get(), 5) != 0) != isKey)
                matches = false;
            ++column;
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            reason = Failed();
            return false;
        }
        hasTable = column > 0;
        if (column == 0) {
            // No kv table: fine for a new file, but a database full of other tables is not ours.
            if (tableCount == 0) return true;
            notOurs = true;
            reason = "it holds other tables but no kv table";
            return false;
        }
        if (!matches || column != std::size(kColumns)) {
            notOurs = true;
            reason = "its kv table has the wrong columns";
            return false;
        }
        return true;
    }

    // A rollback journal that is deleted to commit.
    bool SetJournalMode(std::string& reason) {
        Statement mode;
        if (!mode.Prepare(db, "PRAGMA journal_mode=DELETE") ||
            sqlite3_step(mode.get()) != SQLITE_ROW) {
            reason = Failed();
            return false;
        }
        if (!EqualsIgnoringCase(ColumnText(mode.get(), 0), "delete")) {
            reason = "its journal mode cannot be set";
            return false;
        }
        return true;
    }

    // Every commit from here on waits for the disk, the folder synced after the journal's
    // delete (synchronous=EXTRA): a commit that returned survives a power cut right after it.
    // FULL alone syncs the journal and the database but not the folder, so the deleted journal
    // could come back and roll the commit back.
    bool SetDurability(std::string& reason) {
        if (!Exec("PRAGMA synchronous=EXTRA", reason)) return false;
        Statement check;
        if (!check.Prepare(db, "PRAGMA synchronous") || sqlite3_step(check.get()) != SQLITE_ROW ||
            sqlite3_column_int(check.get(), 0) != kSynchronousExtra) {
            reason = "its durability setting cannot be made";
            return false;
        }
        return true;
    }

    bool Load(std::string& reason) {
        Statement rows;
        if (!rows.Prepare(db, "SELECT key, kind, ival, sval FROM kv")) {
            reason = Failed();
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
            sqlite3_stmt* row = rows.get();
            // The type before any read: reading a column as text converts it.
            if (sqlite3_column_type(row, 0) != SQLITE_TEXT) {
                notOurs = true;
                reason = "a row has a key that is not text";
                return false;
            }
            std::string key = ColumnText(row, 0);
            const int kind = sqlite3_column_int(row, 1);
            if (kind == kKindInt && sqlite3_column_type(row, 2) == SQLITE_INTEGER) {
                const sqlite3_int64 value = sqlite3_column_int64(row, 2);
                if (value >= std::numeric_limits<int32_t>::min() &&
                    value <= std::numeric_limits<int32_t>::max()) {
                    cache.insert_or_assign(std::move(key), static_cast<int32_t>(value));
                    continue;
                }
            } else if (kind == kKindString && sqlite3_column_type(row, 3) == SQLITE_TEXT) {
                cache.insert_or_assign(std::move(key), ColumnText(row, 3));
                continue;
            }
            notOurs = true;
            reason = "key '" + key + "' holds a value of no known kind";
            return false;
        }
        if (rc != SQLITE_DONE) {
            reason = Failed();
            return false;
        }
        return true;
    }

    // Runs one prepared write to completion; logs and returns false when it did not commit.
    bool Run(Statement& statement, const std::string& what) {
        sqlite3_stmt* stmt = statement.get();
        const int rc = sqlite3_step(stmt);
        const bool ok = rc == SQLITE_DONE;
        if (!ok && log != nullptr)
            log->Error("progress store " + file.string() + ": could not " + what + " (" +
                       sqlite3_errmsg(db) + ")");
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return ok;
    }

    bool BindFailed(Statement& statement, const std::string& what) {
        if (log != nullptr)
            log->Error("progress store " + file.string() + ": could not " + what + " (" +
                       sqlite3_errmsg(db) + ")");
        sqlite3_reset(statement.get());
        sqlite3_clear_bindings(statement.get());
        return false;
    }

    bool WriteInt(const std::string& key, int32_t value) {
        if (db == nullptr) return true;
        const std::string what = "save '" + key + "'";
        sqlite3_stmt* stmt = put.get();
        if (!BindText(stmt, 1, key) || sqlite3_bind_int(stmt, 2, kKindInt) != SQLITE_OK ||
            sqlite3_bind_int(stmt, 3, value) != SQLITE_OK || sqlite3_bind_null(stmt, 4) != SQLITE_OK)
            return BindFailed(put, what);
        return Run(put, what);
    }

    bool WriteString(const std::string& key, const std::string& value) {
        if (db == nullptr) return true;
        const std::string what = "save '" + key + "'";
        sqlite3_stmt* stmt = put.get();
        if (!BindText(stmt, 1, key) || sqlite3_bind_int(stmt, 2, kKindString) != SQLITE_OK ||
            sqlite3_bind_null(stmt, 3) != SQLITE_OK || !BindText(stmt, 4, value))
            return BindFailed(put, what);
        return Run(put, what);
    }

    // Several writes under one BEGIN ... COMMIT; any failure rolls all of them back.
    bool WriteValues(const std::vector<StoreEntry>& values) {
        if (db == nullptr || values.empty()) return true;
        std::string reason;
        if (!Exec("BEGIN IMMEDIATE", reason)) {
            if (log != nullptr)
                log->Error("progress store " + file.string() + ": could not start a write (" + reason + ")");
            return false;
        }
        for (const StoreEntry& entry : values) {
            const auto* number = std::get_if<int32_t>(&entry.value);
            const bool written = number != nullptr ? WriteInt(entry.key, *number)
                                                   : WriteString(entry.key, std::get<std::string>(entry.value));
            if (written) continue;
            std::string ignored;
            Exec("ROLLBACK", ignored);
            return false;
        }
        if (Exec("COMMIT", reason)) return true;
        if (log != nullptr)
            log->Error("progress store " + file.string() + ": could not commit (" + reason + ")");
        std::string ignored;
        if (sqlite3_get_autocommit(db) == 0) Exec("ROLLBACK", ignored);
        return false;
    }

    bool Erase(const std::string& key) {
        if (db == nullptr) return true;
        const std::string what = "delete '" + key + "'";
        if (!BindText(remove.get(), 1, key)) return BindFailed(remove, what);
        return Run(remove, what);
    }

    bool EraseAll() {
        if (db == nullptr) return true;
        return Run(removeAll, "delete every key");
    }
};

KeyValueStore::KeyValueStore() : backend_(std::make_unique<Backend>()) {}
KeyValueStore::~KeyValueStore() = default;

std::unique_ptr<KeyValueStore> KeyValueStore::InMemory() {
    return std::unique_ptr<KeyValueStore>(new KeyValueStore());
}

std::unique_ptr<KeyValueStore> KeyValueStore::OpenFile(const fs::path& file, Log& log) {
    std::unique_ptr<KeyValueStore> store(new KeyValueStore());
    Backend& backend = *store->backend_;
    backend.file = file;
    backend.log = &log;
    const std::string name = file.string();

    std::error_code ec;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), ec);
        if (ec) {
            log.Error("progress store " + name + " cannot be created: its folder " +
                      file.parent_path().string() + " cannot be made (" + ec.message() + ")");
            return nullptr;
        }
    }

    // A file that cannot even be looked at (its folder unreadable) may well be there.
    std::error_code statError;
    const bool existed = fs::exists(fs::symlink_status(file, statError)) ||
                         (statError && statError != std::errc::no_such_file_or_directory);
    std::string reason;
    const OpenFailure failure = backend.Open(reason);
    if (failure == OpenFailure::None) return store;
    if (!existed) {
        log.Error("progress store " + name + " cannot be created (" + reason + ")");
        return nullptr;
    }
    if (failure == OpenFailure::Refused) {
        log.Error("progress store " + name + " cannot be used (" + reason + "); left as it is");
        return nullptr;
    }

    // The file is there but unusable: keep it (and any journal) under a new name, never delete it.
    std::string moveError;
    const std::optional<fs::path> moved = MoveStoreAside(file, moveError);
    if (!moved) {
        log.Error("progress store " + name + " is unreadable (" + reason + ")" + moveError);
        return nullptr;
    }
    const fs::path& aside = *moved;

    std::string freshReason;
    if (backend.Open(freshReason) != OpenFailure::None) {
        log.Error("progress store " + name + " is unreadable (" + reason + "); kept it as " +
                  aside.string() + " but a fresh one cannot be created (" + freshReason + ")");
        return nullptr;
    }
    log.Error("progress store " + name + " is unreadable (" + reason + "); kept it as " +
              aside.string() + " and started a fresh one");
    return store;
}

bool KeyValueStore::HasKey(const std::string& key) const { return backend_->cache.contains(key); }

int32_t KeyValueStore::GetInt(const std::string& key, int32_t fallback) const {
    const auto it = backend_->cache.find(key);
    if (it == backend_->cache.end()) return fallback;
    const auto* value = std::get_if<int32_t>(&it->second);
    return value != nullptr ? *value : fallback;
}

std::string KeyValueStore::GetString(const std::string& key, const std::string& fallback) const {
    const auto it = backend_->cache.find(key);
    if (it == backend_->cache.end()) return fallback;
    const auto* value = std::get_if<std::string>(&it->second);
    return value != nullptr ? *value : fallback;
}

// A write of the value (and type) the key already holds changes nothing on disk: skip it.
void KeyValueStore::SetInt(const std::string& key, int32_t value) {
    const auto it = backend_->cache.find(key);
    if (it != backend_->cache.end()) {
        const auto* held = std::get_if<int32_t>(&it->second);
        if (held != nullptr && *held == value) return;
    }
    if (backend_->WriteInt(key, value)) backend_->cache.insert_or_assign(key, value);
}

void KeyValueStore::SetString(const std::string& key, const std::string& value) {
    const auto it = backend_->cache.find(key);
    if (it != backend_->cache.end()) {
        const auto* held = std::get_if<std::string>(&it->second);
        if (held != nullptr && *held == value) return;
    }
    if (backend_->WriteString(key, value)) backend_->cache.insert_or_assign(key, value);
}

bool KeyValueStore::SetInts(std::initializer_list<std::pair<std::string, int32_t>> values) {
    std::vector<StoreEntry> entries;
    for (const auto& [key, value] : values) entries.push_back({key, value});
    return SetValues(entries);
}

bool KeyValueStore::SetValues(const std::vector<StoreEntry>& values) {
    std::vector<StoreEntry> changed;
    for (const StoreEntry& entry : values) {
        const auto it = backend_->cache.find(entry.key);
        if (it == backend_->cache.end() || it->second != entry.value) changed.push_back(entry);
    }
    if (!backend_->WriteValues(changed)) return false;
    for (const StoreEntry& entry : changed) backend_->cache.insert_or_assign(entry.key, entry.value);
    return true;
}

void KeyValueStore::DeleteKey(const std::string& key) {
    if (!backend_->cache.contains(key)) return;
    if (backend_->Erase(key)) backend_->cache.erase(key);
}

void KeyValueStore::DeleteAll() {
    if (backend_->EraseAll()) backend_->cache.clear();
}

std::vector<StoreEntry> KeyValueStore::Entries() const {
    std::vector<StoreEntry> entries;
    entries.reserve(backend_->cache.size());
    for (const auto& [key, value] : backend_->cache) entries.push_back({key, value});
    return entries;
}

const fs::path& KeyValueStore::File() const { return backend_->file; }

}  // namespace mk
