#pragma once
// The progress store's files on disk: moving an unusable store aside with the files SQLite
// keeps beside it, so a stale journal is never replayed into the fresh store.
#include <filesystem>
#include <optional>
#include <string>

namespace mk {

// Renames `file` and its sidecars to a free ".corrupt-<time>" name beside it and returns that
// name. On failure returns nothing, with `error` saying what could not be moved (text that
// follows the caller's own description of the store); a sidecar that stays behind keeps the
// moved database from being replaced by a fresh one.
std::optional<std::filesystem::path> MoveStoreAside(const std::filesystem::path& file, std::string& error);

}  // namespace mk
