/*
 * Turns a type's static Reflect function into a TypeInfo record that can be used without knowing
 * the C++ type. Registering a type creates its record and passes a TypeBuilder to Reflect, which
 * appends fields and methods to it. Each field points to a TypeDesc made once per value type by
 * DescOf, and nested records and list elements are described the same way on demand. The functions
 * stored in a record take void pointers and cast them back, so the caller must pass an object of
 * exactly the type the record was built for. A base class has to be registered before a derived
 * class inherits from it.
 */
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

#include "platform/component.h"
#include "platform/data_asset.h"
#include "platform/enum_names.h"
#include "platform/math.h"
#include "platform/reflect_types.h"

namespace mk {

namespace detail {
// Tries the object itself first, then, for component targets, a component of the wanted type on a
// scene object. Gives null for null and for an object that fits neither way.
template <class T>
Object* AdaptTarget(Object* o) {
    if (!o) return nullptr;
    if (dynamic_cast<T*>(o)) return o;
    // Decided at compile time, so GetComponent is not instantiated for assets or scene objects.
    if constexpr (std::is_base_of_v<Component, T>) {
        if (auto* so = dynamic_cast<SceneObject*>(o)) return so->GetComponent<T>();
    }
    return nullptr;
}
template <class T>
std::string TargetName() {
    if constexpr (std::is_same_v<T, SceneObject>) return "scene object";
    else return T::StaticTypeName();
}
}  // namespace detail

// ---- value type descriptions --------------------------------------------------------------

template <class T>
struct CallbackListTag;
struct CallbackList;

// False unless the specialization further down finds a Reflect function that takes a TypeBuilder
// of the type. It has to wait until TypeBuilder is defined.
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

// The base of each description, not just of scalars: copying is plain assignment, so a list or
// record is copied whole and a copied reference still points to the original target.
template <class T>
TypeDesc MakeScalar(FieldKind kind) {
    TypeDesc d;
    d.kind = kind;
    d.copy = [](void* dst, const void* src) { *static_cast<T*>(dst) = *static_cast<const T*>(src); };
    return d;
}

// Declared ahead because records and fields need each other: describing a record runs its Reflect,
// which describes its fields through DescOf.
template <class T>
const TypeInfo& EnsureRecord();
}  // namespace detail

template <class T>
const TypeDesc& DescOf() {
    // Built once per type and kept until the program ends, so fields and lists can hold its
    // address.
    static const TypeDesc desc = [] {
        using namespace detail;
        // Types are matched exactly: a double or an unsigned integer field reaches the last branch
        // and fails to compile.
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
            // Each entry holds a reference to its target object, so the field counts as one with
            // references.
            d.hasRefs = true;
            return d;
        } else if constexpr (std::is_enum_v<T>) {
            TypeDesc d = MakeScalar<T>(FieldKind::Enum);
            d.enumMembers = EnumNames<T>::Get();
            d.getEnum = [](const void* p) { return static_cast<int>(*static_cast<const T*>(p)); };
            // The number is cast without a check, so the caller must pass the value of a real
            // member.
            d.setEnum = [](void* p, int v) { *static_cast<T*>(p) = static_cast<T>(v); };
            return d;
        } else if constexpr (IsRef<T>::value) {
            using Target = typename IsRef<T>::Target;
            // Any target that is neither a scene object nor a component is taken to be an asset.
            FieldKind kind = std::is_same_v<Target, SceneObject> ? FieldKind::ObjectRef
                             : std::is_base_of_v<Component, Target> ? FieldKind::ComponentRef
                                                                    : FieldKind::AssetRef;
            TypeDesc d = MakeScalar<T>(kind);
            d.hasRefs = true;
            d.getRef = [](const void* p) -> Object* { return static_cast<const T*>(p)->get(); };
            // An object of the wrong type sets the reference to null without an error. A scene
            // object meant for a component reference has to go through adapt first.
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
            // Passed up from the element, so a list of lists of references is marked as well.
            d.hasRefs = d.element->hasRefs;
            d.size = [](const void* p) { return static_cast<const T*>(p)->size(); };
            d.resize = [](void* p, size_t n) { static_cast<T*>(p)->resize(n); };
            // The pointer holds until the list is next resized, and the index is not checked. A
            // std::vector<bool> can't be used, as its elements have no address.
            d.at = [](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
            return d;
        } else {
            static_assert(HasReflect<T>::value, "field type is not reflectable");
            TypeDesc d = MakeScalar<T>(FieldKind::Record);
            d.record = &EnsureRecord<T>();
            // One field with references is enough to mark the whole record.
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

    // C may be a base class of T, which is what the compiler deduces when the member is declared
    // there. The description of M is made at this point, including any nested record type.
    template <class C, class M>
    TypeBuilder& Field(const std::string& name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        info_.fields.push_back({name, &DescOf<M>(),
                                [member](void* owner) -> void* {
                                    // The pointer goes back to T before it goes to C: the base
                                    // part may lie at another address than the whole object, and a
                                    // direct cast from void would miss that.
                                    return &(static_cast<C*>(static_cast<T*>(owner))->*member);
                                },
                                std::nullopt, MediaKind::None});
        return *this;
    }

    // Bounds of the field declared last, combined: `.Field("mass", &Rigidbody::mass).AtLeast(0)`.
    TypeBuilder& AtLeast(double min) { return Bound(min, false, true); }
    TypeBuilder& Above(double min) { return Bound(min, true, true); }
    TypeBuilder& AtMost(double max) { return Bound(max, false, false); }
    TypeBuilder& Below(double max) { return Bound(max, true, false); }
    TypeBuilder& Range(double min, double max) { return AtLeast(min).AtMost(max); }
    // The string field declared last names a media file of this kind (empty: none).
    TypeBuilder& Media(MediaKind kind) {
        // Needs a field declared before it, as do the bounds, since both act on the last one in
        // the list.
        info_.fields.back().media = kind;
        return *this;
    }

    // Stores the method behind a function that checks the arguments, unpacks them and calls it.
    // Overloads may be added under one name if their argument counts differ, since lookup goes by
    // name and count.
    template <class C, class R, class... A>
    TypeBuilder& Method(const std::string& name, R (C::*method)(A...)) {
        static_assert(std::is_base_of_v<C, T>);
        MethodInfo m;
        m.name = name;
        m.args = {ArgKind<A>()...};
        // The return type decides which of the two functions is set, so a method has either start
        // or invoke, not both.
        if constexpr (std::is_same_v<R, Sequence>) {
            m.start = [method](void* self, std::span<const Value> args) -> Sequence {
                if (!Fits<A...>(args)) return {};
                return Call(method, static_cast<C*>(static_cast<T*>(self)), args,
                            std::index_sequence_for<A...>{});
            };
        } else {
            m.invoke = [method](void* self, std::span<const Value> args) -> bool {
                if (!Fits<A...>(args)) return false;
                // Whatever the method returns is dropped; true means only that the call was made.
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
        // The cast is unchecked, so the rule may be run only on components of type T. A second
        // ContentRule replaces the first.
        info_.checkContent = [check](const Component& c, ContentCheck& out) {
            (static_cast<const T&>(c).*check)(out);
        };
        return *this;
    }

    // Takes over the fields and methods of a reflected base class.
    template <class B>
    TypeBuilder& Inherit() {
        // Copies the base's entries as they are now; what the base gains later is not seen. Its
        // content rule and execution order are not taken over. If the base is not registered,
        // nothing is added, its name included.
        static_assert(std::is_base_of_v<B, T>);
        const TypeInfo* base = TypeRegistry::Get().Find(B::StaticTypeName());
        if (!base) return *this;
        for (const auto& f : base->fields) {
            auto acc = f.access;
            // The base's accessor expects a pointer to B, so the copy converts the owner from T to
            // B first. Bounds and media kind come along unchanged.
            info_.fields.push_back({f.name, f.type,
                                    [acc](void* owner) { return acc(static_cast<B*>(static_cast<T*>(owner))); },
                                    f.bounds, f.media});
        }
        for (const auto& m : base->methods) {
            // The name and argument kinds are kept, and whichever function is set gets wrapped to
            // convert the object pointer.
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
        // The direct base goes in before its own bases, which keeps the list nearest first.
        info_.baseNames.push_back(base->name);
        for (const auto& n : base->baseNames) info_.baseNames.push_back(n);
        return *this;
    }

    TypeInfo& info() { return info_; }

private:
    // Creates unlimited bounds on first use and then changes one end only, so Above(0).Below(180)
    // keeps both limits. Setting the same end again replaces it.
    TypeBuilder& Bound(double limit, bool excluded, bool isMin) {
        FieldInfo& f = info_.fields.back();
        FieldBounds& bounds = f.bounds ? *f.bounds : f.bounds.emplace();
        (isMin ? bounds.min : bounds.max) = limit;
        (isMin ? bounds.minExcluded : bounds.maxExcluded) = excluded;
        return *this;
    }

    // References and const are stripped first, so a const std::string& parameter counts as a
    // string.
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
    // An integer is accepted for a float parameter, so 3 can be passed where 3.0 is meant. No
    // other conversion is made: a float does not fit an integer parameter.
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
        // The count is checked first, which keeps the indexing below in range.
        if (args.size() != sizeof...(A)) return false;
        size_t i = 0;
        // The && fold runs from left to right, so i pairs each parameter with its own argument,
        // and it stops at the first misfit.
        return (FitsOne<A>(args[i++]) && ...);
    }
    // To be used after Fits has accepted the arguments: std::get throws when the variant holds
    // another type.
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
    // Recovers the parameter list from the type of the method pointer, which Call gets as one
    // opaque type.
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
// The record is added before Reflect runs, so a repeated request returns it instead of reflecting
// the fields twice. A name held by another C++ type gets past the lookup and makes Add throw.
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

// ---- registration -----------------------------------------------------------------------

// Registers a component type under its own name with its execution order. Registering it
// again with the same order returns the same record; another order, or a name another C++
// type holds already, throws std::logic_error.
template <class T>
TypeInfo& RegisterComponent(int order = 0) {
    bool fresh = false;
    TypeInfo& info = detail::RegisterOnce(T::StaticTypeName(), typeid(T), order, fresh);
    // Stops here for a known type, as running Reflect again would add every field and method a
    // second time.
    if (!fresh) return info;
    // An abstract type gets no create function but can still be registered, so that derived types
    // can inherit its fields.
    if constexpr (!std::is_abstract_v<T>) info.createComponent = [] { return std::make_unique<T>(); };
    // True for derived types as well, and false for null.
    info.isInstance = [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; };
    TypeBuilder<T> b(info);
    T::Reflect(b);
    return info;
}

// Works like RegisterComponent but with order 0 throughout. The type must be default
// constructible, since the create function is set unconditionally.
template <class T>
TypeInfo& RegisterAsset() {
    bool fresh = false;
    TypeInfo& info = detail::RegisterOnce(T::StaticTypeName(), typeid(T), 0, fresh);
    if (!fresh) return info;
    info.createAsset = [] { return std::make_unique<T>(); };
    info.isInstance = [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; };
    TypeBuilder<T> b(info);
    T::Reflect(b);
    return info;
}

}  // namespace mk
