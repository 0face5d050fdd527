#include "platform/store_files.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include <sys/stat.h>

#include "platform/store.h"

namespace fs = std::filesystem;

namespace mk {

namespace {

std::string Timestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return buffer;
}

// The files SQLite may keep next to a database; they travel with it when it is moved aside.
constexpr const char* kSidecarSuffixes[] = {"-journal", "-wal", "-shm"};

fs::path WithSuffix(const fs::path& file, const std::string& suffix) {
    fs::path out = file;
    out += suffix;
    return out;
}

bool Exists(const fs::path& file) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(file, ec));
}

// A name next to `file` that neither the database nor any of its sidecars would collide with.
fs::path FreeCorruptName(const fs::path& file) {
    const std::string base = ".corrupt-" + Timestamp();
    for (int counter = 1;; ++counter) {
        const std::string suffix = counter == 1 ? base : base + "-" + std::to_string(counter);
        const fs::path candidate = WithSuffix(file, suffix);
        bool taken = Exists(candidate);
        for (const char* sidecar : kSidecarSuffixes)
            taken = taken || Exists(WithSuffix(candidate, sidecar));
        if (!taken) return candidate;
    }
}

}  // namespace

std::optional<fs::path> MoveStoreAside(const fs::path& file, std::string& error) {
    const fs::path aside = FreeCorruptName(file);
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
        error = " and could not be moved to " + aside.string() + " (" + ec.message() + "); leaving it untouched";
        return std::nullopt;
    }
    for (const char* sidecar : kSidecarSuffixes) {
        const fs::path from = WithSuffix(file, sidecar);
        if (!Exists(from)) continue;
        fs::rename(from, WithSuffix(aside, sidecar), ec);
        if (ec) {
            error = "; moved it to " + aside.string() + " but could not move " + from.string() + " (" +
                    ec.message() + "); not starting a fresh one";
            return std::nullopt;
        }
    }
    return aside;
}

// The per-user folder as the game has always found it on Linux: $XDG_DATA_HOME/mergekeep/mergekeep,
// else $HOME/.local/share/mergekeep/mergekeep (organisation and game are both "mergekeep"), a
// relative $XDG_DATA_HOME taken as it is. An empty $XDG_DATA_HOME counts as unset: taken as
// set it would put the progress in /mergekeep at the root of the disk.
fs::path DefaultDataDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    fs::path dir;
    if (xdg != nullptr && *xdg != '\0') dir = fs::path(xdg);
    else if (home != nullptr && *home != '\0') dir = fs::path(home) / ".local" / "share";
    if (dir.empty()) dir = fs::path("mergekeep");  // no home at all: keep progress beside the working folder
    else dir = dir / "mergekeep" / "mergekeep";
    // Each missing folder on the way is made private to the player (0700), as before.
    fs::path sofar;
    for (const fs::path& part : dir) {
        sofar /= part;
        if (part.empty() || part == sofar.root_path()) continue;
        ::mkdir(sofar.c_str(), 0700);  // an existing folder is fine; a failure shows when the store opens
    }
    return dir;
}

fs::path StoreFileIn(const fs::path& dataDir) { return dataDir / "progress.sqlite"; }

}  // namespace mk
