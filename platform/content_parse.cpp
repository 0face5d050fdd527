#include "platform/content_parse.h"

#include <algorithm>
#include <cstddef>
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

bool IsJsonSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// A byte that is a token of its own or the edge of a string: no token can run into it.
bool EndsAToken(char c) {
    return c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':' || c == '"';
}

// The text with the white space between its tokens cut: a run next to a brace, bracket, comma,
// colon or string goes, any other (between two numbers or words, which it keeps apart) becomes
// one space, and strings are copied as they are (escapes included). The tokens are the same,
// so a valid text gives the same document and a broken one stays broken. Content files are
// written indented, most of their bytes are such white space, and the library's lexer takes
// every byte through its full bookkeeping (position, the token's text for messages).
void CompactInto(const std::string& text, std::string& out) {
    out.resize(text.size());  // never longer than the text
    const char* in = text.data();
    const char* const end = in + text.size();
    char* to = out.data();
    char last = '{';  // as if after an opening brace: white space at the start goes
    while (in < end) {
        const char c = *in;
        if (c == '"') {
            const char* close = in + 1;
            while (close < end && *close != '"') close += (*close == '\\' && close + 1 < end) ? 2 : 1;
            if (close < end) ++close;  // past the closing quote
            to = std::copy(in, close, to);
            in = close;
            last = '"';
        } else if (IsJsonSpace(c)) {
            const char* next = in + 1;
            while (next < end && IsJsonSpace(*next)) ++next;
            if (next < end && !EndsAToken(last) && !EndsAToken(*next)) *to++ = ' ';
            in = next;
        } else {
            *to++ = c;
            last = c;
            ++in;
        }
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
}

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
    std::string compact;
    CompactInto(text, compact);
    if (!Parse(compact, out)) return std::nullopt;
    // A broken text is parsed again as written, so the failure names the file's own line and
    // column.
    return Parse(text, out);
}

}  // namespace mk::content_detail
