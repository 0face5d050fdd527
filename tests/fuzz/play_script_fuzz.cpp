// The play-script parser on mutated copies of the shipped and tested scripts: any text must
// parse into steps and "line N: ..." errors, never bring the program down.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/play_script.h"
#include "fuzz/fuzz_target.h"

namespace fs = std::filesystem;

namespace mk::fuzz {

namespace {

std::vector<std::string> Seeds() {
    std::vector<std::string> seeds;
    for (const fs::path& dir : {fs::path(MK_SOURCE_DIR) / "tests/data/scripts", fs::path(MK_SOURCE_DIR) / "scripts"})
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".txt") {
                std::ifstream in(entry.path(), std::ios::binary);
                std::ostringstream text;
                text << in.rdbuf();
                seeds.push_back(text.str());
            }
    return seeds;
}

std::string Run(const std::string& input) {
    std::vector<std::string> errors;
    const app::PlayScript script = app::PlayScript::Parse(input, errors);
    for (const auto& error : errors)
        if (error.rfind("line ", 0) != 0) Fail("a script error that names no line: " + error);
    (void)script.startScene();
    return errors.empty() ? "parsed" : "with errors";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// Words the parser gives meaning to, and values at the edges of what it reads.
const char* const kWords[] = {
    "store", "seed", "scene", "press", "move", "release", "tap", "drag", "->", "frames", "wait",
    "seconds", "until", "within", "expect", "call", "ui", "object", "tag", "field", "component",
    "where", "screen", "offset", "count", "log", "==", "!=", "<", "<=", ">", ">=", "true", "false",
    "null", "\"", "\"\"", "\"a\\\"b\"", "#", ".", "..", "a.b.c", "UIManager.readyButton.1",
    "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
    "9223372036854775808", "1e400", "-1e400", "1e-400", "nan", "-nan", "inf", "-inf", "0x10",
    "1e308", "-0", "0.5", "", "\t", "\xff", "\xc3", "\xe2\x82", "\xed\xa0\x80", "\xc0\x80",
};

void Mutate(std::string& input, Rng& rng) {
    std::vector<std::string> lines = Lines(input);
    if (lines.empty()) lines.emplace_back();
    const size_t at = Pick(rng, lines.size());
    switch (Pick(rng, 6)) {
    case 0: {  // replace a word of a line
        std::string& line = lines[at];
        std::vector<size_t> starts{0};
        for (size_t i = 0; i < line.size(); ++i)
            if (line[i] == ' ') starts.push_back(i + 1);
        const size_t from = starts[Pick(rng, starts.size())];
        const size_t end = line.find(' ', from);
        line.replace(from, end == std::string::npos ? std::string::npos : end - from, kWords[Pick(rng, std::size(kWords))]);
        break;
    }
    case 1:  // insert a word
        lines[at].insert(Pick(rng, lines[at].size() + 1), std::string(" ") + kWords[Pick(rng, std::size(kWords))] + " ");
        break;
    case 2:  // a line of another place, or of another script
        lines.insert(lines.begin() + static_cast<long>(Pick(rng, lines.size() + 1)), lines[Pick(rng, lines.size())]);
        break;
    case 3:  // drop a line
        lines.erase(lines.begin() + static_cast<long>(at));
        break;
    case 4:  // a very long line
        lines[at] += std::string(1 + Pick(rng, 100000), Pick(rng, 2) == 0 ? 'a' : '.');
        break;
    default:  // swap two lines
        std::swap(lines[at], lines[Pick(rng, lines.size())]);
        break;
    }
    input = Joined(lines);
}

}  // namespace

const FuzzTarget kTarget{"play_script", Seeds, Run, Mutate};

}  // namespace mk::fuzz
