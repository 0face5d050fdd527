/*
 * Converts between JSON and values described by runtime type descriptions. Decoding recurses
 * through a Walk, which writes into the value in place, reports each mismatch with its location
 * and carries on, so one pass can report several problems and leave a partly filled value.
 * Encoding recurses over the same kinds and returns the JSON. The scalar helpers hold the range
 * checks that decoding and the by-name call arguments share, so both accept the same integers and
 * floats.
 */
#include "platform/value_codec.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/math.h"
#include "platform/reflect.h"

namespace mk {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

namespace {


// What a value that should have been a 32-bit integer was: an integer out of range is shown
// as itself, so the sentence says why it does not fit.
std::string DescribeForInt(const json& j) {
    // True for signed and unsigned integers alike, so 3000000000 is quoted as it stands, while 2.5
    // is described as "a number".
    if (j.is_number_integer()) return j.dump();
    return DescribeJson(j);
}

// The state of one Decode call: the decoder's hooks and options, and whether a problem has been
// found. Once ok turns false nothing sets it back, while reading goes on.
struct Walk {
    const ValueDecoder& decoder;
    bool ok = true;

    // Marks the failure even when no problem hook is set, so the result of Decode does not depend
    // on having one.
    void Problem(const DecodeAt& at, const std::string& expected, const std::string& sentence) {
        ok = false;
        if (decoder.problem) decoder.problem({at, expected, sentence});
    }
    void Expects(const DecodeAt& at, const std::string& expected, const std::string& found) {
        Problem(at, expected, "field '" + at.field + "' expects " + expected + ", not " + found);
    }

    // Dispatches on the kind to find the C++ type behind value, so desc must describe what value
    // points to; the casts are unchecked. A scalar that does not fit is reported and keeps its
    // former content.
    void Read(const TypeDesc& desc, void* value, const json& j, const DecodeAt& at) {
        switch (desc.kind) {
            case FieldKind::Bool:
                if (j.is_boolean()) *static_cast<bool*>(value) = j.get<bool>();
                else Expects(at, "a boolean", DescribeJson(j));
                return;
            case FieldKind::Int:
                if (!Int32FromJson(j, *static_cast<int32_t*>(value))) Expects(at, "a 32-bit integer", DescribeForInt(j));
                return;
            case FieldKind::Float:
                if (!j.is_number()) Expects(at, "a number", DescribeJson(j));
                else if (!FloatFromJson(j, *static_cast<float*>(value))) Expects(at, kFloatRange, j.dump());
                return;
            case FieldKind::String:
                if (j.is_string()) *static_cast<std::string*>(value) = j.get<std::string>();
                else Expects(at, "a string", DescribeJson(j));
                return;
            case FieldKind::Vec2: return Floats(j, &(*static_cast<vec2*>(value))[0], 2, at);
            case FieldKind::Vec3: return Floats(j, &(*static_cast<vec3*>(value))[0], 3, at);
            case FieldKind::Vec4: return Floats(j, &(*static_cast<vec4*>(value))[0], 4, at);
            case FieldKind::Quat: {
                float e[3];
                // 3 is no valid index, so it means the array has the wrong shape; FloatsFromJson
                // changes it only for a number out of range, and then the problem can point at
                // that element.
                size_t bad = 3;
                if (FloatsFromJson(j, e, 3, &bad))
                    *static_cast<quat*>(value) = QuatFromEuler({e[0], e[1], e[2]});
                else if (bad < 3)
                    Expects({at.pointer + "/" + std::to_string(bad), at.path + "[" + std::to_string(bad) + "]", at.field},
                            kFloatRange, j[bad].dump());
                else
                    Problem(at, "an array of 3 numbers (Euler degrees)",
                            "field '" + at.field + "' (Euler degrees) expects an array of 3 numbers");
                return;
            }
            case FieldKind::Enum: return Enum(desc, value, j, at);
            case FieldKind::ObjectRef:
            case FieldKind::ComponentRef:
            case FieldKind::AssetRef:
            case FieldKind::Callbacks:
                if (decoder.reference) decoder.reference(desc, value, j, at);
                else Expects(at, "a plain value", FieldKindName(desc.kind));
                return;
            case FieldKind::List: {
                if (!j.is_array()) return Expects(at, "an array", DescribeJson(j));
                // The list takes its new length before the elements are read, so an element that
                // fails still has its slot and the indices keep matching the JSON.
                desc.resize(value, j.size());
                for (size_t i = 0; i < j.size(); ++i) {
                    const std::string index = std::to_string(i);
                    // Elements extend the pointer and path but keep the list's field name: element
                    // 1 of 'order' is at pointer "/1" and path "order[1]", with field 'order'.
                    Read(*desc.element, desc.at(value, i), j[i],
                          {at.pointer + "/" + index, at.path + "[" + index + "]", at.field});
                }
                return;
            }
            case FieldKind::Record: {
                if (!j.is_object()) return Expects(at, "an object", DescribeJson(j));
                for (auto it = j.begin(); it != j.end(); ++it) {
                    const DecodeAt sub{at.pointer + "/" + EscapePointerToken(it.key()), at.path + "." + it.key(), it.key()};
                    if (const FieldInfo* f = desc.record->FindField(it.key()))
                        Read(*f->type, f->access(value), it.value(), sub);
                    else if (decoder.unknownFieldsAreProblems)
                        Problem(sub, "a field of '" + desc.record->name + "'",
                                "unknown field '" + it.key() + "' on '" + desc.record->name + "'");
                }
                return;
            }
        }
    }

    // Shared by the vector kinds; out is the first of n consecutive floats. As with quaternions,
    // bad staying at n separates a wrong shape from an element out of range.
    void Floats(const json& j, float* out, size_t n, const DecodeAt& at) {
        size_t bad = n;
        if (FloatsFromJson(j, out, n, &bad)) return;
        if (bad < n) {
            const std::string index = std::to_string(bad);
            return Expects({at.pointer + "/" + index, at.path + "[" + index + "]", at.field}, kFloatRange,
                           j[bad].dump());
        }
        const std::string expected = "an array of " + std::to_string(n) + " numbers";
        Problem(at, expected, "field '" + at.field + "' expects " + expected);
    }

    void Enum(const TypeDesc& desc, void* value, const json& j, const DecodeAt& at) {
        if (!j.is_string()) return Expects(at, "a member name", DescribeJson(j));
        const std::string& name = j.get_ref<const std::string&>();
        for (const auto& [member, n] : desc.enumMembers)
            if (member == name) {
                desc.setEnum(value, n);
                return;
            }
        std::string list;
        for (const auto& [member, n] : desc.enumMembers) list += (list.empty() ? "" : ", ") + member;
        Problem(at, "a member name", "'" + name + "' is not one of " + list);
    }
};

}  // namespace

bool ValueDecoder::Decode(const TypeDesc& desc, void* value, const json& j, const std::string& field) const {
    Walk walk{*this};
    // The pointer starts empty because it is relative to the value, while the path starts with the
    // field name: for 'slots' a nested problem gives "/1/colour" and "slots[1].colour".
    walk.Read(desc, value, j, {"", field, field});
    return walk.ok;
}

ordered_json EncodeValue(const TypeDesc& desc, const void* value, const ReferenceEncoder& reference) {
    switch (desc.kind) {
        case FieldKind::Bool: return *static_cast<const bool*>(value);
        case FieldKind::Int: return *static_cast<const int32_t*>(value);
        case FieldKind::Float: return *static_cast<const float*>(value);
        case FieldKind::String: return *static_cast<const std::string*>(value);
        case FieldKind::Vec2: {
            const vec2& v = *static_cast<const vec2*>(value);
            return ordered_json::array({v.x, v.y});
        }
        case FieldKind::Vec3: {
            const vec3& v = *static_cast<const vec3*>(value);
            return ordered_json::array({v.x, v.y, v.z});
        }
        case FieldKind::Vec4: {
            const vec4& v = *static_cast<const vec4*>(value);
            return ordered_json::array({v.x, v.y, v.z, v.w});
        }
        case FieldKind::Quat: {
            const vec3 e = EulerFromQuat(*static_cast<const quat*>(value));
            return ordered_json::array({e.x, e.y, e.z});
        }
        case FieldKind::Enum: {
            const int n = desc.getEnum(value);
            // If two members share a value, the one listed first is written.
            for (const auto& [member, v] : desc.enumMembers)
                if (v == n) return member;
            return n;  // a value the enum names no member for
        }
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
        case FieldKind::AssetRef:
        case FieldKind::Callbacks:
            return reference ? reference(desc, value) : ordered_json(nullptr);
        case FieldKind::List: {
            ordered_json out = ordered_json::array();
            // The list accessors take a mutable list; encoding only reads through them.
            void* list = const_cast<void*>(value);
            const size_t n = desc.size(list);
            for (size_t i = 0; i < n; ++i) out.push_back(EncodeValue(*desc.element, desc.at(list, i), reference));
            return out;
        }
        case FieldKind::Record: {
            ordered_json out = ordered_json::object();
            void* record = const_cast<void*>(value);
            // Each declared field is written, defaults included, and references without an encoder
            // appear as null.
            for (const auto& f : desc.record->fields) out[f.name] = EncodeValue(*f.type, f.access(record), reference);
            return out;
        }
    }
    return nullptr;
}

bool Int32FromJson(const json& j, int32_t& out) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    // Non-negative integers are held unsigned: read them as such, so 2^64 - 1 is not -1.
    if (j.is_number_unsigned()) {
        const uint64_t u = j.get<uint64_t>();
        // The limit is cast so that both sides compare as unsigned: 2147483647 passes, 2147483648
        // does not.
        if (u > static_cast<uint64_t>(hi)) return false;
        out = static_cast<int32_t>(u);
        return true;
    }
    if (!j.is_number_integer()) return false;
    // What remains are integers held signed, among them the negative ones; the 64-bit read lets
    // the range be checked before narrowing.
    const int64_t i = j.get<int64_t>();
    if (i < lo || i > hi) return false;
    out = static_cast<int32_t>(i);
    return true;
}

bool FloatFromJson(const json& j, float& out) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    // Narrowing a double beyond the float range is undefined, and would make an infinity.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    // Integers come through here too, so a large one may be rounded: 16777217 becomes 16777216.
    out = static_cast<float>(d);
    return true;
}

// Checks the shape first, then the ranges, so that outOfRange is set only when each element is a
// number. With [1, 1e39, "x"] it fails without an index; with [1, 1e39, 2] it gives 1.
bool FloatsFromJson(const json& j, float* out, size_t n, size_t* outOfRange) {
    if (!j.is_array() || j.size() != n) return false;
    for (const auto& e : j)
        if (!e.is_number()) return false;
    float read[4];
    // Up to four numbers are gathered in a buffer and copied at the end, so a failure midway
    // leaves out as it was. Longer arrays are written directly and may be partly filled on
    // failure.
    float* into = n <= 4 ? read : out;
    for (size_t i = 0; i < n; ++i)
        if (!FloatFromJson(j[i], into[i])) {
            if (outOfRange) *outOfRange = i;
            return false;
        }
    if (into != out) std::copy(read, read + n, out);
    return true;
}

std::string DescribeJson(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        default: return "a number";
    }
}

// A break means the JSON has the wrong kind or an integer does not fit, and leads to the shared
// message at the end. The out value is written only on success.
bool ArgumentFromJson(const json& j, FieldKind want, Value& out, std::string& expected) {
    switch (want) {
        case FieldKind::Bool:
            if (!j.is_boolean()) break;
            out = j.get<bool>();
            return true;
        case FieldKind::Int: {
            int32_t i = 0;
            if (!Int32FromJson(j, i)) break;
            out = i;
            return true;
        }
        case FieldKind::Float: {
            float x = 0;
            if (FloatFromJson(j, x)) {
                out = x;
                return true;
            }
            // A number that failed has the right kind but is too large for a float, so it gets the
            // range message; other kinds get the plain one.
            if (j.is_number()) {
                expected = kFloatRange;
                return false;
            }
            break;
        }
        case FieldKind::String:
            if (!j.is_string()) break;
            out = j.get<std::string>();
            return true;
        default:
            expected = "a boolean, a number or a string";
            return false;
    }
    expected = want == FieldKind::Int ? "a 32-bit integer" : FieldKindName(want);
    return false;
}

bool ArgumentFromJson(const json& j, Value& out, std::string& expected) {
    if (j.is_boolean()) return ArgumentFromJson(j, FieldKind::Bool, out, expected);
    // Integers are tested first because they count as numbers too. One beyond 32 bits fails here
    // instead of falling back to a float.
    if (j.is_number_integer()) return ArgumentFromJson(j, FieldKind::Int, out, expected);
    if (j.is_number()) return ArgumentFromJson(j, FieldKind::Float, out, expected);
    if (j.is_string()) return ArgumentFromJson(j, FieldKind::String, out, expected);
    expected = "a boolean, a number or a string";
    return false;
}

// Escapes one character at a time in a single pass, so the "~" in an emitted "~1" is not escaped
// again: "a/b~c" becomes "a~1b~0c".
std::string EscapePointerToken(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

}  // namespace mk
