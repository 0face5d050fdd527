#pragma once
// The game's log: normal and error lines. Lines go to stderr (so a headless run's report on
// stdout stays clean) and, when capture is on, into a list that tests read.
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

    // Capture keeps every line for later inspection; echo writes lines to stderr.
    void SetCapture(bool on) { capture_ = on; }
    void SetEcho(bool on) { echo_ = on; }
    const std::vector<LogLine>& Lines() const { return lines_; }
    bool Contains(std::string_view text, LogLevel level) const;
    bool Contains(std::string_view text) const;
    void Clear() { lines_.clear(); }

private:
    void Write(LogLevel level, std::string_view text);
    std::vector<LogLine> lines_;
    bool capture_ = true;
    bool echo_ = true;
};

}  // namespace mk
