// Parsing a content file's text: the game's own reader takes plain JSON and leaves the rest to
// the library, which must leave every document as the library reads it, refuse every text the
// library refuses, and name a fault by the file's own line and column or JSON pointer.
#include "platform/content_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace mk::content_detail {
namespace {

using json = nlohmann::json;

// The same kind of value at every place (an unsigned, a signed integer and a double compare
// equal as numbers).
bool SameKinds(const json& a, const json& b) {
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!b.contains(it.key()) || !SameKinds(it.value(), b.at(it.key()))) return false;
    } else if (a.is_array()) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!SameKinds(a[i], b[i])) return false;
    }
    return true;
}

// Each text is judged by the library itself: when it accepts it, the document must be its own;
// when it refuses it, so must the content parse.
TEST(ContentParse, ReadsWhatTheLibraryReadsAndRefusesWhatItRefuses) {
    const std::string texts[] = {
        // layout and nesting
        "{\n  \"scene\": \"GamePlay\",\n  \"objects\": [\n    {\"id\": \"a b\", \"n\": 1}\n  ]\n}\n",
        "\r\n\t{ \"k\" :\t[ 1 , -2.5e3 ,true,  false , null ] , \"e\" : { } , \"l\" : [ ] }\r\n",
        "{\"a\": 1, \"a\": {\"b\" : [ 2, 3 ]}, \"z\": \"last\"}",
        "  42  ", "[]", "{}", "[[[[]]]]", "", "   ", "{} x", "[1] ]", "{\"a\" 1}", "{\"a\": 1,}", "[1, ]",
        "[1 2]", "[1\n-2]", "{1: 2}", "{\"a\": }", "[,1]", "{\"a\":1 \"b\":2}",
        // literals
        "[true, false, null]", "[tru e]", "[truex]", "[nul]", "[True]", "[nu\tll]",
        // strings and escapes
        R"({"spaced": "  two  spaces ", "tab": "a\tb", "quote": "say \" hi \" ", "slash": "c:\\ dir\\"})",
        R"(["\/ \b \f \n \r \t", "\u0041\u00e9\u20ac\u0000x", "\uD83D\uDE00", "\uDE00", "\uD83D"])",
        R"(["\x"], "x")", R"(["\u12G4"])", R"(["\u12"])", "[\"raw \x01 control\"]", "[\"tab\tinside\"]",
        "[\"caf\xc3\xa9\"]", "[\"\xe2\x82\xac and \xf0\x9f\x98\x80\"]", "[\"\xc3\"]", "[\"\xff\"]", "[\"\xed\xa0\x80\"]",
        "\xef\xbb\xbf{\"bom\": 1}", "{\"unterminated: 1}", "[\"ends in escape\\",
        // numbers
        "[0, -0, 7, -7, 0.5, -0.5, 1e3, 1E+3, 1e-3, 2.5e-3, 123456789012, -123456789012]",
        "[9223372036854775807, 9223372036854775808, 18446744073709551615, 18446744073709551616]",
        "[-9223372036854775808, -9223372036854775809]", "[1e-400, 5e-324, 1.7976931348623157e308]",
        "[0.1, 0.30000000000000004, 3.141592653589793, 1e22, 1e23]",
        "[01]", "[-]", "[1.]", "[.5]", "[1e]", "[1e+]", "[+1]", "[-01]", "[0x10]", "[1.5.2]", "[Infinity]", "[NaN]",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        json doc = json::object();
        const auto failure = ParseContentText(text, doc);
        if (json::accept(text)) {
            ASSERT_FALSE(failure) << failure->message;
            EXPECT_EQ(doc, json::parse(text));
            EXPECT_TRUE(SameKinds(doc, json::parse(text)));
        } else {
            ASSERT_TRUE(failure);
            EXPECT_TRUE(doc.is_null()) << "a half-built document is never used";
        }
    }
}

TEST(ContentParse, AFaultIsPlacedInTheTextAsWritten) {
    json doc;
    const auto syntax = ParseContentText("{\n  \"a\": [1,\n        2 3]\n}\n", doc);
    ASSERT_TRUE(syntax);
    EXPECT_EQ(syntax->message.rfind("not valid JSON at line 3, column 11: ", 0), 0u) << syntax->message;

    const auto range = ParseContentText("{\n  \"list\" : [ 1 ,\n    1e400 ]\n}", doc);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->pointer, "/list/1");
    EXPECT_EQ(range->message, "the number 1e400 is out of range");

    std::string deep = "{\"a\": ";
    for (int i = 0; i < kMaxContentDepth + 1; ++i) deep += "[";
    const auto nested = ParseContentText(deep, doc);
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->message, "objects and arrays are nested more than 256 deep");
    EXPECT_EQ(nested->pointer.rfind("/a/0/0/", 0), 0u) << nested->pointer;
}

}  // namespace
}  // namespace mk::content_detail
