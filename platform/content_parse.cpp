#include "platform/content_parse.h"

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
    bool key(string_t& k) override {
        open_.back().key = k;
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
        std::size_t next = 0;  // arrays: the index the next element takes
        std::string key;       // objects: the key of the value being read
    };

    // The JSON pointer of the value the parse is about to hand over.
    std::string Here() const {
        std::string out;
        for (const Frame& o : open_) {
            out += '/';
            out += o.node->is_array() ? std::to_string(o.next) : EscapePointerToken(o.key);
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
        json& slot = (*parent.node)[parent.key];
        slot = std::move(value);
        return &slot;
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
        open_.push_back(Frame{node, 0, {}});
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

}  // namespace

std::optional<ParseFailure> ParseContentText(const std::string& text, json& out) {
    out = nullptr;
    BoundedBuilder builder(out);
    const bool ok = json::sax_parse(text, &builder);
    if (ok) return std::nullopt;
    out = nullptr;  // a half-built document is never used
    if (builder.failure) return builder.failure;
    return ParseFailure{"", "not valid JSON"};
}

}  // namespace mk::content_detail
