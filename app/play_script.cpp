/*
 * Plays a line-based script against a running game and collects what went wrong. Each line is cut
 * into tokens and turned into a step; a bad line yields an error sentence and the good ones are
 * kept. The runner then keeps one State: between frames it starts steps in order until one needs
 * frames, and after each frame it asks whether that step is over. Steps look up objects and values
 * in the live scene or the JSON report when they need them, and pointer steps drive a scripted
 * input source. A failed step is recorded and the run goes on.
 */
#include "app/play_script.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/game_session.h"
#include "platform/camera.h"
#include "platform/component.h"
#include "platform/data_asset.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace mk::app {

namespace {

// ---- parsing ----------------------------------------------------------------------------

struct Token {
    std::string text;
    // Quoted text is not taken as an operator or a target kind, so a name or value that looks like
    // one can still be written.
    bool quoted = false;
};

bool IsOp(const Token& t) {
    return !t.quoted && (t.text == "==" || t.text == "!=" || t.text == "<" || t.text == "<=" ||
                         t.text == ">" || t.text == ">=");
}

// Anything unlisted falls back to Eq, so callers pass only text that IsOp has accepted.
CompareOp OpOf(const std::string& s) {
    if (s == "!=") return CompareOp::Ne;
    if (s == "<") return CompareOp::Lt;
    if (s == "<=") return CompareOp::Le;
    if (s == ">") return CompareOp::Gt;
    if (s == ">=") return CompareOp::Ge;
    return CompareOp::Eq;
}

const char* OpText(CompareOp op) {
    switch (op) {
        case CompareOp::Eq: return "==";
        case CompareOp::Ne: return "!=";
        case CompareOp::Lt: return "<";
        case CompareOp::Le: return "<=";
        case CompareOp::Gt: return ">";
        case CompareOp::Ge: return ">=";
    }
    // Reached only for a value outside the enum; the function must return something there.
    return "==";
}

// Splits a line into words, quoted strings and operators; stops at a '#' outside quotes.
bool Tokenize(const std::string& line, std::vector<Token>& out, std::string& error) {
    // Tokens are appended as they are found, so after a false return the ones before the bad spot
    // are still in `out`; Parse drops them with the line. An empty or comment-only line succeeds
    // with no tokens. Operators need no blanks around them: `a->b` gives `a`, `->` and `b`.
    size_t i = 0;
    const size_t n = line.size();
    // Length of the operator at a position, 0 when there is none. Two-character forms are tried
    // first; otherwise `>=` would be cut into `>` and a stray `=`, which is refused further down.
    auto opAt = [&](size_t at) -> size_t {
        if (at + 1 < n) {
            const std::string two = line.substr(at, 2);
            if (two == "->" || two == "==" || two == "!=" || two == "<=" || two == ">=") return 2;
        }
        return (line[at] == '<' || line[at] == '>') ? 1 : 0;
    };
    while (i < n) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            Token t{"", true};
            ++i;
            bool closed = false;
            while (i < n) {
                // A backslash keeps the next character as it is, so \" puts a quote in the string
                // and \n is just the letter n. As the last character of the line it is plain text,
                // and the string then counts as not closed.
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
            if (!closed) {
                error = "a quoted string is not closed";
                return false;
            }
            // Pushed even when empty: "" is a real token, which is how a script compares with or
            // stores an empty string.
            out.push_back(std::move(t));
        } else if (size_t len = opAt(i)) {
            out.push_back({line.substr(i, len), false});
            i += len;
        } else {
            Token t;
            // A word ends wherever another kind of token could begin: `Coins>=10` gives three
            // tokens, and `a#b` gives `a` followed by a comment. A '-' ends it only as part of
            // `->`, so `-5` stays whole.
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"' &&
                   line[i] != '#' && line[i] != '=' && line[i] != '!' && opAt(i) == 0)
                t.text += line[i++];
            // The branches above take every other character that stops a word, so an empty word
            // can only mean this. Returning is also what ends the loop, since `i` has not moved.
            if (t.text.empty()) {  // a lone '=' or '!'
                error = std::string("'") + line[i] + "' is not an operator (use ==, !=, <, <=, >, >=)";
                return false;
            }
            out.push_back(std::move(t));
        }
    }
    return true;
}

// The whole string must be a number: `5x` stops at `x` and fails. The isfinite test turns down
// `inf`, `nan` and overflow such as `1e999`. `out` may be written even when the result is false.
bool ParseDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// Whole numbers only, with no leading '+' or blanks: `12.0` leaves `.0` unread and fails. A value
// too large for 64 bits comes back in `ec` instead of wrapping.
bool ParseInt(const std::string& s, int64_t& out) {
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return !s.empty() && ec == std::errc() && ptr == end;
}

// Reads an index or a frame count: 0 up to the largest int. `out` keeps its old value on failure,
// so a default set by the caller survives.
bool ParseCount(const Token& t, int& out) {
    int64_t v = 0;
    if (t.quoted || !ParseInt(t.text, v) || v < 0 || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
}

// The order of the tests decides the kind: quotes win over everything, so "true" or "5" in quotes
// is a string while bare `true` and `5` are not. `number` may hold a leftover, such as 5 after the
// word `5x`, and means something only when `kind` is Number.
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

// Covers the half-open range [from, to), cut at the end of the list. The result is a tidied copy
// for messages: runs of blanks become one, comments are gone and escapes inside quotes are not put
// back.
std::string Join(const std::vector<Token>& tokens, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to && i < tokens.size(); ++i) {
        if (!out.empty()) out += ' ';
        out += tokens[i].quoted ? "\"" + tokens[i].text + "\"" : tokens[i].text;
    }
    return out;
}

// Empty parts are kept, so `a..b` gives three, and an empty string gives one empty part. The
// result therefore has at least one entry, which WalkField relies on when it reads path[0] of a
// `where` field.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

bool AnyEmpty(const std::vector<std::string>& parts) {
    for (const auto& p : parts)
        if (p.empty()) return true;
    return false;
}

// "Type.field.0" -> type and the field path.
bool ParseFieldPath(const Token& t, std::string& type, std::vector<std::string>& path, std::string& error) {
    // The first part is the type and the rest the path: `GameManager.list.0` gives `GameManager`
    // with {list, 0}. Asking for two parts keeps `path` from being empty, as WalkField needs.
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

// Reads the tokens in [from, to), which lets `drag` parse its two targets out of one line. The
// text is stored before any check because run-time messages quote it.
bool ParseTarget(const std::vector<Token>& t, size_t from, size_t to, ScriptTarget& out, std::string& error) {
    out.text = Join(t, from, to);
    if (from >= to) {
        error = std::string("a target is missing (") + kTargetHelp + ")";
        return false;
    }
    const std::string& kind = t[from].text;
    const size_t argc = to - from - 1;
    // The words of a name are joined with a single blank, so a name with two blanks in a row has
    // to be quoted.
    if (!t[from].quoted && (kind == "ui" || kind == "object")) {
        out.kind = kind == "ui" ? ScriptTarget::Kind::Ui : ScriptTarget::Kind::Object;
        // Names may hold spaces: the rest of the target is the name.
        for (size_t i = from + 1; i < to; ++i) out.name += (i > from + 1 ? " " : "") + t[i].text;
        if (out.name.empty()) {
            error = "'" + kind + "' needs a name";
            return false;
        }
        return true;
    }
    if (!t[from].quoted && kind == "tag") {
        out.kind = ScriptTarget::Kind::Tag;
        // ParseCount both checks the second argument and stores it in `index`; without that
        // argument `index` keeps its default.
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
        size_t i = from + 2;
        // For `press component Tower where type == Cannon 1`, `from` is 1 and `to` is 8. `where`
        // is at 3, so the field is at 4, the operator at 5 and the value at 6. `i` then moves to
        // 7, where the index is read.
        if (i < to && !t[i].quoted && t[i].text == "where") {
            // The bound comes first: i + 3 is the value's position and must lie inside the target
            // before i + 1 and i + 2 are looked at.
            if (i + 3 >= to || !IsOp(t[i + 2]) || t[i + 1].quoted) {
                error = "'where' takes field OP value (where towerTypeButton == Cannon)";
                return false;
            }
            out.hasWhere = true;
            out.whereField = Split(t[i + 1].text, '.');
            out.whereOp = OpOf(t[i + 2].text);
            out.whereValue = LiteralOf(t[i + 3]);
            i += 4;
        }
        // What is left must be exactly one token, the index. This also catches a misspelled
        // `where`, which ends up quoted in the message.
        if (i < to) {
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
    // `to` doubles as "no operator found", since no position in the range can equal it.
    size_t op = to;
    for (size_t i = from; i < to; ++i)
        if (IsOp(t[i])) {
            op = i;
            break;
        }
    // The first operator must have something on its left and exactly one token on its right, so a
    // string literal with blanks needs quotes. In `expect store.Coins >= 10`, from is 1, op is 2
    // and to is 4, so op + 2 == to holds.
    if (op == to || op == from || op + 2 != to) {
        error = "a condition is VALUE OP LITERAL, e.g. store.Coins >= 10 (OP: ==, !=, <, <=, >, >=)";
        return false;
    }
    out.op = OpOf(t[op].text);
    out.literal = LiteralOf(t[op + 1]);
    ScriptValue& v = out.value;
    v.text = Join(t, from, op);
    const size_t n = op - from;
    // A quoted first token is treated as an empty head, so it matches neither keyword, and the
    // report branch checks the quotes itself.
    const std::string& head = t[from].quoted ? std::string() : t[from].text;
    if (head == "field" && n == 2) {
        v.kind = ScriptValue::Kind::Field;
        return ParseFieldPath(t[from + 1], v.name, v.path, error);
    }
    // The two forms of `count` differ by length: `count tag Enemy` has three tokens, while `count
    // tag` alone has two and falls to the next branch, where `tag` is taken as a type name.
    if (head == "count" && n == 3 && t[from + 1].text == "tag") {
        v.kind = ScriptValue::Kind::CountTag;
        v.name = t[from + 2].text;
        return true;
    }
    if (head == "count" && n == 2) {
        v.kind = ScriptValue::Kind::CountType;
        v.name = t[from + 1].text;
        return true;
    }
    if (n == 1 && !t[from].quoted && head != "field" && head != "count") {
        v.kind = ScriptValue::Kind::Report;
        v.path = Split(head, '.');
        // An empty part, as in `store..Coins`, is not returned here and drops through to the
        // general message below.
        if (!AnyEmpty(v.path)) return true;
    }
    error = "'" + v.text + "' is not a value (use a report path such as store.Coins, field Type.field, "
            "count Type or count tag TAG)";
    return false;
}

// One line; false with a sentence when it is not understood.
bool ParseStep(const std::vector<Token>& t, ScriptStep& s, std::string& error) {
    using K = ScriptStep::Kind;
    // Quoting the first word makes it empty, so it matches no step and ends in the "unknown step"
    // message.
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
        // LiteralOf has already chosen a kind, but the store holds only 32-bit integers or strings
        // here, so it is chosen again: `500` becomes a number, while `1.5`, `true` and 3000000000
        // are stored as their text.
        int64_t v = 0;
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
        // Read as 64 bits so that the upper half of the unsigned 32-bit range, above 2147483647,
        // is accepted and anything larger is refused rather than wrapped.
        if (n != 2 || t[1].quoted || !ParseInt(t[1].text, v) || v < 0 || v > std::numeric_limits<uint32_t>::max()) {
            error = "'seed' takes a whole number from 0 to 4294967295";
            return false;
        }
        s.seed = static_cast<uint32_t>(v);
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
        // The default has to be set before the optional `frames N` is read, because ParseCount
        // overwrites it only on success.
        s.frames = 10;
        // In `drag ui A -> ui B frames 20` the arrow is at 3 and n is 8, so `frames` is at 6 and
        // the second target is [4, 6). The length test keeps `frames` to the right of the arrow. A
        // target whose name ends in those words needs quotes.
        if (n >= arrow + 3 && !t[n - 2].quoted && t[n - 2].text == "frames") {
            if (!ParseCount(t[n - 1], s.frames) || s.frames < 1) {
                error = "'frames' after a drag takes a whole number of at least 1";
                return false;
            }
            end = n - 2;
        }
        return ParseTarget(t, 1, arrow, s.target, error) && ParseTarget(t, arrow + 1, end, s.to, error);
    }
    if (word == "wait") {
        // 0 is allowed: such a wait parses and takes no frames when it is started.
        if (n == 3 && t[1].text == "frames" && ParseCount(t[2], s.frames)) {
            s.kind = K::WaitFrames;
            return true;
        }
        if (n == 3 && t[1].text == "seconds" && !t[2].quoted && ParseDouble(t[2].text, s.seconds) && s.seconds >= 0) {
            s.kind = K::WaitSeconds;
            return true;
        }
        error = "'wait' takes 'frames N' or 'seconds S'";
        return false;
    }
    if (word == "until") {
        s.kind = K::Until;
        // The last two tokens are taken off as the time limit and what remains, [1, n - 2), is the
        // condition. The length is tested first so that t[n - 2] exists.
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
        // Exactly one dot is allowed, so the method name cannot be a path. An unsuitable first
        // argument becomes an empty list, which fails the size test below.
        const auto parts = n >= 2 && !t[1].quoted ? Split(t[1].text, '.') : std::vector<std::string>{};
        if (parts.size() != 2 || AnyEmpty(parts)) {
            error = "'call' takes Type.Method and its arguments (call GameManager.AddCurrency)";
            return false;
        }
        s.key = parts[0];
        s.method = parts[1];
        for (size_t i = 2; i < n; ++i) s.args.push_back(LiteralOf(t[i]));
        return true;
    }
    error = "unknown step '" + t[0].text +
            "' (steps: store, seed, press, move, release, tap, drag, wait, until, expect, call)";
    return false;
}

// ---- values at run time -------------------------------------------------------------------

struct Val {
    // Other marks values that can be shown but not compared, such as vectors and lists. Compare
    // finds them equal to nothing.
    enum class Kind { Null, Bool, Number, String, Other } kind = Kind::Null;
    double number = 0;
    bool boolean = false;
    std::string text;

    std::string Shown() const {
        switch (kind) {
            case Kind::Null: return "null";
            case Kind::Bool: return boolean ? "true" : "false";
            case Kind::Number: {
                char buf[64];
                // Nine significant digits are enough to tell two different floats apart: 0.1 held
                // in a float shows as 0.100000001.
                std::snprintf(buf, sizeof buf, "%.9g", number);
                return buf;
            }
            case Kind::String: return "\"" + text + "\"";
            case Kind::Other: return text;
        }
        return text;
    }
};

std::string ShownLiteral(const ScriptLiteral& l) {
    if (l.kind == ScriptLiteral::Kind::String) return "\"" + l.text + "\"";
    return l.text;
}

bool NearlyEqual(double a, double b) {
    // The tolerance grows with the larger value and is at least 1e-5: around 1000 it is 0.01. It
    // is needed because fields are floats and literals doubles, so a float 0.1 is not exactly the
    // 0.1 a script states.
    return std::abs(a - b) <= 1e-5 * std::max({1.0, std::abs(a), std::abs(b)});
}

// Compares; false with a sentence when the comparison means nothing.
bool Compare(const Val& v, CompareOp op, const ScriptLiteral& l, bool& holds, std::string& error) {
    using LK = ScriptLiteral::Kind;
    using VK = Val::Kind;
    if (op == CompareOp::Eq || op == CompareOp::Ne) {
        // Values of different kinds count as unequal and not as an error, so `!=` holds between a
        // number and a string, and `== null` is simply false for a set reference.
        bool eq = false;
        if (v.kind == VK::Number && l.kind == LK::Number) eq = NearlyEqual(v.number, l.number);
        else if (v.kind == VK::Bool && l.kind == LK::Bool) eq = v.boolean == l.boolean;
        else if (v.kind == VK::String && l.kind == LK::String) eq = v.text == l.text;
        else if (v.kind == VK::Null && l.kind == LK::Null) eq = true;
        holds = op == CompareOp::Eq ? eq : !eq;
        return true;
    }
    // Ordering has no meaning outside numbers, so this is reported and `holds` stays untouched.
    // The message names the value first when both sides are unsuitable.
    if (v.kind != VK::Number || l.kind != LK::Number) {
        error = std::string("'") + OpText(op) + "' compares numbers, and " +
                (v.kind != VK::Number ? "the value is " + v.Shown() : "the literal is " + ShownLiteral(l));
        return false;
    }
    switch (op) {
        case CompareOp::Lt: holds = v.number < l.number; break;
        // `<=` and `>=` accept near equality, so they agree with `==`. `<` and `>` stay exact, so
        // a value a hair under the limit satisfies both `<` and `==`.
        case CompareOp::Le: holds = v.number <= l.number || NearlyEqual(v.number, l.number); break;
        case CompareOp::Gt: holds = v.number > l.number; break;
        case CompareOp::Ge: holds = v.number >= l.number || NearlyEqual(v.number, l.number); break;
        default: break;
    }
    return true;
}

// Text for a reference, so a script can compare one with a name: a component gives the name of the
// object it sits on and an asset its content path.
std::string ObjectName(const Object* o) {
    if (auto* so = dynamic_cast<const SceneObject*>(o)) return so->name();
    if (auto* c = dynamic_cast<const Component*>(o)) return c->object().name();
    if (auto* a = dynamic_cast<const DataAsset*>(o)) return a->contentPath();
    return "?";
}

// A reflected value read through a field path.
struct FieldRead {
    const TypeDesc* desc = nullptr;
    // Points straight at the data inside the component, with `desc` telling which type to read it
    // as. Use it at once: it is good only as long as the component and any list on the way stay as
    // they are.
    void* ptr = nullptr;
};

// Goes one path part at a time, keeping the address and its type in step. For
// `GameManager.slots.2.level` it finds the list `slots`, takes entry 2, then looks up `level` in
// that entry's record. `path` must not be empty.
bool WalkField(Component& c, const std::vector<std::string>& path, FieldRead& out, std::string& error) {
    const FieldInfo* f = c.type().FindField(path[0]);
    if (!f) {
        error = c.type().name + " has no reflected field '" + path[0] + "'";
        return false;
    }
    // Reflected accessors take the component's own address (the engine's by-name calls do the same).
    out.desc = f->type;
    out.ptr = f->access(static_cast<void*>(&c));
    // The part of the path covered so far, so that a message can say where the walk got stuck.
    std::string walked = c.type().name + "." + path[0];
    for (size_t i = 1; i < path.size(); ++i) {
        const std::string& part = path[i];
        if (out.desc->kind == FieldKind::List) {
            int64_t index = 0;
            const size_t size = out.desc->size(out.ptr);
            if (!ParseInt(part, index) || index < 0) {
                error = walked + " is a list: '" + part + "' is not an index from 0";
                return false;
            }
            if (static_cast<size_t>(index) >= size) {
                error = walked + " has " + std::to_string(size) + " entries, so no entry " + part;
                return false;
            }
            // The address moves before the type, because `at` belongs to the list's own
            // description; swapping the two lines would ask the element type instead.
            out.ptr = out.desc->at(out.ptr, static_cast<size_t>(index));
            out.desc = out.desc->element;
        } else if (out.desc->kind == FieldKind::Record) {
            const FieldInfo* rf = out.desc->record->FindField(part);
            if (!rf) {
                error = walked + " (" + out.desc->record->name + ") has no field '" + part + "'";
                return false;
            }
            // `rf` describes a member of the record, so its accessor gets the record's address and
            // not the component's.
            out.ptr = rf->access(out.ptr);
            out.desc = rf->type;
        } else {
            error = walked + " is " + FieldKindName(out.desc->kind) + " and has no part '" + part + "'";
            return false;
        }
        walked += "." + part;
    }
    return true;
}

// Each cast must match the kind on its line, since the pointer itself carries no type. The result
// is a copy and does not depend on the field afterwards.
Val ValueOf(const FieldRead& r) {
    Val v;
    const TypeDesc& d = *r.desc;
    auto vecText = [](const float* p, int n) {
        std::string s = "(";
        for (int i = 0; i < n; ++i) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%s%g", i ? ", " : "", static_cast<double>(p[i]));
            s += buf;
        }
        return s + ")";
    };
    switch (d.kind) {
        case FieldKind::Bool: v.kind = Val::Kind::Bool; v.boolean = *static_cast<bool*>(r.ptr); break;
        case FieldKind::Int: v.kind = Val::Kind::Number; v.number = *static_cast<int32_t*>(r.ptr); break;
        case FieldKind::Float: v.kind = Val::Kind::Number; v.number = *static_cast<float*>(r.ptr); break;
        case FieldKind::String: v.kind = Val::Kind::String; v.text = *static_cast<std::string*>(r.ptr); break;
        case FieldKind::Enum: {
            const int e = d.getEnum(r.ptr);
            v.kind = Val::Kind::String;
            // The number is the fallback for a value with no named member. If several members
            // share a value, the last one listed gives the name.
            v.text = std::to_string(e);
            for (const auto& [name, value] : d.enumMembers)
                if (value == e) v.text = name;
            break;
        }
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
        case FieldKind::AssetRef: {
            const Object* o = d.getRef(r.ptr);
            // An empty reference leaves `v` as Null, which is what makes `field Type.ref == null`
            // work.
            if (o) {
                v.kind = Val::Kind::String;
                v.text = ObjectName(o);
            }
            break;
        }
        case FieldKind::Vec2: v.kind = Val::Kind::Other; v.text = vecText(&static_cast<vec2*>(r.ptr)->x, 2); break;
        case FieldKind::Vec3: v.kind = Val::Kind::Other; v.text = vecText(&static_cast<vec3*>(r.ptr)->x, 3); break;
        case FieldKind::Vec4: v.kind = Val::Kind::Other; v.text = vecText(&static_cast<vec4*>(r.ptr)->x, 4); break;
        case FieldKind::List:
            v.kind = Val::Kind::Other;
            v.text = "a list of " + std::to_string(d.size(r.ptr));
            break;
        default: v.kind = Val::Kind::Other; v.text = FieldKindName(d.kind); break;
    }
    return v;
}

// Integers and fractions both become a double, so they compare alike. Objects and arrays keep
// their JSON text, for display only.
Val ValueOf(const nlohmann::ordered_json& j) {
    Val v;
    if (j.is_null()) return v;
    if (j.is_boolean()) {
        v.kind = Val::Kind::Bool;
        v.boolean = j.get<bool>();
    } else if (j.is_number()) {
        v.kind = Val::Kind::Number;
        v.number = j.get<double>();
    } else if (j.is_string()) {
        v.kind = Val::Kind::String;
        v.text = j.get<std::string>();
    } else {
        v.kind = Val::Kind::Other;
        v.text = j.dump();
    }
    return v;
}

// Joins at most `upTo` parts, so a message can stop at the part that failed; a count beyond the
// end means the whole path.
std::string JoinPath(const std::vector<std::string>& path, size_t upTo) {
    std::string s;
    for (size_t i = 0; i < upTo && i < path.size(); ++i) s += (i ? "." : "") + path[i];
    return s;
}

// Hierarchy order: roots in the engine's order, each followed by its descendants, active ones
// only. The visitor returns false to stop.
void WalkLive(Engine& engine, const std::function<bool(SceneObject&)>& visit) {
    bool stop = false;
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        // An inactive object or one about to be destroyed hides its whole subtree, because the
        // return comes before its children are visited. Testing `stop` here also ends the loops
        // over siblings and roots without further visits.
        if (stop || !o.activeInHierarchy() || o.isMarkedForDestroy()) return;
        if (!visit(o)) {
            stop = true;
            return;
        }
        for (Transform* child : o.transform().children()) walk(child->object());
    };
    for (SceneObject* root : engine.RootObjects()) walk(*root);
}

// "a/b/c": an object named c whose parent is b, whose parent is a.
bool MatchesPath(const SceneObject& o, const std::vector<std::string>& parts) {
    // Compares from the last part upwards. Only the listed ancestors are checked, so `b/c` also
    // matches a `c` under `a/b`. Running out of parents before running out of parts is a mismatch.
    const Transform* t = &o.transform();
    for (size_t i = parts.size(); i-- > 0;) {
        if (!t || t->object().name() != parts[i]) return false;
        t = t->parent();
    }
    return true;
}

}  // namespace

// ---- PlayScript ---------------------------------------------------------------------------

PlayScript PlayScript::Parse(const std::string& text, std::vector<std::string>& errors) {
    PlayScript script;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool played = false;
    while (std::getline(in, line)) {
        // Counted before anything can skip the line, so blank and comment lines are included and
        // messages match the numbers an editor shows.
        ++number;
        std::vector<Token> tokens;
        std::string error;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (!Tokenize(line, tokens, error)) {
            errors.push_back(where + error);
            continue;
        }
        if (tokens.empty()) continue;
        ScriptStep step;
        step.line = number;
        // Later messages quote this tidied text in place of the raw line.
        step.text = Join(tokens, 0, tokens.size());
        if (!ParseStep(tokens, step, error)) {
            errors.push_back(where + error);
            continue;
        }
        const bool setUp = step.kind == ScriptStep::Kind::Store || step.kind == ScriptStep::Kind::Seed;
        // Store and seed steps are applied by the ScriptRunner constructor. One placed after a
        // play step would in fact take effect before it, so that order is refused.
        if (setUp && played) {
            errors.push_back(where + "'" + tokens[0].text +
                             "' sets up the run before its first frame, so it must come before every other step");
            continue;
        }
        // Only a step that parsed counts as played, so a broken line does not cause further errors
        // for the set-up lines after it.
        played = played || !setUp;
        script.steps_.push_back(std::move(step));
    }
    return script;
}

std::optional<PlayScript> PlayScript::Load(const std::string& file, std::vector<std::string>& errors) {
    std::ifstream in(file, std::ios::binary);
    // Opening a directory as a file succeeds on some platforms and would then read as an empty
    // script, hence the separate test.
    if (!in || std::filesystem::is_directory(file)) {
        errors.push_back("cannot read the play script '" + file + "'");
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file copies nothing and gives an empty script without an error. Only an unreadable
    // file returns nullopt; parse errors still come with the steps that were understood.
    text << in.rdbuf();
    return Parse(text.str(), errors);
}

// ---- ScriptRunner -------------------------------------------------------------------------

struct ScriptRunner::State {
    // Held by reference, so the engine must outlive the runner.
    Engine& engine;
    const PlayScript script;  // a copy: `current` points into its steps
    // Owned by the input module, not by this struct. The runner's constructor sets it, and no step
    // may start before that.
    ScriptedPointer* pointer = nullptr;
    std::vector<std::string> earlier;  // errors handed in (a parse's)
    std::vector<std::string> errors;
    size_t next = 0;        // the next step to start
    // Null between steps. It is set only for a step that Start reported as taking frames.
    const ScriptStep* current = nullptr;  // the step that is taking frames
    int framesLeft = 0;     // pointer steps and frame waits
    double until = 0;       // game time a seconds wait or an `until` ends at
    std::string lastWhy;    // why an `until` condition could not be read, last time
    uint64_t frames = 0;

    State(Engine& e, const PlayScript& s) : engine(e), script(s) {}

    void Fail(const ScriptStep& step, const std::string& sentence) {
        errors.push_back("line " + std::to_string(step.line) + ": " + sentence);
    }

    // Errors handed in come first. The same list goes into the report, so a script can see its own
    // failures there.
    std::vector<std::string> AllErrors() const {
        std::vector<std::string> all = earlier;
        all.insert(all.end(), errors.begin(), errors.end());
        return all;
    }

    bool LiveComponents(const std::string& typeName, std::vector<Component*>& out, std::string& error) {
        // An unknown type is an error while a known type with no instances is an empty success.
        // Otherwise `expect count Typo == 0` would pass because of the misspelling.
        if (!TypeRegistry::Get().Find(typeName)) {
            error = "unknown component type '" + typeName + "'";
            return false;
        }
        WalkLive(engine, [&](SceneObject& o) {
            // Derived types count as well. Only the object has to be active; whether the component
            // itself is enabled is not looked at.
            for (const auto& c : o.components())
                if (c->type().IsOrDerivesFrom(typeName)) out.push_back(c.get());
            return true;
        });
        return true;
    }

    // For places where a bare type name has to mean one instance. None or several is an error, so
    // a script never reads or calls an arbitrary one of them.
    Component* OneLive(const std::string& typeName, std::string& error) {
        std::vector<Component*> found;
        if (!LiveComponents(typeName, found, error)) return nullptr;
        if (found.size() == 1) return found[0];
        error = found.empty() ? "there is no live " + typeName
                              : "there are " + std::to_string(found.size()) + " live " + typeName +
                                    " components, so '" + typeName + ".' does not say which";
        return nullptr;
    }

    bool ReadValue(const ScriptValue& value, Val& out, std::string& error) {
        switch (value.kind) {
            case ScriptValue::Kind::Report: {
                // The report is built afresh for each read, so it reflects the current frame and
                // errors. `at` points into this local copy, so the value has to be copied out by
                // ValueOf before returning.
                const nlohmann::ordered_json report = ReportJson(engine, frames, AllErrors());
                const nlohmann::ordered_json* at = &report;
                for (size_t i = 0; i < value.path.size(); ++i) {
                    const std::string& part = value.path[i];
                    const nlohmann::ordered_json* nextAt = nullptr;
                    int64_t index = 0;
                    // A part is a key in an object and an index in an array, so `list.0` works. A
                    // plain value has no parts, and asking for one gives the error below.
                    if (at->is_object()) {
                        auto it = at->find(part);
                        if (it != at->end()) nextAt = &*it;
                    } else if (at->is_array() && ParseInt(part, index) && index >= 0 &&
                               static_cast<size_t>(index) < at->size()) {
                        nextAt = &(*at)[static_cast<size_t>(index)];
                    }
                    // i + 1 parts are shown, so the message ends at the first part that is absent.
                    if (!nextAt) {
                        error = "the report has no '" + JoinPath(value.path, i + 1) + "'";
                        return false;
                    }
                    at = nextAt;
                }
                out = ValueOf(*at);
                return true;
            }
            case ScriptValue::Kind::Field: {
                Component* c = OneLive(value.name, error);
                FieldRead r;
                if (!c || !WalkField(*c, value.path, r, error)) return false;
                out = ValueOf(r);
                return true;
            }
            case ScriptValue::Kind::CountType: {
                std::vector<Component*> found;
                if (!LiveComponents(value.name, found, error)) return false;
                out.kind = Val::Kind::Number;
                out.number = static_cast<double>(found.size());
                return true;
            }
            case ScriptValue::Kind::CountTag:
                out.kind = Val::Kind::Number;
                // This asks the engine for the tagged objects, while a `tag` target uses this
                // struct's own walk in hierarchy order.
                out.number = static_cast<double>(engine.FindObjectsWithTag(value.name).size());
                return true;
        }
        return false;
    }

    // -1: cannot be read (why in `error`), 0: false, 1: true; `shown` is the value as seen.
    int Evaluate(const ScriptCondition& c, std::string& shown, std::string& error) {
        // The value is shown before it is compared, so `shown` is filled in even when the
        // comparison itself makes no sense.
        Val v;
        if (!ReadValue(c.value, v, error)) return -1;
        shown = v.Shown();
        bool holds = false;
        if (!Compare(v, c.op, c.literal, holds, error)) return -1;
        return holds ? 1 : 0;
    }

    // Returns null with a reason in `error`. The scene is searched on each call and nothing is
    // kept, so a target finds whatever is live at that moment.
    SceneObject* ResolveObject(const ScriptTarget& t, std::string& error) {
        switch (t.kind) {
            case ScriptTarget::Kind::Ui:
            case ScriptTarget::Kind::Object: {
                const auto parts = Split(t.name, '/');
                const bool ui = t.kind == ScriptTarget::Kind::Ui;
                SceneObject* found = nullptr;
                WalkLive(engine, [&](SceneObject& o) {
                    // The first match in hierarchy order wins when names repeat. `ui` additionally
                    // asks for a Canvas among the object's parents, so a world object with the
                    // same name is passed over.
                    if (MatchesPath(o, parts) && (!ui || o.GetComponentInParent<Canvas>())) found = &o;
                    return found == nullptr;
                });
                if (!found)
                    error = std::string(ui ? "no active UI element" : "no active object") + " is named '" +
                            t.name + "'";
                return found;
            }
            case ScriptTarget::Kind::Tag: {
                const auto tagged = TaggedInHierarchyOrder(t.name);
                // `index` comes from ParseCount and is not negative, so the cast to an unsigned
                // type keeps its value.
                if (static_cast<size_t>(t.index) < tagged.size()) return tagged[static_cast<size_t>(t.index)];
                error = tagged.empty() ? "no active object is tagged '" + t.name + "'"
                                       : "only " + std::to_string(tagged.size()) + " active object(s) are tagged '" +
                                             t.name + "', so there is no number " + std::to_string(t.index);
                return nullptr;
            }
            case ScriptTarget::Kind::Field: {
                Component* c = OneLive(t.name, error);
                FieldRead r;
                if (!c || !WalkField(*c, t.path, r, error)) return nullptr;
                const FieldKind k = r.desc->kind;
                if (k != FieldKind::ObjectRef && k != FieldKind::ComponentRef) {
                    error = t.name + "." + JoinPath(t.path, t.path.size()) + " is " + FieldKindName(k) +
                            ", not a reference to a scene object";
                    return nullptr;
                }
                Object* o = r.desc->getRef(r.ptr);
                SceneObject* so = dynamic_cast<SceneObject*>(o);
                // A component reference stands for the object it sits on. Both casts give null for
                // an empty reference, which the next test reports as empty.
                if (!so)
                    if (auto* comp = dynamic_cast<Component*>(o)) so = &comp->object();
                if (!so || !so->activeInHierarchy()) {
                    error = t.name + "." + JoinPath(t.path, t.path.size()) +
                            (so ? " refers to '" + so->name() + "', which is not active" : " is empty");
                    return nullptr;
                }
                return so;
            }
            case ScriptTarget::Kind::Component: {
                std::vector<Component*> found;
                if (!LiveComponents(t.name, found, error)) return nullptr;
                std::vector<Component*> kept;
                // The filter runs before the index is applied: with three towers of which two
                // match, index 1 is the second match and index 2 is an error.
                for (Component* c : found) {
                    if (!t.hasWhere) {
                        kept.push_back(c);
                        continue;
                    }
                    FieldRead r;
                    // One candidate whose field cannot be read or compared fails the whole target
                    // instead of being skipped, so a wrong field name is reported as such and not
                    // as "there is no".
                    if (!WalkField(*c, t.whereField, r, error)) return nullptr;
                    bool holds = false;
                    if (!Compare(ValueOf(r), t.whereOp, t.whereValue, holds, error)) return nullptr;
                    if (holds) kept.push_back(c);
                }
                if (static_cast<size_t>(t.index) < kept.size()) return &kept[static_cast<size_t>(t.index)]->object();
                // The 99 passed to JoinPath is just a limit beyond the length of a field path.
                const std::string which = "live " + t.name + (t.hasWhere ? " where " + JoinPath(t.whereField, 99) + " " +
                                                                               OpText(t.whereOp) + " " +
                                                                               ShownLiteral(t.whereValue)
                                                                         : std::string());
                error = kept.empty() ? "there is no " + which
                                     : "there are only " + std::to_string(kept.size()) + " " + which +
                                           ", so there is no number " + std::to_string(t.index);
                return nullptr;
            }
            case ScriptTarget::Kind::Screen:
                error = "a screen point is not an object";
                return nullptr;
        }
        return nullptr;
    }

    std::vector<SceneObject*> TaggedInHierarchyOrder(const std::string& tag) {
        std::vector<SceneObject*> out;
        WalkLive(engine, [&](SceneObject& o) {
            if (o.tag() == tag) out.push_back(&o);
            return true;
        });
        return out;
    }

    bool ResolvePoint(const ScriptTarget& t, vec2& point, std::string& error) {
        UiModule* ui = engine.module<UiModule>();
        // The fallback is the same 1080 by 1920 that serves as the reference size below, used when
        // the engine has no UI module.
        const vec2 screenSize = ui ? ui->screenSize() : vec2(1080.0f, 1920.0f);
        if (t.kind == ScriptTarget::Kind::Screen) {
            const vec2 reference(1080.0f, 1920.0f);
            // Script coordinates are in reference pixels, so they are scaled to the real screen;
            // this keeps a script usable at other window sizes.
            point = t.screen * Canvas::ScaleFactor(reference, screenSize);
            return true;
        }
        SceneObject* o = ResolveObject(t, error);
        if (!o) return false;
        // Objects under a Canvas already have a screen rectangle. Anything else is projected
        // through a camera below.
        if (o->GetComponentInParent<Canvas>()) {
            point = ScreenRectOf(*o).center();
            return true;
        }
        Camera* camera = nullptr;
        WalkLive(engine, [&](SceneObject& so) {
            // The first enabled camera in hierarchy order is used. The `!camera` test matters when
            // one object carries several, as the walk stops only after the whole object is done.
            for (Camera* c : so.GetComponents<Camera>())
                if (!camera && c->isActiveAndEnabled()) camera = c;
            return camera == nullptr;
        });
        if (!camera) {
            error = "there is no active camera to see '" + o->name() + "' through";
            return false;
        }
        const vec3 p = camera->WorldToScreenPoint(o->transform().position());
        // A point behind the camera still projects to some x and y, so without this test the
        // pointer would press at a meaningless place.
        if (p.z <= 0) {
            error = "'" + o->name() + "' is behind the camera";
            return false;
        }
        point = vec2(p);
        return true;
    }

    bool Call(const ScriptStep& s, std::string& error) {
        // Checks run from general to particular: type, method name, one live instance, then
        // argument count and kinds. Nothing is invoked until all of them pass, so a refused call
        // has no effect on the game.
        const TypeInfo* type = TypeRegistry::Get().Find(s.key);
        if (!type) {
            error = "unknown component type '" + s.key + "'";
            return false;
        }
        if (!type->FindMethod(s.method)) {
            error = s.key + " has no by-name method '" + s.method + "'";
            return false;
        }
        Component* c = OneLive(s.key, error);
        if (!c) return false;
        // Looked up again on the instance's own type, which may derive from the one named, and
        // this time by argument count so that an overload can be picked.
        const MethodInfo* m = c->type().FindMethod(s.method, s.args.size());
        if (!m || m->args.size() != s.args.size()) {
            error = s.key + "." + s.method + " takes " + std::to_string(m ? m->args.size() : 0) +
                    " argument(s), not " + std::to_string(s.args.size());
            return false;
        }
        std::vector<Value> args;
        for (size_t i = 0; i < s.args.size(); ++i) {
            const ScriptLiteral& a = s.args[i];
            const FieldKind want = m->args[i];
            const std::string bad = "argument " + std::to_string(i + 1) + " of " + s.key + "." + s.method +
                                    " takes " + FieldKindName(want) + ", not " + ShownLiteral(a);
            // A string parameter takes the literal's text whatever its kind, so 42 arrives as
            // "42". The other kinds must match, and an int needs a whole number: 3 passes, 3.5
            // does not.
            if (want == FieldKind::String) {
                args.emplace_back(a.text);
            } else if (want == FieldKind::Bool && a.kind == ScriptLiteral::Kind::Bool) {
                args.emplace_back(a.boolean);
            } else if (want == FieldKind::Float && a.kind == ScriptLiteral::Kind::Number) {
                args.emplace_back(static_cast<float>(a.number));
            } else if (want == FieldKind::Int && a.kind == ScriptLiteral::Kind::Number &&
                       a.number == std::floor(a.number) && std::abs(a.number) <= 2147483647.0) {
                args.emplace_back(static_cast<int32_t>(a.number));
            } else {
                error = bad;
                return false;
            }
        }
        // A method has either a plain `invoke` or a `start` that returns a sequence. A sequence is
        // handed to the component and the script goes on without waiting for it to end.
        if (m->invoke) {
            if (!m->invoke(static_cast<void*>(c), args)) {
                error = s.key + "." + s.method + " did not accept its arguments";
                return false;
            }
            return true;
        }
        Sequence seq = m->start(static_cast<void*>(c), args);
        if (seq.valid()) c->StartSequence(std::move(seq), s.method);
        return true;
    }

    // Starts the step; true when it takes frames (then it is `current`).
    bool Start(const ScriptStep& s) {
        using K = ScriptStep::Kind;
        // A failing step records its error and returns false, so StartSteps moves straight on to
        // the next one.
        std::string error;
        vec2 a, b;
        switch (s.kind) {
            case K::Store:
            case K::Seed: return false;  // applied before the first frame
            case K::Press:
            case K::Move:
            case K::Tap: {
                const char* verb = s.kind == K::Press ? "press" : s.kind == K::Move ? "move to" : "tap";
                // The point is worked out once, before the pointer is touched. An unresolved
                // target therefore leaves the pointer as it was.
                if (!ResolvePoint(s.target, a, error)) {
                    Fail(s, std::string("cannot ") + verb + " " + s.target.text + ": " + error);
                    return false;
                }
                if (s.kind == K::Press) pointer->Press(a);
                else if (s.kind == K::Move) pointer->MoveTo(a, 1);
                else pointer->Tap(a);
                // A tap needs one frame to go down and one to come up.
                framesLeft = s.kind == K::Tap ? 2 : 1;
                return true;
            }
            case K::Release:
                pointer->Release();
                framesLeft = 1;
                return true;
            case K::Drag:
                // Both ends are resolved before the press, so a bad second target cannot leave the
                // pointer held down. The end point is fixed here and does not follow an object
                // that moves during the drag.
                if (!ResolvePoint(s.target, a, error)) {
                    Fail(s, "cannot drag from " + s.target.text + ": " + error);
                    return false;
                }
                if (!ResolvePoint(s.to, b, error)) {
                    Fail(s, "cannot drag to " + s.to.text + ": " + error);
                    return false;
                }
                pointer->Press(a).MoveTo(b, s.frames).Release();
                // One frame for the press, `frames` for the movement and one for the release: the
                // default of 10 takes 12.
                framesLeft = s.frames + 2;
                return true;
            case K::WaitFrames:
                framesLeft = s.frames;
                // A wait of 0 must not become the current step, because Finished is asked only
                // after another frame has run.
                return s.frames > 0;
            case K::WaitSeconds:
                until = engine.time() + s.seconds;
                return s.seconds > 0;
            case K::Until: {
                std::string shown;
                lastWhy.clear();
                // Checked at once, so a condition that already holds costs no frames. A result of
                // -1 counts as "not yet", since the object it asks about may still appear.
                if (Evaluate(s.condition, shown, lastWhy) == 1) return false;
                until = engine.time() + s.seconds;
                // With `within 0` this first check is the only one.
                if (s.seconds > 0) return true;
                FailUntil(s, shown);
                return false;
            }
            case K::Expect: {
                std::string shown;
                // Unlike `until`, a value that cannot be read is a failure straight away. The
                // check happens between frames and takes none itself.
                const int r = Evaluate(s.condition, shown, error);
                if (r < 0) Fail(s, "cannot check " + s.condition.text + ": " + error);
                else if (r == 0) Fail(s, "expected " + s.condition.text + ", but " + s.condition.value.text + " is " + shown);
                return false;
            }
            case K::Call:
                if (!Call(s, error)) Fail(s, "cannot call " + s.key + "." + s.method + ": " + error);
                return false;
        }
        return false;
    }

    void FailUntil(const ScriptStep& s, const std::string& shown) {
        char secs[32];
        std::snprintf(secs, sizeof secs, "%g", s.seconds);
        // If the last try could not read the value, that reason is given, because `shown` would
        // then be empty or of no use.
        std::string why = lastWhy.empty() ? s.condition.value.text + " is " + shown : lastWhy;
        Fail(s, s.condition.text + " did not hold within " + secs + " seconds (" + why + ")");
    }

    static constexpr double kTimeSlack = 1e-6;  // frame times do not add up exactly

    // After a frame: is the current step over?
    bool Finished(const ScriptStep& s) {
        using K = ScriptStep::Kind;
        // Must be asked once per frame: the default branch counts `framesLeft` down as a side
        // effect.
        switch (s.kind) {
            case K::WaitSeconds: return engine.time() >= until - kTimeSlack;
            case K::Until: {
                std::string shown;
                lastWhy.clear();
                // The condition is tried before the time limit, so one that becomes true in the
                // very last frame still passes.
                if (Evaluate(s.condition, shown, lastWhy) == 1) return true;
                if (engine.time() < until - kTimeSlack) return false;
                FailUntil(s, shown);
                return true;
            }
            default: return --framesLeft <= 0;
        }
    }

    void StartSteps() {
        // Steps that take no frames run back to back in the same gap between frames, so several
        // `expect` lines after a `press` all see the same state.
        while (!current && next < script.steps().size()) {
            // `next` moves on before the step starts, so a failed step is not tried again. The
            // reference stays valid because the script copy in State is never changed.
            const ScriptStep& s = script.steps()[next++];
            if (Start(s)) current = &s;
        }
    }
};

// Build the runner before the engine's first frame, since store and seed steps are applied right
// here. The engine must already have an InputModule.
ScriptRunner::ScriptRunner(Engine& engine, const PlayScript& script) : s_(std::make_unique<State>(engine, script)) {
    AddUi(engine);
    InputModule& input = *engine.module<InputModule>();
    // A scripted pointer that is already installed is reused. A new one is owned by the input
    // module, so it is fetched back through `scripted()` for the runner to borrow.
    if (!input.scripted()) input.SetSource(std::make_unique<ScriptedPointer>());
    s_->pointer = input.scripted();
    for (const ScriptStep& step : script.steps()) {
        if (step.kind == ScriptStep::Kind::Seed) {
            engine.random().Seed(step.seed);
        } else if (step.kind == ScriptStep::Kind::Store) {
            // ParseStep lets a number through only if it is whole and fits 32 bits, so the cast
            // loses nothing.
            if (step.storeValue.kind == ScriptLiteral::Kind::Number)
                engine.store().SetInt(step.key, static_cast<int32_t>(step.storeValue.number));
            else
                engine.store().SetString(step.key, step.storeValue.text);
        }
    }
}

// Defined here because State is complete only in this file, and the unique_ptr needs that to
// delete it.
ScriptRunner::~ScriptRunner() = default;

// The first step starts after the game's first frame, once the scene has set itself up.
void ScriptRunner::BeforeFrame() {
    if (s_->frames > 0) s_->StartSteps();
}

void ScriptRunner::AfterFrame() {
    // The count goes up first because the report includes it. The finished step is then cleared
    // before new ones start, so the next pointer action is queued before the next frame. Call this
    // once after each engine frame.
    ++s_->frames;
    if (s_->current && s_->Finished(*s_->current)) s_->current = nullptr;
    s_->StartSteps();
}

bool ScriptRunner::Done() const {
    // At least one frame is needed, so even an empty script lets the game set itself up once.
    return s_->frames > 0 && !s_->current && s_->next >= s_->script.steps().size();
}

uint64_t ScriptRunner::RunToEnd(uint64_t maxFrames) {
    uint64_t ran = 0;
    BeforeFrame();
    // Stops at the end of the script, after `maxFrames` frames in this call, or when the game asks
    // to quit. The result counts this call only, while `framesRun` counts them all.
    while (!Done() && ran < maxFrames && !s_->engine.quitRequested()) {
        s_->engine.Frame();
        ++ran;
        AfterFrame();
    }
    // The second half matters when no frame ran at all: an empty script with `maxFrames` 0 is not
    // Done, yet it has no step to name, and indexing with `next` would go past the end.
    if (!Done() && (s_->current || s_->next < s_->script.steps().size())) {
        const ScriptStep* at = s_->current ? s_->current : &s_->script.steps()[s_->next];
        s_->Fail(*at, "the run ended after " + std::to_string(ran) + " frame(s), before '" + at->text +
                          "' had finished");
    }
    return ran;
}

uint64_t ScriptRunner::framesRun() const { return s_->frames; }

// Meant for the errors of a parse, so that they appear in the report and in `errors()` ahead of
// the failures of the run.
void ScriptRunner::AddErrors(const std::vector<std::string>& errors) {
    s_->earlier.insert(s_->earlier.end(), errors.begin(), errors.end());
}

std::vector<std::string> ScriptRunner::errors() const { return s_->AllErrors(); }

bool ScriptRunner::ResolvePoint(const ScriptTarget& target, vec2& point, std::string& error) const {
    return s_->ResolvePoint(target, point, error);
}

SceneObject* ScriptRunner::ResolveObject(const ScriptTarget& target, std::string& error) const {
    return s_->ResolveObject(target, error);
}

}  // namespace mk::app
