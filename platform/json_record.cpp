#include "platform/json_record.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/math.h"

namespace mk {

using json = nlohmann::ordered_json;

namespace {

json Write(const TypeDesc& desc, const void* v) {
    switch (desc.kind) {
        case FieldKind::Bool: return *static_cast<const bool*>(v);
        case FieldKind::Int: return *static_cast<const int32_t*>(v);
        case FieldKind::Float: return *static_cast<const float*>(v);
        case FieldKind::String: return *static_cast<const std::string*>(v);
        case FieldKind::Vec2: { auto p = *static_cast<const vec2*>(v); return json::array({p.x, p.y}); }
        case FieldKind::Vec3: { auto p = *static_cast<const vec3*>(v); return json::array({p.x, p.y, p.z}); }
        case FieldKind::Vec4: { auto p = *static_cast<const vec4*>(v); return json::array({p.x, p.y, p.z, p.w}); }
        case FieldKind::Quat: {
            // Euler degrees, as content files write rotations.
            const vec3 e = EulerFromQuat(*static_cast<const quat*>(v));
            return json::array({e.x, e.y, e.z});
        }
        case FieldKind::Enum: {
            const int value = desc.getEnum(v);
            for (const auto& [name, n] : desc.enumMembers)
                if (n == value) return name;
            return value;
        }
        case FieldKind::List: {
            json arr = json::array();
            const size_t n = desc.size(v);
            for (size_t i = 0; i < n; ++i) arr.push_back(Write(*desc.element, desc.at(const_cast<void*>(v), i)));
            return arr;
        }
        case FieldKind::Record: {
            json obj = json::object();
            for (const auto& f : desc.record->fields) obj[f.name] = Write(*f.type, f.access(const_cast<void*>(v)));
            return obj;
        }
        default: return nullptr;  // references and call lists are not part of plain records
    }
}

bool ReadFloats(const json& j, float* out, size_t n) {
    if (!j.is_array() || j.size() != n) return false;
    for (const auto& e : j)
        if (!e.is_number()) return false;
    for (size_t i = 0; i < n; ++i) out[i] = j[i].get<float>();
    return true;
}

bool Read(const TypeDesc& desc, void* v, const json& j, const std::string& where, std::string& error) {
    auto fail = [&](const char* what) {
        error = where + " expects " + what;
        return false;
    };
    switch (desc.kind) {
        case FieldKind::Bool:
            if (!j.is_boolean()) return fail("a boolean");
            *static_cast<bool*>(v) = j.get<bool>();
            return true;
        case FieldKind::Int:
            if (!j.is_number_integer() || j.get<int64_t>() < std::numeric_limits<int32_t>::min() ||
                j.get<int64_t>() > std::numeric_limits<int32_t>::max())
                return fail("a 32-bit integer");
            *static_cast<int32_t*>(v) = j.get<int32_t>();
            return true;
        case FieldKind::Float:
            if (!j.is_number()) return fail("a number");
            *static_cast<float*>(v) = j.get<float>();
            return true;
        case FieldKind::String:
            if (!j.is_string()) return fail("a string");
            *static_cast<std::string*>(v) = j.get<std::string>();
            return true;
        case FieldKind::Vec2:
            return ReadFloats(j, &(*static_cast<vec2*>(v))[0], 2) || fail("an array of 2 numbers");
        case FieldKind::Vec3:
            return ReadFloats(j, &(*static_cast<vec3*>(v))[0], 3) || fail("an array of 3 numbers");
        case FieldKind::Vec4:
            return ReadFloats(j, &(*static_cast<vec4*>(v))[0], 4) || fail("an array of 4 numbers");
        case FieldKind::Quat: {
            float e[3];
            if (!ReadFloats(j, e, 3)) return fail("an array of 3 numbers (Euler degrees)");
            *static_cast<quat*>(v) = QuatFromEuler({e[0], e[1], e[2]});
            return true;
        }
        case FieldKind::Enum:
            if (j.is_string())
                for (const auto& [name, n] : desc.enumMembers)
                    if (name == j.get<std::string>()) {
                        desc.setEnum(v, n);
                        return true;
                    }
            return fail("a member name");
        case FieldKind::List: {
            if (!j.is_array()) return fail("an array");
            desc.resize(v, j.size());
            for (size_t i = 0; i < j.size(); ++i)
                if (!Read(*desc.element, desc.at(v, i), j[i], where + "[" + std::to_string(i) + "]", error)) return false;
            return true;
        }
        case FieldKind::Record: {
            if (!j.is_object()) return fail("an object");
            for (const auto& f : desc.record->fields)
                if (j.contains(f.name) && !Read(*f.type, f.access(v), j[f.name], where + "." + f.name, error))
                    return false;
            return true;
        }
        default:
            return fail("a plain value");
    }
}

}  // namespace

std::string RecordToJson(const TypeInfo& type, const void* record) {
    json obj = json::object();
    for (const auto& f : type.fields) obj[f.name] = Write(*f.type, f.access(const_cast<void*>(record)));
    return obj.dump();
}

bool RecordFromJson(const TypeInfo& type, void* record, const std::string& text, std::string& error) {
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    if (!j.is_object()) {
        error = "expects a JSON object";
        return false;
    }
    for (const auto& f : type.fields)
        if (j.contains(f.name) && !Read(*f.type, f.access(record), j[f.name], f.name, error)) return false;
    return true;
}

}  // namespace mk
