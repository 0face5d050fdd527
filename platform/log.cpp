/*
 * Sends each line to stderr, to a bounded list in memory, or to both, as two independent switches
 * decide; searches see only the lines that the list still holds.
 */
#include "platform/log.h"

#include <cstdio>

namespace mk {

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
    if (echo_) {
        std::fprintf(stderr, "%s%.*s\n", level == LogLevel::Error ? "error: " : "",
                     static_cast<int>(text.size()), text.data());
    }
    if (!capture_) return;
    // Lines are added only here, one at a time, so a test for equality is enough to hold the
    // limit.
    if (lines_.size() == kKeptLines) {
        lines_.pop_front();
        ++dropped_;
    }
    lines_.push_back({level, std::string(text)});
}

bool Log::Contains(std::string_view text, LogLevel level) const {
    for (const auto& line : lines_)
        if (line.level == level && line.text.find(text) != std::string::npos) return true;
    return false;
}

bool Log::Contains(std::string_view text) const {
    return Contains(text, LogLevel::Info) || Contains(text, LogLevel::Error);
}

}  // namespace mk
