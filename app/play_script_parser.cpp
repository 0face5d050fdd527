// Reading a play script: each line becomes one step, or a "line N: ..." sentence saying why it
// could not (the format is in README.md, "Play scripts").
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "app/play_script.h"
#include "app/script_values.h"
#include "platform/reflect.h"

namespace mk::app {

namespace {

using script::ParseInt;
using script::Split;

// One word, quoted string or operator of a line. The parse functions below work on index ranges
// [from, to) over a vector of these, so a line is cut up only once.
struct Token {
    std::string text;
    // Set when the text stood between quotes, which turns off its special meaning: a quoted "=="
    // is not an operator for IsOp, a quoted "5" is not a count for ParseCount, and LiteralOf makes
    // both Strings.
    bool quoted = false;
};

// The arrow "->" is cut out as a token of its own by Tokenize but is not a comparison, so it is
// left out here and the drag step looks for it itself.
bool IsOp(const Token& t) {
    return !t.quoted && (t.text == "==" || t.text == "!=" || t.text == "<" || t.text == "<=" ||
                         t.text == ">" || t.text == ">=");
}

// The first byte of `line` that does not belong to well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF), or npos. A script is text: such a byte is a broken line.
size_t FirstNonUtf8Byte(const std::string& line) {
    // Each round takes one whole character: the lead byte fixes how many bytes follow. For E2 82
    // AC, `more` is 2, both following bytes pass, and i moves on by 3.
    size_t i = 0;
    while (i < line.size()) {
        const auto b = static_cast<unsigned char>(line[i]);
        size_t more = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // the range of the byte after the lead
        if (b < 0x80) more = 0;
        else if (b >= 0xC2 && b <= 0xDF) more = 1;
        else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            // After E0, a second byte below A0 would encode a value that fits in two bytes (an
            // overlong form); the next line's limit of 9F after ED keeps out the surrogates U+D800
            // to U+DFFF.
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            // The same narrowing for four bytes: F0 needs at least 90 to be past U+FFFF, and F4 at
            // most 8F to stay within U+10FFFF.
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else return i;
        for (size_t k = 1; k <= more; ++k) {
            // A character cut short by the end of the line, or broken by a wrong following byte,
            // is reported at its lead byte, so the result is where the bad character starts.
            if (i + k >= line.size()) return i;
            const auto c = static_cast<unsigned char>(line[i + k]);
            if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return i;
        }
        i += more + 1;
    }
    return std::string::npos;
}

// Anything that is not one of the other five gives Eq, so callers check the token with IsOp first.
CompareOp OpOf(const std::string& s) {
    if (s == "!=") return CompareOp::Ne;
    if (s == "<") return CompareOp::Lt;
    if (s == "<=") return CompareOp::Le;
    if (s == ">") return CompareOp::Gt;
    if (s == ">=") return CompareOp::Ge;
    return CompareOp::Eq;
}

// Splits a line into words, quoted strings and operators; stops at a '#' outside quotes.
bool Tokenize(const std::string& line, std::vector<Token>& out, std::string& error) {
    size_t i = 0;
    const size_t n = line.size();
    // Length of the operator that starts at `at`, or 0 when there is none; `at` must be inside the
    // line. Two-character operators are tried first, or "<=" would come out as "<" and a stray
    // "=". A '-' counts only as part of "->", so -80 stays one word.
    auto opAt = [&](size_t at) -> size_t {
        if (at + 1 < n) {
            const std::string two = line.substr(at, 2);
            if (two == "->" || two == "==" || two == "!=" || two == "<=" || two == ">=") return 2;
        }
        return (line[at] == '<' || line[at] == '>') ? 1 : 0;
    };
    while (i < n) {
        const char c = line[i];
        // '\r' counts as blank because getline leaves it at the end of each line of a file with
        // CRLF endings.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            Token t{"", true};
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == '\\' && i + 1 < n) {
                    t.text += line[i + 1];
                    i += 2;
                } else if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    t.text += line[i++];
                }
            }
            // The string has to end on its own line, since only one line is passed in at a time.
            if (!closed) {
                error = "a quoted string is not closed";
                return false;
            }
            // An empty string "" is still pushed, so it counts as an argument in the token counts
            // that ParseStep checks.
            out.push_back(std::move(t));
        } else if (size_t len = opAt(i)) {
            out.push_back({line.substr(i, len), false});
            i += len;
        } else {
            Token t;
            // A word also ends where an operator, quote or '#' begins, so blanks around operators
            // are optional: `store.Coins>=10` gives the three tokens store.Coins, >= and 10.
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"' &&
                   line[i] != '#' && line[i] != '=' && line[i] != '!' && opAt(i) == 0)
                t.text += line[i++];
            // The branches above take every other character that can stop the loop at once.
            // Without this error an empty token would be pushed and i would never move on.
            if (t.text.empty()) {  // a lone '=' or '!'
                error = std::string("'") + line[i] + "' is not an operator (use ==, !=, <, <=, >, >=)";
                return false;
            }
            out.push_back(std::move(t));
        }
    }
    return true;
}

// The whole text must be a number: strtod stops early on "12abc", so the end pointer does not
// match. The finite check turns away "inf", "nan" and values that overflow, such as 1e999. `out`
// may be written even when the result is false.
bool ParseDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// A whole number from 0 up to the largest int. `out` is written only on success, so a default
// already in it survives a failed try.
bool ParseCount(const Token& t, int& out) {
    int64_t v = 0;
    if (t.quoted || !ParseInt(t.text, v) || v < 0 || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
}

// Never fails, since what fits no other kind is a String. Quotes are tested first: 10 is a Number
// but "10" a String, and true is a Bool but "true" a String. `number` has a meaning only when the
// kind is Number, because a failed ParseDouble may leave something in it.
ScriptLiteral LiteralOf(const Token& t) {
    ScriptLiteral l;
    l.text = t.text;
    l.quoted = t.quoted;
    if (t.quoted) {
        l.kind = ScriptLiteral::Kind::String;
    } else if (t.text == "true" || t.text == "false") {
        l.kind = ScriptLiteral::Kind::Bool;
        l.boolean = t.text == "true";
    } else if (t.text == "null") {
        l.kind = ScriptLiteral::Kind::Null;
    } else if (ParseDouble(t.text, l.number)) {
        l.kind = ScriptLiteral::Kind::Number;
    } else {
        l.kind = ScriptLiteral::Kind::String;  // a bare word: an enum member, a name
    }
    return l;
}

// Rebuilds text from the tokens, with one space between them and the quotes put back. Comments are
// gone by then, so `tap   ui "Play"  # go` reads `tap ui "Play"` in messages.
std::string Join(const std::vector<Token>& tokens, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to && i < tokens.size(); ++i) {
        if (!out.empty()) out += ' ';
        out += tokens[i].quoted ? "\"" + tokens[i].text + "\"" : tokens[i].text;
    }
    return out;
}

bool AnyEmpty(const std::vector<std::string>& parts) {
    for (const auto& p : parts)
        if (p.empty()) return true;
    return false;
}

// "Type.field.0" -> type and the field path.
bool ParseFieldPath(const Token& t, std::string& type, std::vector<std::string>& path, std::string& error) {
    // At least two parts are needed, so on success `path` holds at least the field name.
    // `GameManager.towers.0` gives the type GameManager and the path towers, 0.
    auto parts = Split(t.text, '.');
    if (t.quoted || parts.size() < 2 || AnyEmpty(parts)) {
        error = "'" + t.text + "' is not a field (write Type.field, e.g. GameManager.totalLevelCurrency)";
        return false;
    }
    type = parts[0];
    path.assign(parts.begin() + 1, parts.end());
    return true;
}

const char* kTargetHelp = "use ui NAME, object NAME, tag TAG [N], field Type.field[.I], component Type "
                          "[where field == value] [N] or screen X Y";

// Reads the target in tokens [from, to). `out` must be fresh, because names are appended to it and
// an index that is not written keeps its default of 0. `to` is a local copy that shrinks once the
// offset is taken off.
bool ParseTarget(const std::vector<Token>& t, size_t from, size_t to, ScriptTarget& out, std::string& error) {
    // Taken before the offset is cut off, so messages show the target with it.
    out.text = Join(t, from, to);
    // A trailing `offset DX DY` moves the point by reference-layout pixels.
    const char* offsetHelp = "'offset' takes two numbers, DX and DY in reference pixels (object Tile C3 offset 0 -80)";
    auto isOffset = [&](size_t i) { return i >= from && i < to && !t[i].quoted && t[i].text == "offset"; };
    // The offset has to go first, because ui and object names take all the words that are left.
    // `object Tile C3 offset 0 -80` becomes the name "Tile C3" and the offset (0, -80).
    if (to >= from + 3 && isOffset(to - 3)) {
        double dx = 0, dy = 0;
        if (t[to - 2].quoted || t[to - 1].quoted || !ParseDouble(t[to - 2].text, dx) || !ParseDouble(t[to - 1].text, dy)) {
            error = offsetHelp;
            return false;
        }
        out.offset = vec2(static_cast<float>(dx), static_cast<float>(dy));
        to -= 3;
    } else if ((to >= 1 && isOffset(to - 1)) || (to >= 2 && isOffset(to - 2))) {
        // `offset` as the last word or the last but one lacks a number. Without this check `ui
        // Play offset 5` would pass as an element named "Play offset 5".
        error = offsetHelp;
        return false;
    }
    // Reached by a bare `tap`, by a drag with nothing on one side of its arrow, and by a target
    // that is only an offset. Past this point `to - from - 1` cannot wrap below zero.
    if (from >= to) {
        error = std::string("a target is missing (") + kTargetHelp + ")";
        return false;
    }
    const std::string& kind = t[from].text;
    const size_t argc = to - from - 1;
    if (!t[from].quoted && (kind == "ui" || kind == "object")) {
        out.kind = kind == "ui" ? ScriptTarget::Kind::Ui : ScriptTarget::Kind::Object;
        // Names may hold spaces: the rest of the target is the name.
        for (size_t i = from + 1; i < to; ++i) out.name += (i > from + 1 ? " " : "") + t[i].text;
        // Catches both a bare `ui` and an empty quoted name.
        if (out.name.empty()) {
            error = "'" + kind + "' needs a name";
            return false;
        }
        return true;
    }
    if (!t[from].quoted && kind == "tag") {
        out.kind = ScriptTarget::Kind::Tag;
        // The count is parsed only when there is a second argument; `tag Enemy` alone keeps index
        // 0, the first match.
        if (argc < 1 || argc > 2 || (argc == 2 && !ParseCount(t[from + 2], out.index))) {
            error = "'tag' takes a tag and an optional index from 0 (tag Enemy 2)";
            return false;
        }
        out.name = t[from + 1].text;
        return true;
    }
    if (!t[from].quoted && kind == "field") {
        out.kind = ScriptTarget::Kind::Field;
        if (argc != 1) {
            error = "'field' takes one Type.field[.I] (field UIManager.readyButton)";
            return false;
        }
        return ParseFieldPath(t[from + 1], out.name, out.path, error);
    }
    if (!t[from].quoted && kind == "component") {
        out.kind = ScriptTarget::Kind::Component;
        if (argc < 1) {
            error = "'component' needs a type";
            return false;
        }
        out.name = t[from + 1].text;
        // i walks over the optional parts in their fixed order, filter then index. In `component
        // Tower where kind == Cannon 2`, the filter takes four tokens and leaves the 2 as index.
        size_t i = from + 2;
        if (i < to && !t[i].quoted && t[i].text == "where") {
            // The length test comes first because the tests after it, and the code below, read up
            // to t[i + 3].
            if (i + 3 >= to || !IsOp(t[i + 2]) || t[i + 1].quoted) {
                error = "'where' takes field OP value (where towerTypeButton == Cannon)";
                return false;
            }
            out.hasWhere = true;
            out.whereField = Split(t[i + 1].text, '.');
            out.whereOp = OpOf(t[i + 2].text);
            // The value is a single token, so one with spaces in it has to be quoted.
            out.whereValue = LiteralOf(t[i + 3]);
            i += 4;
        }
        if (i < to) {
            // Exactly one token may be left, and it must be a count; extra words are refused
            // rather than ignored.
            if (i + 1 != to || !ParseCount(t[i], out.index)) {
                error = "'" + Join(t, i, to) + "' after 'component " + out.name +
                        "' is not an index from 0";
                return false;
            }
        }
        return true;
    }
    if (!t[from].quoted && kind == "screen") {
        out.kind = ScriptTarget::Kind::Screen;
        double x = 0, y = 0;
        if (argc != 2 || !ParseDouble(t[from + 1].text, x) || !ParseDouble(t[from + 2].text, y)) {
            error = "'screen' takes two numbers, X and Y in reference pixels (screen 540 960)";
            return false;
        }
        out.screen = vec2(static_cast<float>(x), static_cast<float>(y));
        return true;
    }
    error = "'" + kind + "' is not a target (" + kTargetHelp + ")";
    return false;
}

bool ParseCondition(const std::vector<Token>& t, size_t from, size_t to, ScriptCondition& out, std::string& error) {
    out.text = Join(t, from, to);
    // `to` stands for "no operator found". The first unquoted operator splits the condition, so a
    // name or log line that contains one has to be quoted.
    size_t op = to;
    for (size_t i = from; i < to; ++i)
        if (IsOp(t[i])) {
            op = i;
            break;
        }
    // Needs something on the left and exactly one token on the right. For `expect store.Coins >=
    // 10` the range is [1, 4) and op is 2, so op + 2 equals 4. `gameState == Game Play` fails, as
    // its value would need quotes.
    if (op == to || op == from || op + 2 != to) {
        error = "a condition is VALUE OP LITERAL, e.g. store.Coins >= 10 (OP: ==, !=, <, <=, >, >=)";
        return false;
    }
    out.op = OpOf(t[op].text);
    out.literal = LiteralOf(t[op + 1]);
    ScriptValue& v = out.value;
    v.text = Join(t, from, op);
    const size_t n = op - from;
    // The conditional yields a new string even for an unquoted token, and binding it to the
    // reference keeps it alive to the end of the function. A quoted first token gives an empty
    // head, so it matches no keyword.
    const std::string& head = t[from].quoted ? std::string() : t[from].text;
    if (head == "field" && n == 2) {
        v.kind = ScriptValue::Kind::Field;
        return ParseFieldPath(t[from + 1], v.name, v.path, error);
    }
    // The length decides what `tag` means: `count tag Enemy` counts a tag, while `count tag`, with
    // two tokens, falls to the branch below and counts a type called tag.
    if (head == "count" && n == 3 && t[from + 1].text == "tag") {
        v.kind = ScriptValue::Kind::CountTag;
        v.name = t[from + 2].text;
        return true;
    }
    if (head == "log" && n >= 2) {
        // The number of log lines that read exactly this text (quoted, or the rest of the words).
        v.kind = ScriptValue::Kind::LogCount;
        // Unquoted words are joined by single spaces, so a log line with wider gaps has to be
        // quoted to match exactly. `log Wave 2 done == 1` looks for "Wave 2 done".
        for (size_t i = from + 1; i < op; ++i) v.name += (i > from + 1 ? " " : "") + t[i].text;
        return true;
    }
    if (head == "count" && n == 2) {
        v.kind = ScriptValue::Kind::CountType;
        v.name = t[from + 1].text;
        return true;
    }
    bool anyQuoted = false;
    for (size_t i = from; i < op; ++i) anyQuoted = anyQuoted || t[i].quoted;
    // A `field` or `count` with the wrong number of words stops here and gets the error below,
    // instead of passing as a report path that starts with that word.
    if (!anyQuoted && head != "field" && head != "count") {
        // A report path; the names in it may hold spaces (tiles.Tile C3.occupied).
        v.kind = ScriptValue::Kind::Report;
        // Splits the joined text rather than the tokens, so tiles.Tile C3.occupied gives the three
        // parts tiles, "Tile C3" and occupied.
        v.path = Split(v.text, '.');
        if (!AnyEmpty(v.path)) return true;
    }
    error = "'" + v.text + "' is not a value (use a report path such as store.Coins, field Type.field, "
            "count Type or count tag TAG)";
    return false;
}

// One line; false with a sentence when it is not understood.
bool ParseStep(const std::vector<Token>& t, ScriptStep& s, std::string& error) {
    using K = ScriptStep::Kind;
    // Needs at least one token; Parse skips empty lines before it calls this. A quoted first word
    // becomes empty and so ends at the unknown-step error.
    const std::string& word = t[0].quoted ? std::string() : t[0].text;
    const size_t n = t.size();
    if (word == "store") {
        s.kind = K::Store;
        if (n != 3) {
            error = "'store' takes a key and a value (store Coins 500)";
            return false;
        }
        s.key = t[1].text;
        s.storeValue = LiteralOf(t[2]);
        int64_t v = 0;
        // Overrides the kind LiteralOf chose: only an unquoted whole number that fits in 32 bits
        // stays a Number. 500 is a Number, while 2.5, true and 3000000000 are stored as Strings,
        // their text kept as written.
        if (!t[2].quoted && ParseInt(t[2].text, v) && v >= std::numeric_limits<int32_t>::min() &&
            v <= std::numeric_limits<int32_t>::max()) {
            s.storeValue.kind = ScriptLiteral::Kind::Number;
            s.storeValue.number = static_cast<double>(v);
        } else {
            s.storeValue.kind = ScriptLiteral::Kind::String;  // as `mergekeep store set` does
        }
        return true;
    }
    if (word == "seed") {
        s.kind = K::Seed;
        int64_t v = 0;
        // Parsed as 64 bits so that the whole unsigned 32-bit range can be checked before the
        // cast, which would otherwise wrap larger values.
        if (n != 2 || t[1].quoted || !ParseInt(t[1].text, v) || v < 0 || v > std::numeric_limits<uint32_t>::max()) {
            error = "'seed' takes a whole number from 0 to 4294967295";
            return false;
        }
        s.seed = static_cast<uint32_t>(v);
        return true;
    }
    if (word == "scene") {
        s.kind = K::Scene;
        if (n != 2) {
            error = "'scene' takes the name of the scene the run starts in (scene SplashScene)";
            return false;
        }
        s.key = t[1].text;
        return true;
    }
    if (word == "press" || word == "move" || word == "tap") {
        s.kind = word == "press" ? K::Press : word == "move" ? K::Move : K::Tap;
        return ParseTarget(t, 1, n, s.target, error);
    }
    if (word == "release") {
        s.kind = K::Release;
        if (n != 1) {
            error = "'release' takes nothing: the pointer goes up where it is";
            return false;
        }
        return true;
    }
    if (word == "drag") {
        s.kind = K::Drag;
        // n stands for "no arrow". The first unquoted "->" divides the targets, so a name that
        // contains one must be quoted.
        size_t arrow = n;
        for (size_t i = 1; i < n; ++i)
            if (!t[i].quoted && t[i].text == "->") {
                arrow = i;
                break;
            }
        if (arrow == n) {
            error = "'drag' takes TARGET -> TARGET [frames N]";
            return false;
        }
        size_t end = n;
        s.frames = 10;
        // The length test makes sure `frames` lies after the arrow. In `drag ui A -> ui B frames
        // 20` the arrow is 3 and n is 8, so end becomes 6 and the second target is tokens 4 and 5.
        // The count has to come off before ParseTarget runs, or it would become part of the name.
        if (n >= arrow + 3 && !t[n - 2].quoted && t[n - 2].text == "frames") {
            if (!ParseCount(t[n - 1], s.frames) || s.frames < 1) {
                error = "'frames' after a drag takes a whole number of at least 1";
                return false;
            }
            end = n - 2;
        }
        // Each side is parsed on its own and may carry its own offset; the second is not tried
        // when the first fails, so one line gives one error.
        return ParseTarget(t, 1, arrow, s.target, error) && ParseTarget(t, arrow + 1, end, s.to, error);
    }
    if (word == "wait") {
        // Zero frames are accepted here, unlike in a drag. The three forms are told apart by
        // length and words, and the kind is set only once the number has parsed too.
        if (n == 3 && t[1].text == "frames" && ParseCount(t[2], s.frames)) {
            s.kind = K::WaitFrames;
            return true;
        }
        if (n == 3 && t[1].text == "seconds" && !t[2].quoted && ParseDouble(t[2].text, s.seconds) && s.seconds >= 0) {
            s.kind = K::WaitSeconds;
            return true;
        }
        if (n == 4 && t[1].text == "shown" && t[2].text == "frames" && ParseCount(t[3], s.frames)) {
            s.kind = K::WaitShown;
            return true;
        }
        error = "'wait' takes 'frames N', 'shown frames N' or 'seconds S'";
        return false;
    }
    if (word == "mark") {
        s.kind = K::Mark;
        if (n != 1) {
            error = "'mark' takes nothing: it remembers the frame counts and the game time";
            return false;
        }
        return true;
    }
    if (word == "window") {
        s.kind = K::Window;
        const bool background = n == 2 && !t[1].quoted && t[1].text == "background";
        const bool focus = n == 3 && !t[1].quoted && t[1].text == "focus" && !t[2].quoted && t[2].text == "lost";
        if (!background && !focus) {
            error = "'window' takes 'background' or 'focus lost'";
            return false;
        }
        // The key is one of these two fixed texts, which tell the runner which window news to
        // play.
        s.key = background ? "background" : "focus lost";
        return true;
    }
    if (word == "until") {
        s.kind = K::Until;
        // The length is tested first because the rest reads the last two tokens. `within` is
        // looked for only at the end, and ParseCondition then gets just the tokens between it and
        // `until`.
        if (n < 5 || t[n - 2].quoted || t[n - 2].text != "within" || t[n - 1].quoted ||
            !ParseDouble(t[n - 1].text, s.seconds) || s.seconds < 0) {
            error = "'until' takes CONDITION within SECONDS (until gameState == \"GamePlay\" within 5)";
            return false;
        }
        return ParseCondition(t, 1, n - 2, s.condition, error);
    }
    if (word == "expect") {
        s.kind = K::Expect;
        return ParseCondition(t, 1, n, s.condition, error);
    }
    if (word == "call") {
        s.kind = K::Call;
        const auto parts = n >= 2 && !t[1].quoted ? Split(t[1].text, '.') : std::vector<std::string>{};
        // Exactly one dot: a call names a type and a method, with no deeper path.
        if (parts.size() != 2 || AnyEmpty(parts)) {
            error = "'call' takes Type.Method and its arguments (call GameManager.AddCurrency)";
            return false;
        }
        s.key = parts[0];
        s.method = parts[1];
        // Each token is one argument, so text with spaces must be quoted. Whether the arguments
        // suit the method is not checked here.
        for (size_t i = 2; i < n; ++i) s.args.push_back(LiteralOf(t[i]));
        return true;
    }
    error = "unknown step '" + t[0].text +
            "' (steps: store, seed, scene, press, move, release, tap, drag, wait, until, expect, call, mark, "
            "window)";
    return false;
}
}  // namespace

PlayScript PlayScript::Parse(const std::string& text, std::vector<std::string>& errors) {
    PlayScript script;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Becomes true with the first accepted step that is not store, seed or scene; from then on
    // those three are refused.
    bool played = false;
    while (std::getline(in, line)) {
        // Counted before any `continue`, so blank, comment and broken lines still count and the
        // number matches the one in an editor.
        ++number;
        std::vector<Token> tokens;
        std::string error;
        const std::string where = "line " + std::to_string(number) + ": ";
        // Runs before the line is cut up, so a line with broken bytes never reaches a step or a
        // message as text. The column counts bytes, not characters.
        if (const size_t bad = FirstNonUtf8Byte(line); bad != std::string::npos) {
            char shown[8];
            std::snprintf(shown, sizeof shown, "0x%02X", static_cast<unsigned char>(line[bad]));
            errors.push_back(where + "byte " + shown + " at column " + std::to_string(bad + 1) +
                             " is not UTF-8 text (save the script as UTF-8)");
            continue;
        }
        if (!Tokenize(line, tokens, error)) {
            errors.push_back(where + error);
            continue;
        }
        // A blank line or one with only a comment is neither a step nor an error.
        if (tokens.empty()) continue;
        ScriptStep step;
        step.line = number;
        step.text = Join(tokens, 0, tokens.size());
        if (!ParseStep(tokens, step, error)) {
            errors.push_back(where + error);
            continue;
        }
        const bool setUp = step.kind == ScriptStep::Kind::Store || step.kind == ScriptStep::Kind::Seed ||
                           step.kind == ScriptStep::Kind::Scene;
        if (setUp && played) {
            errors.push_back(where + "'" + tokens[0].text +
                             "' sets up the run before its first frame, so it must come before every other step");
            continue;
        }
        // Only accepted steps get this far, so a line that failed to parse does not close the
        // set-up part for the lines after it.
        played = played || !setUp;
        script.steps_.push_back(std::move(step));
    }
    return script;
}

// Set-up steps stay in the list like all others, so the scene is found by looking through them.
std::string PlayScript::startScene() const {
    std::string scene;
    for (const ScriptStep& step : steps_)
        if (step.kind == ScriptStep::Kind::Scene) scene = step.key;  // the last one wins
    return scene;
}

std::optional<PlayScript> PlayScript::Load(const std::string& file, std::vector<std::string>& errors) {
    std::ifstream in(file, std::ios::binary);
    // On some platforms a directory opens as a stream without failing, and would then read as an
    // empty script; the extra test makes it an error.
    if (!in || std::filesystem::is_directory(file)) {
        errors.push_back("cannot read the play script '" + file + "'");
        return std::nullopt;
    }
    std::ostringstream text;
    // Copies the bytes as they are. An empty file gives an empty text and so a script with no
    // steps and no error. Lines that fail to parse do not make Load return nothing: the caller
    // gets the remaining steps and has to look at `errors`.
    text << in.rdbuf();
    return Parse(text.str(), errors);
}

}  // namespace mk::app
