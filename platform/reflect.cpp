/*
 * Keeps the registry of reflected types and answers lookups by name in it. Registration goes
 * through RegisterOnce, which creates or finds the record and tells the caller whether it still
 * has to be filled. Later lookups hand out pointers into the same records, which the registry
 * owns. By-name calls find a method on such a record and pass it the object and its arguments, and
 * callback lists try this on the components of their target object. The rest of the code words
 * field kinds and bounds for messages.
 */
#include "platform/reflect.h"

#include <limits>
#include <stdexcept>

#include "platform/callbacks.h"
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/by_name_call.h"

namespace mk {

const char* FieldKindName(FieldKind k) {
    switch (k) {
        case FieldKind::Bool: return "a boolean";
        case FieldKind::Int: return "an integer";
        case FieldKind::Float: return "a number";
        case FieldKind::String: return "a string";
        case FieldKind::Vec2: return "an array of 2 numbers";
        case FieldKind::Vec3: return "an array of 3 numbers";
        case FieldKind::Vec4: return "an array of 4 numbers";
        case FieldKind::Quat: return "an array of 3 Euler angles";
        case FieldKind::Enum: return "a member name";
        case FieldKind::ObjectRef: return "an object reference";
        case FieldKind::ComponentRef: return "a component reference";
        case FieldKind::AssetRef: return "an asset reference";
        case FieldKind::List: return "an array";
        case FieldKind::Record: return "an object";
        case FieldKind::Callbacks: return "an array of calls";
    }
    return "a value";
}

namespace {
// std::to_string writes six decimals, so 180 arrives as "180.000000"; cutting the zeros leaves
// "180." and the point goes last. 0.5 becomes "0.5". Zeros before the point stay, because the
// search stops at the point.
std::string NumberText(double v) {
    std::string text = std::to_string(v);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.ends_with('.')) text.pop_back();
    return text;
}
}  // namespace

// An infinite end counts as no limit and is left out of the text.
std::string FieldBounds::Describe() const {
    const bool hasMin = min > -std::numeric_limits<double>::infinity();
    const bool hasMax = max < std::numeric_limits<double>::infinity();
    // The "from ... to" wording is kept for two included ends. With 0 excluded and 180 excluded
    // the text is built from two halves: "above 0 and below 180".
    if (hasMin && hasMax && !minExcluded && !maxExcluded) return "from " + NumberText(min) + " to " + NumberText(max);
    std::string low = hasMin ? (minExcluded ? "above " : "at least ") + NumberText(min) : "";
    std::string high = hasMax ? (maxExcluded ? "below " : "at most ") + NumberText(max) : "";
    if (low.empty()) return high.empty() ? "any number" : high;
    return high.empty() ? low : low + " and " + high;
}

const FieldInfo* TypeInfo::FindField(const std::string& n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

// An exact argument count wins over declaration order, so overloads can share a name. The fallback
// lets a caller tell a wrong count from an unknown name; it must still check the arguments before
// the call.
const MethodInfo* TypeInfo::FindMethod(const std::string& n, size_t argCount) const {
    const MethodInfo* byName = nullptr;
    for (const auto& m : methods) {
        if (m.name != n) continue;
        if (m.args.size() == argCount) return &m;
        if (!byName) byName = &m;
    }
    return byName;
}

const MethodInfo* TypeInfo::FindMethod(const std::string& n) const {
    for (const auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

// One pass is enough for distant ancestors too, since Inherit copies the base's own list of bases.
bool TypeInfo::IsOrDerivesFrom(const std::string& typeName) const {
    if (name == typeName) return true;
    for (const auto& b : baseNames)
        if (b == typeName) return true;
    return false;
}

// Built on first use, so registration does not depend on the order in which static objects are set
// up.
TypeRegistry& TypeRegistry::Get() {
    static TypeRegistry registry;
    return registry;
}

TypeInfo& TypeRegistry::Add(const std::string& name, std::type_index cppType) {
    // An unknown name gets an empty slot here, which the next lines fill.
    auto& slot = types_[name];
    if (!slot) {
        slot = std::make_unique<TypeInfo>();
        slot->name = name;
        slot->cppType = cppType;
    } else if (slot->cppType != cppType) {
        throw std::logic_error("type name '" + name + "' is already registered for another C++ type (" +
                               slot->cppType.name() + ", now " + cppType.name() + ")");
    }
    return *slot;
}

const TypeInfo* TypeRegistry::Find(const std::string& name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second.get();
}

// The order is alphabetical by name, as the map keeps it, not the order of registration.
std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> out;
    for (const auto& [n, t] : types_) out.push_back(t.get());
    return out;
}

namespace detail {
const TypeInfo& RegisteredInfo(const char* name, std::type_index cppType) {
    const TypeInfo* info = TypeRegistry::Get().Find(name);
    if (!info) throw std::logic_error(std::string("type '") + name + "' is not registered");
    if (info->cppType != cppType)
        throw std::logic_error(std::string("type name '") + name + "' is registered for another C++ type");
    return *info;
}

TypeInfo& RegisterOnce(const char* name, std::type_index cppType, int order, bool& fresh) {
    auto& reg = TypeRegistry::Get();
    // Looked up before Add, because afterwards a new record can't be told from an old one.
    const TypeInfo* found = reg.Find(name);
    TypeInfo& info = reg.Add(name, cppType);  // throws for a name held by another C++ type
    fresh = found == nullptr;
    if (fresh) {
        info.order = order;
    } else if (info.order != order) {
        throw std::logic_error(std::string("type '") + name + "' is registered already with execution order " +
                               std::to_string(info.order) + ", not " + std::to_string(order));
    }
    return info;
}
}  // namespace detail

// Methods that return a Sequence have no invoke function, so they give false here. The object must
// really be of the C++ type the record describes, since the pointer is cast unchecked.
bool InvokeByName(const TypeInfo& type, void* self, const std::string& name, std::span<const Value> args) {
    const MethodInfo* m = type.FindMethod(name, args.size());
    if (!m || !m->invoke) return false;
    return m->invoke(self, args);
}

void CallbackList::Invoke(Engine& engine) const {
    for (const auto& e : entries) {
        SceneObject* target = e.target.get();
        if (!target) {
            engine.log().Error("click call '" + e.method + "' has no target");
            continue;
        }
        std::vector<Value> args;
        // An entry without an argument calls the method with none, rather than with one empty
        // value.
        if (!std::holds_alternative<std::monostate>(e.argument)) args.push_back(e.argument);
        bool called = false;
        // A call may add or remove components of its object: go over the list as it was, and
        // skip what has been destroyed meanwhile.
        std::vector<Ref<Component>> components;
        for (const auto& c : target->components()) components.emplace_back(c.get());
        for (const Ref<Component>& ref : components) {
            Component* c = ref.get();
            if (!c) continue;
            // An empty component name tries every component; a given name also matches components
            // derived from it.
            if (!e.component.empty() && !c->type().IsOrDerivesFrom(e.component)) continue;
            const CallStatus status = CallByName(*c, e.method, args);
            // Having no such method is not an error yet: a later component may have it.
            if (status == CallStatus::NoMethod) continue;
            if (status == CallStatus::Inactive || status == CallStatus::BadArguments)
                engine.log().Error("click call '" + e.method + "' on '" + target->name() + "': " +
                                   Describe(status, *c, e.method));
            // A refused call counts as found, so the message after the loop is not logged on top
            // of the one above.
            called = true;
            // A named component gets one call even if the object has several that match.
            if (!e.component.empty()) break;
        }
        if (!called)
            engine.log().Error("click call '" + e.method + "' found no method on '" + target->name() + "'");
    }
}

}  // namespace mk
