#pragma once
// The one way between JSON and reflected values: the content loader, the stored-record
// serializer and the play scripts all read and write fields through it.
//
// This header names the JSON library, so only the engine's implementation files and the
// executables in app/ include it; game code reaches JSON through json_record.h and content.h.
//
// Forms (the same both ways): booleans, 32-bit integers (a number outside that range is an
// error, never wrapped), numbers, strings, vectors as arrays of 2, 3 or 4 numbers, quaternions
// as 3 Euler angles in degrees (the form content writes rotations in), enums by member name,
// lists as arrays and nested records as objects. References and call lists are left to the
// caller, which knows what names point to: decoding hands them to a hook, encoding asks one.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/reflect.h"

namespace mk {

// Where a part of the decoded value is, below the value handed in.
struct DecodeAt {
    std::string pointer;  // JSON pointer ("" for the value itself, "/1/colour" below)
    std::string path;     // as a field path: "order[1]", "slots[1].colour"
    std::string field;    // the name of the nearest field
};

struct DecodeProblem {
    DecodeAt at;
    std::string expected;  // what the value should have been: "a 32-bit integer"
    std::string sentence;  // "field 'health' expects a 32-bit integer, not a string"
};

struct ValueDecoder {
    // Receives every problem, in the order they are found; decoding goes on after each.
    std::function<void(const DecodeProblem&)> problem;
    // Decodes reference and call-list values (kinds ObjectRef, ComponentRef, AssetRef,
    // Callbacks) and reports what it cannot resolve itself. Without it they are problems.
    std::function<void(const TypeDesc& desc, void* value, const nlohmann::json& j, const DecodeAt& at)> reference;
    // A key of a nested record that names none of its fields: a problem, or left alone.
    bool unknownFieldsAreProblems = true;

    // Fills `value` (described by `desc`, the value of field `field`) from `j`. A record takes
    // the keys `j` has and keeps its other fields; a list takes the array's length. Returns
    // false when the decoder found a problem (the hook's own are not counted).
    bool Decode(const TypeDesc& desc, void* value, const nlohmann::json& j, const std::string& field) const;
};

// The JSON form of a reflected value; references and call lists are what `reference` makes of
// them (null without it). Records keep their declared field order.
using ReferenceEncoder = std::function<nlohmann::ordered_json(const TypeDesc& desc, const void* value)>;
nlohmann::ordered_json EncodeValue(const TypeDesc& desc, const void* value, const ReferenceEncoder& reference = {});

// A 32-bit integer from JSON: false for fractions, other kinds and integers out of range.
bool Int32FromJson(const nlohmann::json& j, int32_t& out);
// A number a float holds: finite and no larger than the largest float once narrowed (1e39
// would become infinite). False for other kinds too.
bool FloatFromJson(const nlohmann::json& j, float& out);
// `n` numbers from a JSON array of exactly that many, each one a float holds. When the only
// fault is a number out of a float's range, `outOfRange` (if given) gets its index.
bool FloatsFromJson(const nlohmann::json& j, float* out, size_t n, size_t* outOfRange = nullptr);
// What a float field wants, for sentences about numbers out of its range.
inline constexpr const char* kFloatRange = "a number within a float's range";
// What a JSON value is, for sentences: "null", "a boolean", "a number", "a string", ...
std::string DescribeJson(const nlohmann::json& j);
// One key as a JSON pointer token ("~" and "/" escaped).
std::string EscapePointerToken(const std::string& key);

// A by-name call's argument. With `want` (Bool, Int, Float or String) the JSON must fit that
// kind (an integer fits a float); without it the JSON's own kind decides, integers staying
// integers. On failure `expected` says what would have fitted.
bool ArgumentFromJson(const nlohmann::json& j, FieldKind want, Value& out, std::string& expected);
bool ArgumentFromJson(const nlohmann::json& j, Value& out, std::string& expected);

}  // namespace mk
