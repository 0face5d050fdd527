#include "platform/content_parse.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "platform/value_codec.h"

namespace mk::content_detail {

namespace {

using json = nlohmann::json;

// Builds the document as the parse goes and always knows the JSON pointer of the value it
// is about to receive, so a failure can name its place.
class BoundedBuilder : public nlohmann::json_sax<json> {
public:
    explicit BoundedBuilder(json& root) : root_(root) {}

    std::optional<ParseFailure> failure;

    bool null() override { return Put(json(nullptr)); }
    bool boolean(bool b) override { return Put(json(b)); }
    bool number_integer(number_integer_t n) override { return Put(json(n)); }
    bool number_unsigned(number_unsigned_t n) override { return Put(json(n)); }
    bool number_float(number_float_t n, const string_t&) override { return Put(json(n)); }
    bool string(string_t& s) override { return Put(json(std::move(s))); }
    bool binary(binary_t& b) override { return Put(json::binary(std::move(b))); }

    bool start_object(std::size_t) override { return Open(json::object()); }
    bool start_array(std::size_t) override { return Open(json::array()); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    // The member is made as soon as its key is known, with the key moved in; its value is
    // written into it when it comes. A key given twice keeps its place, and the last value wins.
    bool key(string_t& k) override {
        Frame& object = open_.back();
        auto [member, fresh] = object.node->get_ref<json::object_t&>().try_emplace(std::move(k));
        object.key = &member->first;
        object.slot = &member->second;
        return true;
    }

    bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& e) override {
        if (e.id == 406) {  // a number past what a double holds
            failure = ParseFailure{Here(), "the number " + token + " is out of range"};
            return false;
        }
        // "[json.exception.parse_error.101] parse error at line 3, column 19: ..." reads
        // better without the library's prefix.
        std::string what = e.what();
        const std::string at = "parse error at ";
        const auto pos = what.find(at);
        if (pos != std::string::npos) what = "at " + what.substr(pos + at.size());
        failure = ParseFailure{"", "not valid JSON " + what};
        return false;
    }

private:
    struct Frame {
        json* node;
        std::size_t next = 0;              // arrays: the index the next element takes
        const std::string* key = nullptr;  // objects: the key of the value being read
        json* slot = nullptr;              // objects: the member that value goes into
    };

    // The JSON pointer of the value the parse is about to hand over.
    std::string Here() const {
        std::string out;
        for (const Frame& o : open_) {
            out += '/';
            out += o.node->is_array() ? std::to_string(o.next) : EscapePointerToken(o.key ? *o.key : std::string());
        }
        return out;
    }

    json* Place(json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Frame& parent = open_.back();
        if (parent.node->is_array()) {
            parent.node->push_back(std::move(value));
            return &parent.node->back();
        }
        *parent.slot = std::move(value);
        return parent.slot;
    }

    bool Put(json&& value) {
        Place(std::move(value));
        if (!open_.empty() && open_.back().node->is_array()) ++open_.back().next;
        return true;
    }

    bool Open(json&& container) {
        if (open_.size() >= static_cast<std::size_t>(kMaxContentDepth)) {
            failure = ParseFailure{Here(), "objects and arrays are nested more than " +
                                               std::to_string(kMaxContentDepth) + " deep"};
            return false;
        }
        // The open containers' nodes stay put: a parent gains no other element while its
        // child is open, so the pointers on the stack remain valid.
        json* node = Place(std::move(container));
        open_.push_back(Frame{node});
        return true;
    }

    bool Close() {
        open_.pop_back();
        if (!open_.empty() && open_.back().node->is_array()) ++open_.back().next;
        return true;
    }

    json& root_;
    std::vector<Frame> open_;
};

// A reader for the JSON the content is written in, which hands the same events to the builder as
// the library's parser would, at a fraction of its cost (the library's lexer takes every byte
// through its bookkeeping of positions and token text, for messages). It takes what it is sure
// of and gives up on anything else: a text that is not valid JSON, and also valid JSON it leaves
// to the library (strings with bytes past ASCII or a \u escape of a surrogate, integers past 64
// bits, numbers that overflow or underflow a double). Then the caller parses the text with the
// library, which reads it in full and names a fault by its line and column or pointer.
class PlainReader {
public:
    PlainReader(const std::string& text, BoundedBuilder& out)
        : at_(text.data()), end_(text.data() + text.size()), out_(out) {}

    // True when the whole text was one value and the builder took every event.
    bool Read() {
        if (!Value()) return false;
        SkipSpace();
        return at_ == end_;
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    void SkipSpace() {
        while (at_ < end_ && IsSpace(*at_)) ++at_;
    }

    bool Literal(const char* word, std::size_t length) {
        if (static_cast<std::size_t>(end_ - at_) < length || std::memcmp(at_, word, length) != 0) return false;
        at_ += length;
        return true;
    }

    // The nesting is bounded by the builder, which refuses to open past kMaxContentDepth.
    bool Value() {
        SkipSpace();
        if (at_ == end_) return false;
        switch (*at_) {
            case '{': return Object();
            case '[': return Array();
            case '"': {
                std::string s;
                return String(s) && out_.string(s);
            }
            case 't': return Literal("true", 4) && out_.boolean(true);
            case 'f': return Literal("false", 5) && out_.boolean(false);
            case 'n': return Literal("null", 4) && out_.null();
            default: return Number();
        }
    }

    bool Object() {
        ++at_;
        if (!out_.start_object(static_cast<std::size_t>(-1))) return false;
        SkipSpace();
        if (at_ < end_ && *at_ == '}') {
            ++at_;
            return out_.end_object();
        }
        for (;;) {
            SkipSpace();
            if (at_ == end_ || *at_ != '"') return false;
            std::string key;
            if (!String(key)) return false;
            SkipSpace();
            if (at_ == end_ || *at_ != ':') return false;
            ++at_;
            if (!out_.key(key) || !Value()) return false;
            SkipSpace();
            if (at_ == end_) return false;
            const char c = *at_++;
            if (c == '}') return out_.end_object();
            if (c != ',') return false;
        }
    }

    bool Array() {
        ++at_;
        if (!out_.start_array(static_cast<std::size_t>(-1))) return false;
        SkipSpace();
        if (at_ < end_ && *at_ == ']') {
            ++at_;
            return out_.end_array();
        }
        for (;;) {
            if (!Value()) return false;
            SkipSpace();
            if (at_ == end_) return false;
            const char c = *at_++;
            if (c == ']') return out_.end_array();
            if (c != ',') return false;
        }
    }

    static int HexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    bool String(std::string& out) {
        ++at_;  // the opening quote
        for (;;) {
            const char* plain = at_;
            while (at_ < end_ && *at_ != '"' && *at_ != '\\' && static_cast<unsigned char>(*at_) >= 0x20 &&
                   static_cast<unsigned char>(*at_) < 0x80)
                ++at_;
            out.append(plain, at_);
            if (at_ == end_) return false;
            const char c = *at_++;
            if (c == '"') return true;
            if (c != '\\' || at_ == end_) return false;  // a control byte or one past ASCII
            const char e = *at_++;
            switch (e) {
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case '/': out.push_back('/'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': {
                    if (end_ - at_ < 4) return false;
                    int code = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int digit = HexValue(at_[i]);
                        if (digit < 0) return false;
                        code = code * 16 + digit;
                    }
                    at_ += 4;
                    if (code >= 0xD800 && code <= 0xDFFF) return false;  // a surrogate: the library's
                    if (code < 0x80) {
                        out.push_back(static_cast<char>(code));
                    } else if (code < 0x800) {
                        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
                        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                    } else {
                        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
                        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                    }
                    break;
                }
                default: return false;
            }
        }
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)? as JSON has it: without a fraction or an
    // exponent an unsigned integer, or a signed one with a minus, else a double.
    bool Number() {
        const char* start = at_;
        const bool negative = at_ < end_ && *at_ == '-';
        if (negative) ++at_;
        if (at_ == end_ || !IsDigit(*at_)) return false;
        if (*at_ == '0') ++at_;
        else
            while (at_ < end_ && IsDigit(*at_)) ++at_;
        bool whole = true;
        if (at_ < end_ && *at_ == '.') {
            whole = false;
            ++at_;
            if (at_ == end_ || !IsDigit(*at_)) return false;
            while (at_ < end_ && IsDigit(*at_)) ++at_;
        }
        if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
            whole = false;
            ++at_;
            if (at_ < end_ && (*at_ == '+' || *at_ == '-')) ++at_;
            if (at_ == end_ || !IsDigit(*at_)) return false;
            while (at_ < end_ && IsDigit(*at_)) ++at_;
        }
        if (whole && negative) {
            int64_t n = 0;
            const auto [ptr, ec] = std::from_chars(start, at_, n);
            return ec == std::errc() && ptr == at_ && out_.number_integer(n);
        }
        if (whole) {
            uint64_t n = 0;
            const auto [ptr, ec] = std::from_chars(start, at_, n);
            return ec == std::errc() && ptr == at_ && out_.number_unsigned(n);
        }
        double d = 0;
        const auto [ptr, ec] = std::from_chars(start, at_, d);
        static const std::string kNoText;
        return ec == std::errc() && ptr == at_ && std::isfinite(d) && out_.number_float(d, kNoText);
    }

    const char* at_;
    const char* const end_;
    BoundedBuilder& out_;
};

std::optional<ParseFailure> Parse(const std::string& text, json& out) {
    out = nullptr;
    BoundedBuilder builder(out);
    const bool ok = json::sax_parse(text, &builder);
    if (ok) return std::nullopt;
    out = nullptr;  // a half-built document is never used
    if (builder.failure) return builder.failure;
    return ParseFailure{"", "not valid JSON"};
}

}  // namespace

std::optional<ParseFailure> ParseContentText(const std::string& text, json& out) {
    out = nullptr;
    {
        BoundedBuilder builder(out);
        if (PlainReader(text, builder).Read()) return std::nullopt;
    }
    // Broken, or more than the plain reader takes: the library reads it again from the start.
    return Parse(text, out);
}

}  // namespace mk::content_detail
