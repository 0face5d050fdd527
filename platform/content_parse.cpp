#include "platform/content_parse.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/value_codec.h"

namespace mk::content_detail {

namespace {

using json = nlohmann::json;

// Builds the document as the parse goes and always knows the JSON pointer of the value it
// is about to receive, so a failure can name its place. An array's elements wait on one stack
// shared by every open array and become the array, made at its exact size, when it closes: a
// list grown an element at a time moves its elements at every doubling and leaves the blocks
// it outgrew behind.
class BoundedBuilder : public nlohmann::json_sax<json> {
public:
    // The two stacks the builder works on, kept from file to file (per thread), so each file
    // does not grow its own again.
    struct Stacks;

    BoundedBuilder(json& root, Stacks& stacks);
    ~BoundedBuilder() override;  // leaves the stacks empty, whatever the parse left on them

    std::optional<ParseFailure> failure;

    bool null() override { return Put(json(nullptr)); }
    bool boolean(bool b) override { return Put(json(b)); }
    bool number_integer(number_integer_t n) override { return Put(json(n)); }
    bool number_unsigned(number_unsigned_t n) override { return Put(json(n)); }
    bool number_float(number_float_t n, const string_t&) override { return Put(json(n)); }
    bool string(string_t& s) override { return Put(json(std::move(s))); }
    bool binary(binary_t& b) override { return Put(json::binary(std::move(b))); }

    bool start_object(std::size_t) override { return Open(true); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    // The member is made as soon as its key is known, with the key moved in; its value is
    // written into it when it comes. A key given twice keeps its place, and the last value wins.
    bool key(string_t& k) override {
        Frame& object = open_.back();
        auto [member, fresh] = object.members->try_emplace(std::move(k));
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
    // Where a container lives until it closes: a member of an object (or the root), whose
    // place never moves, or a waiting element of an array, known by its index on the stack
    // (the stack itself may move as it grows).
    struct Home {
        json* slot = nullptr;  // null: the element at `waiting` on the stack
        std::size_t waiting = 0;
    };
    struct Frame {
        json::object_t* members = nullptr;  // objects: the members, which stay put
        std::size_t first = 0;              // arrays: where its elements start on the stack
        Home home;
        std::size_t next = 0;              // arrays: the index the next element takes
        const std::string* key = nullptr;  // objects: the key of the value being read
        json* slot = nullptr;              // objects: the member that value goes into
    };

    json& At(const Home& home) { return home.slot ? *home.slot : waiting_[home.waiting]; }

    // The JSON pointer of the value the parse is about to hand over.
    std::string Here() const {
        std::string out;
        for (const Frame& o : open_) {
            out += '/';
            out += o.members ? EscapePointerToken(o.key ? *o.key : std::string()) : std::to_string(o.next);
        }
        return out;
    }

    Home Place(json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return Home{&root_};
        }
        Frame& parent = open_.back();
        if (parent.members) {
            *parent.slot = std::move(value);
            return Home{parent.slot};
        }
        waiting_.push_back(std::move(value));
        return Home{nullptr, waiting_.size() - 1};
    }

    // The index an array's next element takes moves on once an element is complete, so a
    // failure inside a container names the container's own index.
    void Done() {
        if (!open_.empty() && !open_.back().members) ++open_.back().next;
    }

    bool Put(json&& value) {
        Place(std::move(value));
        Done();
        return true;
    }

    bool Open(bool object) {
        if (open_.size() >= static_cast<std::size_t>(kMaxContentDepth)) {
            failure = ParseFailure{Here(), "objects and arrays are nested more than " +
                                               std::to_string(kMaxContentDepth) + " deep"};
            return false;
        }
        Frame frame;
        frame.home = Place(object ? json::object() : json());  // an array is made when it closes
        // An object's members live in the map the value holds, wherever the value itself goes.
        if (object) frame.members = &At(frame.home).get_ref<json::object_t&>();
        else frame.first = waiting_.size();
        open_.push_back(frame);
        return true;
    }

    bool Close() {
        const Frame frame = open_.back();
        open_.pop_back();
        if (!frame.members) {
            json::array_t elements;
            elements.reserve(waiting_.size() - frame.first);
            for (std::size_t i = frame.first; i < waiting_.size(); ++i) elements.push_back(std::move(waiting_[i]));
            waiting_.resize(frame.first);
            At(frame.home) = std::move(elements);
        }
        Done();
        return true;
    }

    json& root_;
    std::vector<Frame>& open_;
    std::vector<json>& waiting_;  // the open arrays' elements, innermost last
};

struct BoundedBuilder::Stacks {
    std::vector<Frame> open;
    std::vector<json> waiting;
};

BoundedBuilder::BoundedBuilder(json& root, Stacks& stacks) : root_(root), open_(stacks.open), waiting_(stacks.waiting) {}

BoundedBuilder::~BoundedBuilder() {
    open_.clear();
    waiting_.clear();
}

bool IsJsonSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// A byte that is a token of its own or the edge of a string: no token can run into it.
bool EndsAToken(char c) {
    return c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':' || c == '"';
}

// Past the string whose opening quote is at `open`: the byte after its closing quote, or the
// end of a string left open. A quote closes it unless an odd run of backslashes stands before
// it (each backslash escapes the byte after it, so an even run only escapes itself).
const char* PastString(const char* open, const char* end) {
    for (const char* from = open + 1;;) {
        const auto* quote = static_cast<const char*>(std::memchr(from, '"', static_cast<std::size_t>(end - from)));
        if (!quote) return end;
        const char* run = quote;
        while (run > open + 1 && run[-1] == '\\') --run;
        if ((quote - run) % 2 == 0) return quote + 1;
        from = quote + 1;
    }
}

// Past the white space that starts at `in`. Indentation comes in long runs of spaces, taken
// eight at a time.
const char* PastSpace(const char* in, const char* end) {
    constexpr std::uint64_t kEightSpaces = 0x2020202020202020ull;
    while (end - in >= 8) {
        std::uint64_t eight;
        std::memcpy(&eight, in, sizeof eight);
        if (eight != kEightSpaces) break;
        in += 8;
    }
    while (in < end && IsJsonSpace(*in)) ++in;
    return in;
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
            const char* close = PastString(in, end);
            to = std::copy(in, close, to);
            in = close;
            last = '"';
        } else if (IsJsonSpace(c)) {
            const char* next = PastSpace(in + 1, end);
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
    thread_local BoundedBuilder::Stacks stacks;
    BoundedBuilder builder(out, stacks);
    const bool ok = json::sax_parse(text, &builder);
    if (ok) return std::nullopt;
    out = nullptr;  // a half-built document is never used
    if (builder.failure) return builder.failure;
    return ParseFailure{"", "not valid JSON"};
}

}  // namespace

std::optional<ParseFailure> ParseContentText(const std::string& text, json& out) {
    // Kept from file to file (per thread: files may be read on the loading thread): a block the
    // size of each file, taken and given back, would cost the allocator far more than the cut.
    thread_local std::string compact;
    CompactInto(text, compact);
    if (!Parse(compact, out)) return std::nullopt;
    // A broken text is parsed again as written, so the failure names the file's own line and
    // column.
    return Parse(text, out);
}

}  // namespace mk::content_detail
