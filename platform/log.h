#pragma once
// The game's log: normal and error lines. Lines go to stderr (so a headless run's report on
// stdout stays clean) and, when capture is on, into a list that tests and reports read: the
// last kKeptLines lines, so a long run's log does not grow without end.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace mk {

enum class LogLevel { Info, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    void Info(std::string_view text);
    void Error(std::string_view text);

    static constexpr size_t kKeptLines = 10000;

    // Capture keeps the latest lines for later inspection; echo writes lines to stderr.
    void SetCapture(bool on) { capture_ = on; }
    void SetEcho(bool on) { echo_ = on; }
    // The captured lines, oldest first: at most kKeptLines, the older ones dropped.
    const std::deque<LogLine>& Lines() const { return lines_; }
    // How many captured lines were dropped to keep the tail bounded.
    uint64_t dropped() const { return dropped_; }
    bool Contains(std::string_view text, LogLevel level) const;
    bool Contains(std::string_view text) const;
    void Clear() {
        lines_.clear();
        dropped_ = 0;
    }

private:
    void Write(LogLevel level, std::string_view text);
    std::deque<LogLine> lines_;
    uint64_t dropped_ = 0;
    bool capture_ = true;
    bool echo_ = true;
};

}  // namespace mk
