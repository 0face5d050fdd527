#pragma once
// Reading content files: listing a folder, reading a file's text, the name a scene file gives
// its scene, and reading a part of the content away from the game thread. Only the content
// loader's files include this.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/content_internal.h"

namespace mk::content_detail {

// Paths of content files, looked up by any text (a reference's path part) without a copy of it.
using ContentListing = std::set<std::string, std::less<>>;

// Every .json file under `dir`, as its path under it ("scenes/gameplay.json").
ContentListing ListContent(const std::filesystem::path& dir);

// The whole file, or its first `atMost` bytes; false with a sentence when it cannot be read.
bool ReadText(const std::filesystem::path& file, std::string& text, std::string& why,
              size_t atMost = std::numeric_limits<size_t>::max());

// The name a scene file gives its scene ({"scene": "GamePlay", ...}). The parse stops at that
// name, so a scene that writes it first costs a few bytes. Nothing for a file that is not a
// scene file or not valid JSON (reading it in full says why).
std::optional<std::string> SceneNameOf(const std::string& text);

// A part of the content once read: its files parsed, classified and, where their bases are
// among them, their variants resolved; no object is built yet.
struct ReadPart {
    std::map<std::string, File> files;
    std::vector<ContentProblem> problems;  // in the order found
};

// How far a reading is, shared by the reading thread (which counts) and the game thread
// (which shows it, waits for it or stops it).
class ReadProgress {
public:
    struct Now {
        int read = 0;
        int known = 0;  // grows as references name more files
        bool ended = false;
    };
    void Queued();
    void Read();
    void Ended();
    Now now() const;
    // Blocks until `files` files are read or the reading is over.
    Now WaitFor(int files) const;
    Now WaitForEnd() const;
    void Stop() { stop_.store(true, std::memory_order_relaxed); }
    bool stopped() const { return stop_.load(std::memory_order_relaxed); }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Now now_;
    std::atomic<bool> stop_{false};
};

// What to read: the `roots` and every listed file they refer to, directly or through others
// (a reference or a variant's base whose path, before any '#', is a listed file), or with
// `everything` every listed file; in both cases less the files in `earlier`.
struct PartRequest {
    std::filesystem::path dir;
    ContentListing listing;
    std::set<std::string> earlier;
    std::vector<std::string> roots;
    bool everything = false;
};

// Reads a part. It touches the disk, the request, the progress and what it returns, and
// nothing else (no engine, no library), so it may run on any thread while the game goes on.
ReadPart ReadContentPart(const PartRequest& request, ReadProgress& progress);

}  // namespace mk::content_detail
