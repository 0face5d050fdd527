#pragma once
// What the test components were called with, in order: each call (or mark a test makes along
// the way) is one line of text, optionally with the engine's frame count and game time when it
// came. Components cannot be handed one, so each test file keeps its own recorder at file scope
// and clears it in its fixture. Engine-layer only: platform tests use it too.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace mk::testing {

class CallRecorder {
public:
    struct Entry {
        std::string what;
        uint64_t frame = 0;  // 0 and 0.0 when noted without an engine
        double time = 0;
    };

    void Note(std::string what) { entries_.push_back({std::move(what)}); }
    // The same, stamped with the engine's frame count and game time.
    void Note(const Engine& engine, std::string what) {
        entries_.push_back({std::move(what), engine.frameCount(), engine.time()});
    }

    // Every line so far, in order.
    std::vector<std::string> seen() const {
        std::vector<std::string> out;
        out.reserve(entries_.size());
        for (const Entry& e : entries_) out.push_back(e.what);
        return out;
    }
    // The same, and forgets them: the next Take() starts from here.
    std::vector<std::string> Take() {
        std::vector<std::string> out = seen();
        entries_.clear();
        return out;
    }
    bool Saw(std::string_view what) const {
        for (const Entry& e : entries_)
            if (e.what == what) return true;
        return false;
    }
    // The frames a line was noted at, in order.
    std::vector<uint64_t> FramesOf(std::string_view what) const {
        std::vector<uint64_t> out;
        for (const Entry& e : entries_)
            if (e.what == what) out.push_back(e.frame);
        return out;
    }

    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    const Entry& operator[](size_t i) const { return entries_.at(i); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

}  // namespace mk::testing
