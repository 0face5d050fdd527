#pragma once
// Runs the real mergekeep executable with a command line and collects what it prints.
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace mk::testing {

struct BinaryResult {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;  // stdout (stderr is dropped)
};

// Runs a shell command line and keeps its standard output and exit status.
inline BinaryResult RunCommand(const std::string& cmd) {
    BinaryResult r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

inline BinaryResult RunGame(const std::string& args) {
    return RunCommand(std::string(MK_BINARY) + " " + args + " 2>/dev/null");
}

// The report is the last line of a headless run.
inline nlohmann::json LastJsonLine(const std::string& out) {
    const auto end = out.find_last_not_of('\n');
    const auto start = out.rfind('\n', end);
    return nlohmann::json::parse(out.substr(start == std::string::npos ? 0 : start + 1, end + 1));
}

}  // namespace mk::testing
