// The codec between JSON and reflected values that content, stored records and play scripts
// share: integers keep to 32 bits, every problem says where it is below the value, references
// are left to the caller, and by-name call arguments fit the method's kinds.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/value_codec.h"
#include "platform/reflect.h"

namespace {

using nlohmann::json;

// The enumerator values must agree with the numbers given to MK_ENUM_NAMES below, since JSON text
// such as "Dark" is turned into a value through that table.
enum class VcShade { Light, Dark };

// The inner record, held in lists by VcGrid. Its StaticTypeName is part of what the tests compare:
// an unknown key is reported as being on 'VcCell'.
struct VcCell {
    static const char* StaticTypeName() { return "VcCell"; }
    static void Reflect(mk::TypeBuilder<VcCell>& b);
    int32_t level = 0;
    VcShade shade = VcShade::Light;
};

// One record with each shape the codec has to walk into: a list of records, a float vector, a
// single reference and a list of references. The non-zero values a test needs are set by that
// test, as everything here starts empty or zero.
struct VcGrid {
    static const char* StaticTypeName() { return "VcGrid"; }
    static void Reflect(mk::TypeBuilder<VcGrid>& b);
    std::vector<VcCell> cells;
    mk::vec2 size{0.0f};
    mk::Ref<mk::SceneObject> anchor;
    std::vector<mk::Ref<mk::SceneObject>> marks;
};

}  // namespace
// Stands at global scope, between the two halves of the unnamed namespace. The order of the names
// shows up in the message for a bad value: 'Mauve' is not one of Light, Dark.
MK_ENUM_NAMES(VcShade, {"Light", 0}, {"Dark", 1});
namespace {

void VcCell::Reflect(mk::TypeBuilder<VcCell>& b) { b.Field("level", &VcCell::level).Field("shade", &VcCell::shade); }
// The order of the Field calls is the order of the keys when a grid is encoded, and the encoding
// test compares the whole text. Moving a field here means changing that text too.
void VcGrid::Reflect(mk::TypeBuilder<VcGrid>& b) {
    b.Field("cells", &VcGrid::cells).Field("size", &VcGrid::size).Field("anchor", &VcGrid::anchor).Field("marks", &VcGrid::marks);
}

// Decodes j into value under the root name "health", whatever the type, and returns the problems
// in the order they were reported. The caller's decoder is copied, so its options and reference
// hook count but a problem hook set on it is replaced. Each use also checks that Decode returns
// true exactly when nothing was reported.
std::vector<mk::DecodeProblem> DecodeInto(const mk::TypeDesc& desc, void* value, const json& j,
                                          const mk::ValueDecoder& base = {}) {
    std::vector<mk::DecodeProblem> problems;
    mk::ValueDecoder decoder = base;
    decoder.problem = [&](const mk::DecodeProblem& p) { problems.push_back(p); };
    const bool ok = decoder.Decode(desc, value, j, "health");
    EXPECT_EQ(ok, problems.empty());
    return problems;
}

TEST(ValueCodec, IntegersOutsideTheSigned32BitRangeAreProblemsNotWrapped) {
    struct Case {
        const char* text;
        bool fits;
        int32_t value;         // when it fits
        const char* sentence;  // when it does not
    };
    // The cases sit on both edges of the range and one step past them. The larger ones are picked
    // for what cutting to 32 bits would give: 4294967296 would become 0 and 4294967295 would
    // become -1, both believable values. The parser keeps positive integers as unsigned 64-bit and
    // negative ones as signed, so both kinds of storage are tried. The lowest int32_t is written
    // as a subtraction because 2147483648 is too large for an int literal.
    const Case cases[] = {
        {"0", true, 0, ""},
        {"2147483647", true, 2147483647, ""},
        {"-2147483648", true, -2147483647 - 1, ""},
        {"2147483648", false, 0, "field 'health' expects a 32-bit integer, not 2147483648"},
        {"-2147483649", false, 0, "field 'health' expects a 32-bit integer, not -2147483649"},
        {"4294967295", false, 0, "field 'health' expects a 32-bit integer, not 4294967295"},
        {"4294967296", false, 0, "field 'health' expects a 32-bit integer, not 4294967296"},
        {"18446744073709551615", false, 0, "field 'health' expects a 32-bit integer, not 18446744073709551615"},
        {"-9223372036854775808", false, 0, "field 'health' expects a 32-bit integer, not -9223372036854775808"},
        {"2.5", false, 0, "field 'health' expects a 32-bit integer, not a number"},
        {"\"7\"", false, 0, "field 'health' expects a 32-bit integer, not a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A start value that no case expects, so an untouched field can be told from a decoded
        // one.
        int32_t health = 77;
        const auto problems = DecodeInto(mk::DescOf<int32_t>(), &health, json::parse(c.text));
        if (c.fits) {
            EXPECT_TRUE(problems.empty());
            EXPECT_EQ(health, c.value);
        } else {
            // An ASSERT, because problems[0] is read next; with an empty list that would be out of
            // bounds.
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_EQ(problems[0].sentence, c.sentence);
            EXPECT_EQ(problems[0].expected, "a 32-bit integer");
            EXPECT_EQ(health, 77);  // a value that does not fit changes nothing
        }
    }
}

TEST(ValueCodec, NumbersAFloatCannotHoldAreProblemsNotInfinities) {
    struct Case {
        const char* text;
        bool fits;
        float value;           // when it fits
        const char* sentence;  // when it does not
    };
    // The largest float is about 3.4e38, so 1e39 is a fine double but would turn into infinity
    // when narrowed. At the other end 1e-50 is below the smallest float and rounds to 0, which is
    // accepted.
    const Case cases[] = {
        {"1.5", true, 1.5f, ""},
        {"-3.4e38", true, -3.4e38f, ""},
        {"1e-50", true, 0.0f, ""},  // too small to tell from zero, but finite
        {"1e39", false, 0, "field 'speed' expects a number within a float's range, not 1e+39"},
        {"-1e300", false, 0, "field 'speed' expects a number within a float's range, not -1e+300"},
        {"true", false, 0, "field 'speed' expects a number, not a boolean"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        float speed = 7.0f;
        std::vector<mk::DecodeProblem> problems;
        // Set up by hand because DecodeInto names its root "health", and these sentences must say
        // 'speed'. The return value is therefore checked here as well.
        mk::ValueDecoder decoder;
        decoder.problem = [&](const mk::DecodeProblem& p) { problems.push_back(p); };
        EXPECT_EQ(decoder.Decode(mk::DescOf<float>(), &speed, json::parse(c.text), "speed"), c.fits);
        if (c.fits) {
            EXPECT_TRUE(problems.empty());
            EXPECT_EQ(speed, c.value);
        } else {
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_EQ(problems[0].sentence, c.sentence);
            EXPECT_EQ(speed, 7.0f);
        }
    }
}

TEST(ValueCodec, AVectorComponentOutOfFloatRangeIsReportedAtItsIndex) {
    VcGrid grid;
    // Start values that differ from both the defaults and the JSON, so that a partly written
    // vector would show.
    grid.size = {4.0f, 5.0f};
    const auto problems = DecodeInto(mk::DescOf<VcGrid>(), &grid, json::parse(R"({"size": [1, 1e300]})"));
    ASSERT_EQ(problems.size(), 1u);
    // One place in two spellings: the pointer is relative to the decoded value and leaves out the
    // root name, while the path begins with it. The sentence names just the field, so the index is
    // found only in these two.
    EXPECT_EQ(problems[0].at.pointer, "/size/1");
    EXPECT_EQ(problems[0].at.path, "health.size[1]");
    EXPECT_EQ(problems[0].sentence, "field 'size' expects a number within a float's range, not 1e+300");
    // Nothing of a vector that does not fit is taken, not even its good first number.
    EXPECT_EQ(grid.size.x, 4.0f);
    EXPECT_EQ(grid.size.y, 5.0f);
}

TEST(ValueCodec, EveryProblemInsideListsAndRecordsSaysWhereItIs) {
    struct Case {
        const char* text;
        bool unknownFieldsAreProblems;
        std::vector<std::vector<std::string>> problems;  // pointer, path, sentence
    };
    // Decoding goes on after a problem, so one value can yield several. They come in key order,
    // not text order, because nlohmann::json sorts object keys: /cells is reported before /size
    // although the text has size first. A slash inside a key becomes ~1 in the pointer but stays
    // as it is in the path, and an empty pointer means the decoded value itself.
    const Case cases[] = {
        {R"({"cells": [{"level": 1}, {"level": "x", "shade": "Mauve"}]})", true,
         {{"/cells/1/level", "health.cells[1].level", "field 'level' expects a 32-bit integer, not a string"},
          {"/cells/1/shade", "health.cells[1].shade", "'Mauve' is not one of Light, Dark"}}},
        {R"({"size": [1], "cells": {}})", true,
         {{"/cells", "health.cells", "field 'cells' expects an array, not an object"},
          {"/size", "health.size", "field 'size' expects an array of 2 numbers"}}},
        {R"({"cells": [{"lvl": 2, "a/b": 3}]})", true,
         {{"/cells/0/a~1b", "health.cells[0].a/b", "unknown field 'a/b' on 'VcCell'"},
          {"/cells/0/lvl", "health.cells[0].lvl", "unknown field 'lvl' on 'VcCell'"}}},
        {R"({"cells": [{"lvl": 2}]})", false, {}},
        // Without a hook, references are not plain values.
        {R"({"anchor": null})", true, {{"/anchor", "health.anchor", "field 'anchor' expects a plain value, not an object reference"}}},
        {R"([])", true, {{"", "health", "field 'health' expects an object, not an array"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VcGrid grid;
        // No reference hook is set, which is what makes even a null anchor a problem.
        mk::ValueDecoder options;
        options.unknownFieldsAreProblems = c.unknownFieldsAreProblems;
        const auto problems = DecodeInto(mk::DescOf<VcGrid>(), &grid, json::parse(c.text), options);
        // Has to stop the test on a mismatch, since the loop below indexes both lists by the same
        // i.
        ASSERT_EQ(problems.size(), c.problems.size());
        for (size_t i = 0; i < problems.size(); ++i) {
            EXPECT_EQ(problems[i].at.pointer, c.problems[i][0]);
            EXPECT_EQ(problems[i].at.path, c.problems[i][1]);
            EXPECT_EQ(problems[i].sentence, c.problems[i][2]);
        }
    }
}

TEST(ValueCodec, ReferencesGoToTheCallersHooksBothWays) {
    mk::Engine engine;
    mk::SceneObject* tower = engine.CreateObject("Tower");
    mk::SceneObject* gate = engine.CreateObject("Gate");

    // Decoding: the hook sees each reference with its place and resolves it itself.
    std::vector<std::string> seen;
    mk::ValueDecoder decoder;
    // For a list element, at.field is still the name of the list, "marks"; the index is in the
    // pointer only. The hook does the storing itself through desc.setRef, so a hook that merely
    // looked would leave the reference as it was. The get call throws if the JSON is not a string.
    decoder.reference = [&](const mk::TypeDesc& desc, void* value, const json& j, const mk::DecodeAt& at) {
        seen.push_back(at.pointer + " " + at.field + " " + j.dump());
        desc.setRef(value, engine.FindObject(j.get<std::string>()));
    };
    VcGrid grid;
    const auto problems = DecodeInto(mk::DescOf<VcGrid>(), &grid,
                                     json::parse(R"({"anchor": "Gate", "marks": ["Tower", "Gate"]})"), decoder);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(seen, (std::vector<std::string>{"/anchor anchor \"Gate\"", "/marks/0 marks \"Tower\"",
                                              "/marks/1 marks \"Gate\""}));
    EXPECT_EQ(grid.anchor.get(), gate);
    ASSERT_EQ(grid.marks.size(), 2u);
    EXPECT_EQ(grid.marks[0].get(), tower);

    // Encoding: references become what the caller makes of them, null without a hook.
    grid.cells = {{3, VcShade::Dark}};
    grid.size = {2.0f, 0.5f};
    // A list of references keeps its length without a hook: two marks become two nulls, not an
    // empty list.
    EXPECT_EQ(mk::EncodeValue(mk::DescOf<VcGrid>(), &grid).dump(),
              R"({"cells":[{"level":3,"shade":"Dark"}],"size":[2.0,0.5],"anchor":null,"marks":[null,null]})");
    // The hook gets a type description and an untyped pointer, and getRef yields only the base
    // Object. The downcast holds because both reference fields of VcGrid are to SceneObject. An
    // empty reference is encoded as null.
    const auto byName = mk::EncodeValue(mk::DescOf<VcGrid>(), &grid, [](const mk::TypeDesc& d, const void* v) {
        const mk::Object* o = d.getRef(v);
        return o ? nlohmann::ordered_json(static_cast<const mk::SceneObject*>(o)->name()) : nlohmann::ordered_json();
    });
    EXPECT_EQ(byName["anchor"], "Gate");
    EXPECT_EQ(byName["marks"].dump(), R"(["Tower","Gate"])");
}

TEST(ValueCodec, CallArgumentsFitTheMethodsKinds) {
    using K = mk::FieldKind;
    struct Case {
        const char* text;
        // Picks the overload below: with a kind the argument must fit it, without one the JSON
        // decides.
        std::optional<K> want;  // none: whatever kind the JSON is
        mk::Value expected;
        const char* expectedKind;  // when it does not fit
    };
    // The same JSON can give different values: 3 becomes 3.0f for a Float but int32_t 3 for an Int
    // or when no kind is asked for. Nothing is bent to fit: 1.5 is not cut to an Int, 1 is not a
    // Bool, and 4294967296 without a kind is refused instead of becoming a float.
    const Case cases[] = {
        {"3", K::Int, int32_t{3}, ""},
        {"-2147483648", K::Int, int32_t{-2147483647 - 1}, ""},
        {"2147483648", K::Int, {}, "a 32-bit integer"},
        {"18446744073709551615", K::Int, {}, "a 32-bit integer"},
        {"1.5", K::Int, {}, "a 32-bit integer"},
        {"3", K::Float, 3.0f, ""},
        {"1.5", K::Float, 1.5f, ""},
        {"true", K::Float, {}, "a number"},
        {"1e39", K::Float, {}, "a number within a float's range"},
        {"-1e39", std::nullopt, {}, "a number within a float's range"},
        {"true", K::Bool, true, ""},
        {"1", K::Bool, {}, "a boolean"},
        {"\"Cannon\"", K::String, std::string("Cannon"), ""},
        {"7", K::String, {}, "a string"},
        {"7", std::nullopt, int32_t{7}, ""},
        {"0.25", std::nullopt, 0.25f, ""},
        {"false", std::nullopt, false, ""},
        {"\"x\"", std::nullopt, std::string("x"), ""},
        {"4294967296", std::nullopt, {}, "a 32-bit integer"},
        {"[1]", std::nullopt, {}, "a boolean, a number or a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        mk::Value out;
        std::string expected;
        const json j = json::parse(c.text);
        const bool fits = c.want ? mk::ArgumentFromJson(j, *c.want, out, expected)
                                 : mk::ArgumentFromJson(j, out, expected);
        // An empty expectedKind marks the cases that fit, so a case that should fail must name its
        // kind.
        EXPECT_EQ(fits, std::string(c.expectedKind).empty());
        // Only one of the two outputs is compared: out after a fit, expected after a refusal.
        if (fits) EXPECT_EQ(out, c.expected);
        else EXPECT_EQ(expected, c.expectedKind);
    }
}

}  // namespace
