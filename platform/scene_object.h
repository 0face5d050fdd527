#pragma once
// A scene object: name, tag, layer, active flag, transform and components.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/ref.h"
#include "platform/transform.h"

namespace mk {

class Component;
class Engine;
struct TypeInfo;

namespace detail {
// The component `c` as a T, or null: what dynamic_cast<T*> answers, without its walk through
// the class tree that compares type names as strings on every look-up. Whether a C++ type is a
// T never changes while the program runs, so the answer is kept per T, keyed by the identity of
// the component's own type (its type_info), in a small table with two places for each key; the
// table is per thread (content is read on worker threads). A place holds the last types that
// fell on it, so a clash of types costs one more dynamic_cast and never answers for another
// type. T that are no component types (interfaces a component may also implement) keep the
// plain dynamic_cast.
template <class T, class C>
T* ComponentAs(C* c) {
    if constexpr (std::is_base_of_v<C, T>) {
        // An entry is the type_info's address (aligned, so its low bit is free) with the answer
        // in that bit; 0 is empty.
        constexpr unsigned kBits = 6;
        static thread_local std::uintptr_t table[std::size_t{1} << kBits] = {};
        const std::type_info& type = typeid(*c);
        const auto key = reinterpret_cast<std::uintptr_t>(&type);
        static_assert(alignof(std::type_info) >= 2);
        const std::size_t first = static_cast<std::size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
        const std::size_t second = first ^ 1;
        std::uintptr_t entry = table[first];
        if ((entry & ~std::uintptr_t{1}) != key) {
            entry = table[second];
            if ((entry & ~std::uintptr_t{1}) != key) {
                entry = key | (dynamic_cast<T*>(c) != nullptr ? 1u : 0u);
                table[second] = table[first];  // the older answer moves over, the newest comes first
                table[first] = entry;
            }
        }
        return (entry & 1u) != 0 ? static_cast<T*>(c) : nullptr;
    } else {
        return dynamic_cast<T*>(c);
    }
}
}  // namespace detail

class SceneObject : public Object {
public:
    static const char* StaticTypeName() { return "SceneObject"; }

    SceneObject(Engine& engine, std::string name);
    ~SceneObject() override;

    Engine& engine() const { return engine_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(const std::string& t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l);

    bool activeSelf() const { return activeSelf_; }
    // Active itself and every ancestor active, and part of the running world (not a template).
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Activating runs creation (first time) and enabling of the components that become
    // active; deactivating disables them and stops their timed sequences.
    void SetActive(bool active);

    // Components.
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    Component* AddComponent(const TypeInfo& type);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Counts its components being switched on or off (the engine's Enable and Disable, the
    // only places a component's isActiveAndEnabled changes): a list of its active components
    // made at one count still holds while the count is the same.
    uint64_t componentSwitches() const { return componentSwitches_; }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = detail::ComponentAs<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
        return out;
    }
    // On this object or its nearest ancestor that has one.
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->object().template GetComponent<T>()) return c;
        return nullptr;
    }
    // On this object or its descendants (depth first); inactive ones only when asked. Both
    // forms search nothing from an object that is not active in the hierarchy, and skip
    // inactive descendants (in a template, where nothing is active in the hierarchy, the
    // start object counts and its descendants' own active flags decide).
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && !isTemplate_) return nullptr;
        return FirstInChildren<T>(includeInactive);
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        if (!includeInactive && !activeInHierarchy_ && !isTemplate_) return out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    Component* FindComponentByTypeName(const std::string& typeName) const;

    // Objects kept across scene loads (roots only).
    bool keepsAcrossLoads() const { return keepAcrossLoads_; }
    bool isTemplate() const { return isTemplate_; }
    bool isMarkedForDestroy() const { return markedForDestroy_; }
    // The id this object had in its content file ("" for objects made in code).
    const std::string& contentId() const { return contentId_; }
    void SetContentId(std::string id) { contentId_ = std::move(id); }
    // The content file this object was loaded from and its JSON pointer there as loaded ("" for
    // objects made in code). For a template variant the pointer is into the template its base
    // and overrides make; ContentLibrary::ProblemAt places a pointer where it was written.
    const std::string& contentFile() const { return contentFile_; }
    const std::string& contentPointer() const { return contentPointer_; }
    void SetContentLocation(std::string file, std::string pointer) {
        contentFile_ = std::move(file);
        contentPointer_ = std::move(pointer);
    }

private:
    friend class Engine;
    friend class Transform;
    void Attach(std::unique_ptr<Component> c);
    // Below the start object, a descendant and its subtree count when active itself.
    template <class T>
    T* FirstInChildren(bool includeInactive) const {
        if (T* c = GetComponent<T>()) return c;
        for (const Transform* child : transform_.children()) {
            const SceneObject& o = child->object();
            if (!includeInactive && !o.activeSelf_) continue;
            if (T* c = o.template FirstInChildren<T>(includeInactive)) return c;
        }
        return nullptr;
    }
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        for (const auto& c : components_)
            if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
        for (const Transform* child : transform_.children()) {
            const SceneObject& o = child->object();
            if (!includeInactive && !o.activeSelf_) continue;
            o.template CollectInChildren<T>(out, includeInactive);
        }
    }

    Engine& engine_;
    Transform transform_;
    std::string name_;
    std::string tag_ = "Untagged";
    std::string contentId_;
    std::string contentFile_;
    std::string contentPointer_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool isTemplate_ = false;
    bool keepAcrossLoads_ = false;
    bool markedForDestroy_ = false;
    std::vector<std::unique_ptr<Component>> components_;
    size_t slot_ = 0;  // position in the engine's object list
    uint64_t componentSwitches_ = 0;
};

}  // namespace mk
