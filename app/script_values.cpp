/*
 * Turns live component fields, report entries and script literals into one plain value type, so
 * that checks can compare them and by-name calls can take them as arguments. WalkField follows a
 * dotted path through reflected data to a descriptor and an address, and FieldValue reads that
 * pair into a Val; ReportValue does the same job for the JSON report. Compare then sets a Val
 * against a literal. The functions keep no state between calls: failure is a false return with a
 * sentence in `error`, which the caller puts into its own message.
 */
#include "app/script_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/component.h"
#include "platform/data_asset.h"
#include "platform/scene_object.h"
#include "platform/value_codec.h"
#include "platform/reflect.h"

namespace mk::app::script {

using ordered_json = nlohmann::ordered_json;

// ---- words --------------------------------------------------------------------------------

bool ParseInt(const std::string& s, int64_t& out) {
    // The whole string must be a number: "12a" stops early and fails, as do "" and "+5". Since
    // `out` may already hold the leading 12 by then, it is to be used only after a true result.
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return !s.empty() && ec == std::errc() && ptr == end;
}

// Empty parts are kept, so n separators give n + 1 parts: "a//b" gives "a", "" and "b", and an
// empty string gives one empty part. The result is therefore never empty.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

// Joins at most `upTo` parts, so an error can name the path just as far as it got: a, b, c with 2
// gives "a.b". A larger `upTo` simply means the whole path.
std::string JoinPath(const std::vector<std::string>& path, size_t upTo) {
    std::string s;
    for (size_t i = 0; i < upTo && i < path.size(); ++i) s += (i ? "." : "") + path[i];
    return s;
}

const char* OpText(CompareOp op) {
    switch (op) {
        case CompareOp::Eq: return "==";
        case CompareOp::Ne: return "!=";
        case CompareOp::Lt: return "<";
        case CompareOp::Le: return "<=";
        case CompareOp::Gt: return ">";
        case CompareOp::Ge: return ">=";
    }
    return "==";
}

std::string ShownLiteral(const ScriptLiteral& l) {
    // The quotes tell the string "42" from the number 42 in messages; the other kinds appear as
    // written in the script.
    if (l.kind == ScriptLiteral::Kind::String) return "\"" + l.text + "\"";
    return l.text;
}

// ---- values -------------------------------------------------------------------------------

std::string Val::Shown() const {
    // Tested before the kind, because a missing value holds an error sentence in `text` that
    // should not be shown as its value.
    if (missing) return "missing";
    switch (kind) {
        case Kind::Null: return "null";
        case Kind::Bool: return boolean ? "true" : "false";
        case Kind::Number: {
            char buf[64];
            // Nine significant digits are enough to tell any two floats apart, so a float field
            // set to 0.1 shows as 0.100000001.
            std::snprintf(buf, sizeof buf, "%.9g", number);
            return buf;
        }
        case Kind::String: return "\"" + text + "\"";
        case Kind::Other: return text;
    }
    return text;
}

namespace {

bool NearlyEqual(double a, double b) {
    // The tolerance is absolute for small numbers and relative above 1, which absorbs the rounding
    // of float fields read as doubles. 1000 and 1000.005 are equal (tolerance about 0.01), 0 and
    // 0.00002 are not (tolerance 0.00001).
    return std::abs(a - b) <= 1e-5 * std::max({1.0, std::abs(a), std::abs(b)});
}

std::string ObjectName(const Object* o) {
    if (auto* so = dynamic_cast<const SceneObject*>(o)) return so->name();
    if (auto* c = dynamic_cast<const Component*>(o)) return c->object().name();
    if (auto* a = dynamic_cast<const DataAsset*>(o)) return a->contentPath();
    return "?";
}

Val FromJson(const ordered_json& j) {
    Val v;
    // A fresh Val already stands for null, so it goes back untouched.
    if (j.is_null()) return v;
    if (j.is_boolean()) {
        v.kind = Val::Kind::Bool;
        v.boolean = j.get<bool>();
    } else if (j.is_number()) {
        v.kind = Val::Kind::Number;
        v.number = j.get<double>();
    } else if (j.is_string()) {
        v.kind = Val::Kind::String;
        v.text = j.get<std::string>();
    } else {
        v.kind = Val::Kind::Other;
        v.text = j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);  // stored text may not be UTF-8
    }
    return v;
}

// "(1, 2, 3)" from an array of numbers.
std::string Tuple(const ordered_json& numbers) {
    std::string s = "(";
    for (size_t i = 0; i < numbers.size(); ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%g", i ? ", " : "", numbers[i].get<double>());
        s += buf;
    }
    return s + ")";
}

}  // namespace

// The return value says whether the comparison made sense, `holds` how it came out. On false,
// `holds` is left alone and must not be read.
bool Compare(const Val& v, CompareOp op, const ScriptLiteral& l, bool& holds, std::string& error) {
    using LK = ScriptLiteral::Kind;
    using VK = Val::Kind;
    if (v.missing) {
        // A missing entry can only be tested against null: `== null` holds and `!= null` does not.
        // Any other check fails with the sentence ReportValue left in `text`.
        if (l.kind != LK::Null || (op != CompareOp::Eq && op != CompareOp::Ne)) {
            error = v.text;
            return false;
        }
        holds = op == CompareOp::Eq;
        return true;
    }
    if (op == CompareOp::Eq || op == CompareOp::Ne) {
        bool eq = false;
        // Different kinds are unequal rather than an error: the number 5 against the string "5"
        // fails `==` and passes `!=`. Values of kind Other match no literal at all.
        if (v.kind == VK::Number && l.kind == LK::Number) eq = NearlyEqual(v.number, l.number);
        else if (v.kind == VK::Bool && l.kind == LK::Bool) eq = v.boolean == l.boolean;
        else if (v.kind == VK::String && l.kind == LK::String) eq = v.text == l.text;
        else if (v.kind == VK::Null && l.kind == LK::Null) eq = true;
        holds = op == CompareOp::Eq ? eq : !eq;
        return true;
    }
    if (v.kind != VK::Number || l.kind != LK::Number) {
        error = std::string("'") + OpText(op) + "' compares numbers, and " +
                (v.kind != VK::Number ? "the value is " + v.Shown() : "the literal is " + ShownLiteral(l));
        return false;
    }
    switch (op) {
        case CompareOp::Lt: holds = v.number < l.number; break;
        // The tolerance is added so that `<=` and `>=` hold whenever `==` does. `<` and `>` stay
        // exact: 1.000005 against 1 passes `==`, `<=` and also `>`.
        case CompareOp::Le: holds = v.number <= l.number || NearlyEqual(v.number, l.number); break;
        case CompareOp::Gt: holds = v.number > l.number; break;
        case CompareOp::Ge: holds = v.number >= l.number || NearlyEqual(v.number, l.number); break;
        default: break;
    }
    return true;
}

bool WalkField(Component& c, const std::vector<std::string>& path, FieldRead& out, std::string& error) {
    // The path must have at least one part. From here on `out.desc` and `out.ptr` move together,
    // one describing what the other points at, and after an error they are left wherever the walk
    // stopped.
    const FieldInfo* f = c.type().FindField(path[0]);
    if (!f) {
        error = c.type().name + " has no reflected field '" + path[0] + "'";
        return false;
    }
    // Reflected accessors take the component's own address (the engine's by-name calls do the same).
    out.desc = f->type;
    out.ptr = f->access(static_cast<void*>(&c));
    std::string walked = c.type().name + "." + path[0];
    for (size_t i = 1; i < path.size(); ++i) {
        const std::string& part = path[i];
        if (out.desc->kind == FieldKind::List) {
            int64_t index = 0;
            const size_t size = out.desc->size(out.ptr);
            if (!ParseInt(part, index) || index < 0) {
                error = walked + " is a list: '" + part + "' is not an index from 0";
                return false;
            }
            if (static_cast<size_t>(index) >= size) {
                error = walked + " has " + std::to_string(size) + " entries, so no entry " + part;
                return false;
            }
            out.ptr = out.desc->at(out.ptr, static_cast<size_t>(index));
            out.desc = out.desc->element;
        } else if (out.desc->kind == FieldKind::Record) {
            const FieldInfo* rf = out.desc->record->FindField(part);
            if (!rf) {
                error = walked + " (" + out.desc->record->name + ") has no field '" + part + "'";
                return false;
            }
            out.ptr = rf->access(out.ptr);
            out.desc = rf->type;
        } else if (out.desc->kind == FieldKind::ComponentRef || out.desc->kind == FieldKind::AssetRef) {
            // A reference leads on to the fields of what it points to (Loading.FillBar.fillAmount).
            Object* target = out.desc->getRef(out.ptr);
            // Both stay null for an empty reference, which is how the check below notices it. The
            // owner is taken from the cast pointer, not from the Object pointer, because accessors
            // expect the address of the component or asset itself.
            const TypeInfo* type = nullptr;
            void* owner = nullptr;
            if (auto* component = dynamic_cast<Component*>(target)) {
                type = &component->type();
                owner = static_cast<void*>(component);
            } else if (auto* asset = dynamic_cast<DataAsset*>(target)) {
                type = &asset->type();
                owner = static_cast<void*>(asset);
            }
            if (!type) {
                error = walked + " points to nothing, so it has no part '" + part + "'";
                return false;
            }
            const FieldInfo* rf = type->FindField(part);
            if (!rf) {
                error = walked + " (" + type->name + ") has no reflected field '" + part + "'";
                return false;
            }
            out.ptr = rf->access(owner);
            out.desc = rf->type;
        } else {
            error = walked + " is " + FieldKindName(out.desc->kind) + " and has no part '" + part + "'";
            return false;
        }
        // Grows only after a part has been resolved, so an error names the last place that was
        // reached.
        walked += "." + part;
    }
    return true;
}

Val FieldValue(const FieldRead& r) {
    const TypeDesc& d = *r.desc;
    Val v;
    v.kind = Val::Kind::Other;
    switch (d.kind) {
        // Whole lists and records are not compared; a check names one of their parts.
        case FieldKind::List: v.text = "a list of " + std::to_string(d.size(r.ptr)); return v;
        case FieldKind::Record:
        case FieldKind::Callbacks: v.text = FieldKindName(d.kind); return v;
        default: break;
    }
    // A reference is read as the name of what it points to, and an empty one as null, so a check
    // can use either `== "name"` or `== null`.
    const ordered_json j = EncodeValue(d, r.ptr, [](const TypeDesc& ref, const void* p) -> ordered_json {
        const Object* o = ref.getRef(p);
        return o ? ordered_json(ObjectName(o)) : ordered_json(nullptr);
    });
    if (d.kind == FieldKind::Vec2 || d.kind == FieldKind::Vec3 || d.kind == FieldKind::Vec4 ||
        d.kind == FieldKind::Quat) {
        // Vectors and quaternions become readable text of kind Other: they show well in messages,
        // but a check has to name one of the numbers some other way to compare it.
        v.text = Tuple(j);
        return v;
    }
    return FromJson(j);
}

// Walks one part at a time: a key in an object, an index or a name in an array. An empty path
// gives the whole report as text.
bool ReportValue(const ordered_json& report, const std::vector<std::string>& path, Val& out, std::string& error) {
    const ordered_json* at = &report;
    for (size_t i = 0; i < path.size(); ++i) {
        const std::string& part = path[i];
        const ordered_json* next = nullptr;
        int64_t index = 0;
        if (at->is_object()) {
            auto it = at->find(part);
            if (it != at->end()) next = &*it;
        } else if (at->is_array() && ParseInt(part, index)) {
            if (index >= 0 && static_cast<size_t>(index) < at->size()) next = &(*at)[static_cast<size_t>(index)];
        } else if (at->is_array()) {
            // A list of named things: the first whose "name" or "kind" is the part.
            for (const ordered_json& e : *at) {
                // Reached only when the part is not a whole number, so an entry named "3" can be
                // found by its position alone.
                if (!e.is_object()) continue;
                auto named = [&](const char* key) {
                    auto it = e.find(key);
                    return it != e.end() && it->is_string() && it->get<std::string>() == part;
                };
                if (named("name") || named("kind")) {
                    next = &e;
                    break;
                }
            }
        }
        if (!next) {
            error = "the report has no '" + JoinPath(path, i + 1) + "'";
            // Only the last part may be absent. For "a.b", no a is an error, while an a without b
            // succeeds as a missing value, so that `== null` can check that an entry is not there.
            if (i + 1 < path.size()) return false;
            out = Val{};
            out.missing = true;
            out.text = error;
            return true;
        }
        at = next;
    }
    out = FromJson(*at);
    return true;
}

bool ArgumentOf(const ScriptLiteral& literal, FieldKind want, Value& out) {
    nlohmann::json j;
    if (want == FieldKind::String) {
        j = literal.text;  // `call X.SetLabel 42` passes "42"
    } else {
        switch (literal.kind) {
            case ScriptLiteral::Kind::Number: {
                // A whole number is an integer (so it can fill an int, range-checked there);
                // anything else stays a number.
                const double n = literal.number;
                // 3.0 goes on as the integer 3 and 3.5 as a double. The bound lies just under the
                // largest 64-bit integer, about 9.22e18, so the cast cannot overflow, and it also
                // keeps infinity out, which equals its own floor.
                if (n == std::floor(n) && std::abs(n) < 9.0e18) j = static_cast<int64_t>(n);
                else j = n;
                break;
            }
            case ScriptLiteral::Kind::Bool: j = literal.boolean; break;
            case ScriptLiteral::Kind::String: j = literal.text; break;
            case ScriptLiteral::Kind::Null: j = nullptr; break;
        }
    }
    // Needed for the call but not passed on: the runner words its own message from the method's
    // argument kinds.
    std::string expected;
    return ArgumentFromJson(j, want, out, expected);
}

}  // namespace mk::app::script
