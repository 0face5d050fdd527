#pragma once
// Reflection of content fields and by-name methods.
//
// Each component, data asset and plain record declares its fields and methods once:
//
//     void GameManager::Reflect(mk::TypeBuilder<GameManager>& b) {
//         b.Field("isGameStart", &GameManager::isGameStart);
//         b.Method("GameStart", &GameManager::GameStart);
//     }
//
// That one list drives content loading, validation messages, cloning with reference
// redirection, the JSON serializer for records, play scripts and by-name calls (button
// callbacks, animation events, scheduled calls, started sequences).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include "platform/math.h"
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

// Where a reference is remapped while cloning: old object -> its clone (null: keep).
using RemapFn = std::function<Object*(Object*)>;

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

struct FieldInfo {
    std::string name;
    const TypeDesc* type;
    std::function<void*(void* owner)> access;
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

// ---- value type descriptions --------------------------------------------------------------

template <class T>
struct EnumNames;  // specialise with `static std::vector<std::pair<std::string,int>> Get()`

#define MK_ENUM_NAMES(EnumType, ...)                                           \
    template <>                                                                \
    struct mk::EnumNames<EnumType> {                                           \
        static std::vector<std::pair<std::string, int>> Get() { return {__VA_ARGS__}; } \
    }

template <class T>
struct CallbackListTag;
struct CallbackList;

template <class T, class = void>
struct HasReflect : std::false_type {};

template <class T>
const TypeDesc& DescOf();

namespace detail {

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};

template <class T>
TypeDesc MakeScalar(FieldKind kind) {
    TypeDesc d;
    d.kind = kind;
    d.copy = [](void* dst, const void* src) { *static_cast<T*>(dst) = *static_cast<const T*>(src); };
    return d;
}

const TypeInfo& RecordInfoOf(const std::string& name);
template <class T>
const TypeInfo& EnsureRecord();
template <class T>
Object* AdaptTarget(Object* o);
template <class T>
std::string TargetName();

}  // namespace detail

template <class T>
const TypeDesc& DescOf() {
    static const TypeDesc desc = [] {
        using namespace detail;
        if constexpr (std::is_same_v<T, bool>) return MakeScalar<T>(FieldKind::Bool);
        else if constexpr (std::is_same_v<T, int32_t>) return MakeScalar<T>(FieldKind::Int);
        else if constexpr (std::is_same_v<T, float>) return MakeScalar<T>(FieldKind::Float);
        else if constexpr (std::is_same_v<T, std::string>) return MakeScalar<T>(FieldKind::String);
        else if constexpr (std::is_same_v<T, vec2>) return MakeScalar<T>(FieldKind::Vec2);
        else if constexpr (std::is_same_v<T, vec3>) return MakeScalar<T>(FieldKind::Vec3);
        else if constexpr (std::is_same_v<T, vec4>) return MakeScalar<T>(FieldKind::Vec4);
        else if constexpr (std::is_same_v<T, quat>) return MakeScalar<T>(FieldKind::Quat);
        else if constexpr (std::is_same_v<T, CallbackList>) {
            TypeDesc d = MakeScalar<T>(FieldKind::Callbacks);
            d.hasRefs = true;
            return d;
        } else if constexpr (std::is_enum_v<T>) {
            TypeDesc d = MakeScalar<T>(FieldKind::Enum);
            d.enumMembers = EnumNames<T>::Get();
            d.getEnum = [](const void* p) { return static_cast<int>(*static_cast<const T*>(p)); };
            d.setEnum = [](void* p, int v) { *static_cast<T*>(p) = static_cast<T>(v); };
            return d;
        } else if constexpr (IsRef<T>::value) {
            using Target = typename IsRef<T>::Target;
            FieldKind kind = std::is_same_v<Target, SceneObject> ? FieldKind::ObjectRef
                             : std::is_base_of_v<Component, Target> ? FieldKind::ComponentRef
                                                                    : FieldKind::AssetRef;
            TypeDesc d = MakeScalar<T>(kind);
            d.hasRefs = true;
            d.getRef = [](const void* p) -> Object* { return static_cast<const T*>(p)->get(); };
            d.setRef = [](void* p, Object* o) {
                static_cast<T*>(p)->Reset(o ? dynamic_cast<Target*>(o) : nullptr);
            };
            d.adapt = [](Object* o) { return AdaptTarget<Target>(o); };
            d.targetTypeName = TargetName<Target>();
            return d;
        } else if constexpr (IsVector<T>::value) {
            using E = typename IsVector<T>::Element;
            TypeDesc d = MakeScalar<T>(FieldKind::List);
            d.element = &DescOf<E>();
            d.hasRefs = d.element->hasRefs;
            d.size = [](const void* p) { return static_cast<const T*>(p)->size(); };
            d.resize = [](void* p, size_t n) { static_cast<T*>(p)->resize(n); };
            d.at = [](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
            return d;
        } else {
            static_assert(HasReflect<T>::value, "field type is not reflectable");
            TypeDesc d = MakeScalar<T>(FieldKind::Record);
            d.record = &EnsureRecord<T>();
            for (const auto& f : d.record->fields) d.hasRefs = d.hasRefs || f.type->hasRefs;
            return d;
        }
    }();
    return desc;
}

// ---- builders ---------------------------------------------------------------------------

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class C, class M>
    TypeBuilder& Field(const std::string& name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        info_.fields.push_back({name, &DescOf<M>(), [member](void* owner) -> void* {
                                    return &(static_cast<C*>(static_cast<T*>(owner))->*member);
                                }});
        return *this;
    }

    template <class C, class R, class... A>
    TypeBuilder& Method(const std::string& name, R (C::*method)(A...)) {
        static_assert(std::is_base_of_v<C, T>);
        MethodInfo m;
        m.name = name;
        m.args = {ArgKind<A>()...};
        if constexpr (std::is_same_v<R, Sequence>) {
            m.start = [method](void* self, std::span<const Value> args) -> Sequence {
                if (!Fits<A...>(args)) return {};
                return Call(method, static_cast<C*>(static_cast<T*>(self)), args,
                            std::index_sequence_for<A...>{});
            };
        } else {
            m.invoke = [method](void* self, std::span<const Value> args) -> bool {
                if (!Fits<A...>(args)) return false;
                Call(method, static_cast<C*>(static_cast<T*>(self)), args,
                     std::index_sequence_for<A...>{});
                return true;
            };
        }
        info_.methods.push_back(std::move(m));
        return *this;
    }

    // A content rule of this type: `void T::CheckContent(ContentCheck&) const`.
    TypeBuilder& ContentRule(void (T::*check)(ContentCheck&) const) {
        info_.checkContent = [check](const Component& c, ContentCheck& out) {
            (static_cast<const T&>(c).*check)(out);
        };
        return *this;
    }

    // Takes over the fields and methods of a reflected base class.
    template <class B>
    TypeBuilder& Inherit() {
        static_assert(std::is_base_of_v<B, T>);
        const TypeInfo* base = TypeRegistry::Get().Find(B::StaticTypeName());
        if (!base) return *this;
        for (const auto& f : base->fields) {
            auto acc = f.access;
            info_.fields.push_back({f.name, f.type, [acc](void* owner) {
                                        return acc(static_cast<B*>(static_cast<T*>(owner)));
                                    }});
        }
        for (const auto& m : base->methods) {
            MethodInfo copy = m;
            if (m.invoke)
                copy.invoke = [inv = m.invoke](void* self, std::span<const Value> a) {
                    return inv(static_cast<B*>(static_cast<T*>(self)), a);
                };
            if (m.start)
                copy.start = [st = m.start](void* self, std::span<const Value> a) {
                    return st(static_cast<B*>(static_cast<T*>(self)), a);
                };
            info_.methods.push_back(std::move(copy));
        }
        info_.baseNames.push_back(base->name);
        for (const auto& n : base->baseNames) info_.baseNames.push_back(n);
        return *this;
    }

    TypeInfo& info() { return info_; }

private:
    template <class A>
    static FieldKind ArgKind() {
        using D = std::decay_t<A>;
        if constexpr (std::is_same_v<D, bool>) return FieldKind::Bool;
        else if constexpr (std::is_same_v<D, int32_t>) return FieldKind::Int;
        else if constexpr (std::is_same_v<D, float>) return FieldKind::Float;
        else {
            static_assert(std::is_same_v<D, std::string>, "by-name methods take int, float, bool or string");
            return FieldKind::String;
        }
    }
    template <class A>
    static bool FitsOne(const Value& v) {
        using D = std::decay_t<A>;
        if constexpr (std::is_same_v<D, float>)
            return std::holds_alternative<float>(v) || std::holds_alternative<int32_t>(v);
        else
            return std::holds_alternative<D>(v);
    }
    template <class... A>
    static bool Fits(std::span<const Value> args) {
        if (args.size() != sizeof...(A)) return false;
        size_t i = 0;
        return (FitsOne<A>(args[i++]) && ...);
    }
    template <class A>
    static std::decay_t<A> Get(const Value& v) {
        using D = std::decay_t<A>;
        if constexpr (std::is_same_v<D, float>)
            return std::holds_alternative<int32_t>(v) ? static_cast<float>(std::get<int32_t>(v))
                                                      : std::get<float>(v);
        else
            return std::get<D>(v);
    }
    template <class M, class C, size_t... I>
    static auto Call(M method, C* self, std::span<const Value> args, std::index_sequence<I...>) {
        using Traits = MethodArgs<M>;
        (void)args;
        return (self->*method)(Get<std::tuple_element_t<I, typename Traits::Tuple>>(args[I])...);
    }
    template <class M>
    struct MethodArgs;
    template <class C, class R, class... A>
    struct MethodArgs<R (C::*)(A...)> {
        using Tuple = std::tuple<A...>;
    };

    TypeInfo& info_;
};

// Plain records (nested in fields, or serialised as JSON) declare
//     static const char* StaticTypeName() { return "LevelRandomization"; }
//     static void Reflect(mk::TypeBuilder<LevelRandomization>& b);
template <class T>
struct HasReflect<T, std::void_t<decltype(T::Reflect(std::declval<TypeBuilder<T>&>()))>>
    : std::true_type {};

namespace detail {
template <class T>
const TypeInfo& EnsureRecord() {
    auto& reg = TypeRegistry::Get();
    if (const TypeInfo* found = reg.Find(T::StaticTypeName()); found && found->cppType == typeid(T)) return *found;
    TypeInfo& info = reg.Add(T::StaticTypeName(), typeid(T));
    TypeBuilder<T> b(info);
    T::Reflect(b);
    return info;
}
}  // namespace detail

// Calls a reflected method by name on an object of the given type; false when there is no
// such method or the arguments do not fit.
bool InvokeByName(const TypeInfo& type, void* self, const std::string& name,
                  std::span<const Value> args = {});

}  // namespace mk
