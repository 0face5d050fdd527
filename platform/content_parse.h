#pragma once
// Parsing one content file's text into JSON without trusting it. Objects and arrays nested
// deeper than kMaxContentDepth are refused, so the loader's walks over a file (objects and their
// children, variant overrides, references) never run out of stack on a hostile file, and a
// number too large for a double is a problem at its JSON pointer instead of an exception.
// Only the content loader's files include this.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace mk::content_detail {

inline constexpr int kMaxContentDepth = 256;

struct ParseFailure {
    std::string pointer;  // where the text breaks ("" when only a line and column can say)
    std::string message;
};

// Fills `out` from `text`, or says why it cannot (then `out` is left null).
std::optional<ParseFailure> ParseContentText(const std::string& text, nlohmann::json& out);

}  // namespace mk::content_detail
