#pragma once
// The records that reflection builds: value kinds, field and method descriptions, the type
// record of each registered type and the registry that holds them. Builders and registration
// are in platform/reflect.h.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include "platform/ref.h"
#include "platform/sequence.h"

namespace mk {

class Component;
class DataAsset;
class SceneObject;
struct ContentCheck;
struct TypeInfo;

// A by-name call's argument.
using Value = std::variant<std::monostate, bool, int32_t, float, std::string>;

enum class FieldKind {
    Bool, Int, Float, String, Vec2, Vec3, Vec4, Quat, Enum,
    ObjectRef, ComponentRef, AssetRef, List, Record, Callbacks
};
const char* FieldKindName(FieldKind k);

// Describes one value type: how to copy it, reach its parts and convert it.
struct TypeDesc {
    FieldKind kind;
    std::function<void(void* dst, const void* src)> copy;
    bool hasRefs = false;  // contains references (directly or inside lists / records)
    // Enum
    std::vector<std::pair<std::string, int>> enumMembers;
    std::function<int(const void*)> getEnum;
    std::function<void(void*, int)> setEnum;
    // References
    std::function<Object*(const void*)> getRef;
    std::function<void(void*, Object*)> setRef;
    // Accepts an object as this reference's target; for component references finds the
    // component of the wanted type on a scene object.
    std::function<Object*(Object*)> adapt;
    std::string targetTypeName;  // for messages: "Camera", "scene object", ...
    // Lists
    const TypeDesc* element = nullptr;
    std::function<size_t(const void*)> size;
    std::function<void(void*, size_t)> resize;
    std::function<void*(void*, size_t)> at;
    // Records
    const TypeInfo* record = nullptr;
};

// The numbers a field may hold beyond what its kind allows: the content loader refuses any
// other (a refused value is a problem, never clamped). For vectors each part must fit.
struct FieldBounds {
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool minExcluded = false;
    bool maxExcluded = false;

    bool Allows(double v) const {
        return (minExcluded ? v > min : v >= min) && (maxExcluded ? v < max : v <= max);
    }
    // "from 0 to 1000", "above 0", "at least 0", "above 0 and below 180"
    std::string Describe() const;
};

// A string field that names a media file under the content folder, which must be there and
// decode as this kind.
enum class MediaKind { None, Wav, Png };

struct FieldInfo {
    std::string name;
    const TypeDesc* type;
    std::function<void*(void* owner)> access;
    std::optional<FieldBounds> bounds;
    MediaKind media = MediaKind::None;
};

struct MethodInfo {
    std::string name;
    std::vector<FieldKind> args;  // Bool, Int, Float or String
    // Plain methods; returns false when an argument does not fit.
    std::function<bool(void* self, std::span<const Value> args)> invoke;
    // Methods that are timed sequences; the engine starts what they return (an empty
    // sequence when an argument does not fit).
    std::function<Sequence(void* self, std::span<const Value> args)> start;
};

struct TypeInfo {
    std::string name;
    int order = 0;  // execution order of components: lower runs first
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::vector<std::string> baseNames;  // reflected base classes, nearest first
    std::function<std::unique_ptr<Component>()> createComponent;
    std::function<std::unique_ptr<DataAsset>()> createAsset;
    std::function<bool(const Object*)> isInstance;
    // The C++ type registered under this name: one name, one type.
    std::type_index cppType = typeid(void);
    // The type's own content rules beyond field kinds (run by validate and when a run starts,
    // for every component of this type in a template or scene file).
    std::function<void(const Component&, ContentCheck&)> checkContent;

    const FieldInfo* FindField(const std::string& n) const;
    // The method of that name whose argument count matches (first by name when none does).
    const MethodInfo* FindMethod(const std::string& n, size_t argCount) const;
    const MethodInfo* FindMethod(const std::string& n) const;
    bool IsOrDerivesFrom(const std::string& typeName) const;
};

// The types known to the game: filled once by the register functions of the engine and game.
class TypeRegistry {
public:
    static TypeRegistry& Get();
    // The record of `name` for C++ type `cppType`, created on first use. Throws
    // std::logic_error when the name already belongs to another C++ type.
    TypeInfo& Add(const std::string& name, std::type_index cppType);
    const TypeInfo* Find(const std::string& name) const;
    std::vector<const TypeInfo*> All() const;

private:
    std::map<std::string, std::unique_ptr<TypeInfo>> types_;
};

namespace detail {
// The record of a registered type; throws std::logic_error naming the type when it was never
// registered (or its name belongs to another C++ type).
const TypeInfo& RegisteredInfo(const char* name, std::type_index cppType);
// Registration of a component or asset type: `fresh` is set when the record is new and still
// to be filled. Throws std::logic_error for a name held by another C++ type, or for the same
// type registered again with another execution order.
TypeInfo& RegisterOnce(const char* name, std::type_index cppType, int order, bool& fresh);
}  // namespace detail

// Calls a reflected method by name on an object of the given type; false when there is no
// such method or the arguments do not fit.
bool InvokeByName(const TypeInfo& type, void* self, const std::string& name,
                  std::span<const Value> args = {});

}  // namespace mk
