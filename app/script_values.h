#pragma once
// What a play script reads and compares while it runs: reflected fields reached by a path,
// values of the report, the literals they are compared with, and literals made into a by-name
// call's arguments. Reflected values go through the engine's one JSON codec, so a script sees
// a field as content would write it. Used by the parser and the runner of app/play_script.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/play_script.h"
#include "platform/reflect.h"

namespace mk {
class Component;
}  // namespace mk

namespace mk::app::script {

// ---- words --------------------------------------------------------------------------------

// A whole number written in full ("12", "-3"; not "1e3" or "4x").
bool ParseInt(const std::string& s, int64_t& out);
std::vector<std::string> Split(const std::string& s, char sep);
// The first `upTo` parts joined by dots.
std::string JoinPath(const std::vector<std::string>& path, size_t upTo);
const char* OpText(CompareOp op);
// A literal as a message shows it: strings quoted.
std::string ShownLiteral(const ScriptLiteral& l);

// ---- values -------------------------------------------------------------------------------

// A value as a check sees it.
struct Val {
    enum class Kind { Null, Bool, Number, String, Other } kind = Kind::Null;
    double number = 0;
    bool boolean = false;
    std::string text;  // String; Other: how it is shown; Missing: why
    // A report path whose last part is not there (a key never stored, a screen not shown):
    // it equals null and is unequal to null is false; any other comparison is an error.
    bool missing = false;

    std::string Shown() const;
};

// Compares `v OP l`; false with a sentence when the comparison means nothing (an order
// between things that are not both numbers).
bool Compare(const Val& v, CompareOp op, const ScriptLiteral& l, bool& holds, std::string& error);

// A reflected value reached through a field path.
struct FieldRead {
    const TypeDesc* desc = nullptr;
    void* ptr = nullptr;
};

// Follows `path` (a field name, then list indexes and record field names, and through a component
// or data asset reference the fields of what it points to) from a component.
bool WalkField(Component& c, const std::vector<std::string>& path, FieldRead& out, std::string& error);

// A field's value: numbers, booleans, strings, enums by member name, references by the name
// of what they point to (null when empty); vectors and rotations show as "(1, 2, 3)".
Val FieldValue(const FieldRead& r);

// The value at a dotted path of the report ("store.Coins", "enemies.0.alive"). In a list, a
// part that is not a number names the first element whose "name" or "kind" is that text
// ("tiles.Tile C3.occupied", "hand.Cannon.count"). A path that stops only at its last part
// reads as a missing value (see Val::missing); one that stops before it is an error.
bool ReportValue(const nlohmann::ordered_json& report, const std::vector<std::string>& path, Val& out,
                 std::string& error);

// A literal as the argument a method takes (Bool, Int, Float or String): false when it does not
// fit (a string argument takes any literal as written).
bool ArgumentOf(const ScriptLiteral& literal, FieldKind want, Value& out);

}  // namespace mk::app::script
