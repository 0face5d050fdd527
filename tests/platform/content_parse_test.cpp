// Parsing a content file's text: the white space between tokens is cut before the parse, which
// must leave every document as the library reads it, keep every broken text broken, and name a
// fault by the file's own line and column or JSON pointer.
#include "platform/content_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace mk::content_detail {
namespace {

using json = nlohmann::json;

TEST(ContentParse, WhiteSpaceAnywhereGivesTheDocumentTheLibraryReads) {
    const char* texts[] = {
        "{\n  \"scene\": \"GamePlay\",\n  \"objects\": [\n    {\"id\": \"a b\", \"n\": 1}\n  ]\n}\n",
        "\r\n\t{ \"k\" :\t[ 1 , -2.5e3 ,true,  false , null ] , \"e\" : { } , \"l\" : [ ] }\r\n",
        R"({"spaced string": "  two  spaces ", "tab": "a\tb", "quote": "say \" hi \" ", "slash": "c:\\ dir\\"  })",
        R"(  [ "\u00e9 \u0041" , "\\" , "\\\"" , " \\ " ]  )",
        "{\"a\": 1, \"a\": {\"b\" : [ 2, 3 ]}, \"z\": \"last\"}",
        "  42  ",
        "\"only a string with \\n and spaces  \"",
        // Quotes after runs of one to four backslashes: only an odd run escapes the quote.
        R"(["a\"", "b\\", "c\\\"d", "e\\\\", "\\\\\"f\"g"])",
        // Indentation shorter and longer than eight spaces, of exactly sixteen, and tabs after spaces.
        "{\n                \"deep\": [\n         1,\n\t  \t 2\n    ],\n  \"in string\": \"         nine  \"\n}",
        // Arrays in arrays, objects in arrays in objects, empty ones among them, a repeated key.
        R"([[1, [2, []], 3], [{"a": [4, {"b": []}], "a": [5]}], [], [[[[6]]]]])",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        json doc;
        const auto failure = ParseContentText(text, doc);
        ASSERT_FALSE(failure) << failure->message;
        EXPECT_EQ(doc, json::parse(text));
    }
}

TEST(ContentParse, WhiteSpaceThatKeepsTokensApartStillBreaksTheText) {
    const char* texts[] = {"[1 2]", "[1\n-2]", "[tru e]", "[true false]", "{\"a\": 1 2}", "[\"a\" \"b\"]",
                           "{\"a\" \"b\"}", "[1, ]", "[nu\tll]", "{\"a\": \"unterminated }",
                           R"({"a": "escaped quote at the end\"})", R"([["open", [1, 2]])"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        json doc = json::object();
        const auto failure = ParseContentText(text, doc);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message.rfind("not valid JSON", 0), 0u) << failure->message;
        EXPECT_TRUE(doc.is_null());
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
}

}  // namespace
}  // namespace mk::content_detail
