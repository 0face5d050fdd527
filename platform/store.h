#pragma once
// The persistent key-value store: 32-bit integers and strings under string keys, typed.
// Reads come from an in-memory cache; every write goes straight to the backing SQLite file in
// its own committed transaction (SetInts, SetValues: several keys in one). A read of a missing key, or of a key that holds the other
// type, returns the caller's default.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace mk {

class Log;

using StoreValue = std::variant<int32_t, std::string>;

struct StoreEntry {
    std::string key;
    StoreValue value;
};

class KeyValueStore {
public:
    // A store that lives in memory only (tests, headless runs that must not touch progress).
    static std::unique_ptr<KeyValueStore> InMemory();
    // Opens (or creates) the SQLite store at `file`. A file that is not a readable store of ours
    // (not a database, damaged, of another shape) is renamed aside (the new name is logged as
    // an error) and a fresh store is started there. A store that may be healthy but cannot be
    // used now (locked by another process past the wait, read-only, unreadable) is left as it
    // is: nullptr with one error line, as when not even a fresh file can be created.
    static std::unique_ptr<KeyValueStore> OpenFile(const std::filesystem::path& file, Log& log);

    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    bool HasKey(const std::string& key) const;
    int32_t GetInt(const std::string& key, int32_t fallback = 0) const;
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    void SetInt(const std::string& key, int32_t value);
    void SetString(const std::string& key, const std::string& value);
    // Writes every pair in one transaction: after a crash or a failed write either all of them
    // are stored or none is. Returns false (with an error line) when nothing was written.
    bool SetInts(std::initializer_list<std::pair<std::string, int32_t>> values);
    // The same for integers and strings together; a later entry of a key wins over an earlier.
    bool SetValues(const std::vector<StoreEntry>& values);
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Every stored key with its value, sorted by key.
    std::vector<StoreEntry> Entries() const;
    // The file behind the store, empty for an in-memory store.
    const std::filesystem::path& File() const;

    struct Backend;

private:
    KeyValueStore();
    std::unique_ptr<Backend> backend_;
};

// The per-user data directory of the game (SDL's preference path), created when missing.
std::filesystem::path DefaultDataDirectory();
// The store file inside a data directory.
std::filesystem::path StoreFileIn(const std::filesystem::path& dataDir);

}  // namespace mk
