#pragma once
// The base of every game component, with the lifecycle the frame loop calls:
//   OnCreate      once, when its object is first active in the hierarchy
//   OnEnable      each time it becomes active and enabled
//   OnFirstFrame  once, before its first OnFrame
//   OnFrame       every frame while active and enabled
//   OnDisable     each time it stops being active and enabled
//   OnDestroy     once, when destroyed (only if OnCreate ran)
// Creation, first-frame and per-frame calls run sorted by (type order, creation sequence).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/reflect.h"
#include "platform/ref.h"
#include "platform/scene_object.h"
#include "platform/sequence.h"

namespace mk {

class Collider;
struct Collision;
class Engine;

class Component : public Object {
public:
    static const char* StaticTypeName() { return "Component"; }
    ~Component() override = default;

    SceneObject& object() const { return *object_; }
    Transform& transform() const { return object_->transform(); }
    Engine& engine() const { return object_->engine(); }
    const std::string& tag() const { return object_->tag(); }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Active in the hierarchy and enabled.
    bool isActiveAndEnabled() const { return enableCalled_; }

    bool isDestroyed() const { return destroyed_; }
    bool isAttached() const { return object_ != nullptr; }

    virtual const TypeInfo& type() const = 0;
    int order() const;
    uint64_t sequenceNumber() const { return seq_; }

    // Lifecycle.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnFirstFrame() {}
    virtual void OnFrame() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Physics contacts (delivered after each physics step).
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerLeave(Collider&) {}
    virtual void OnCollision(const Collision&) {}

    // Pointer events from the UI.
    virtual void OnPointerEnter() {}
    virtual void OnPointerPress() {}
    virtual void OnPointerClick() {}

    // Timed sequences owned by this component; they stop when its object is deactivated or
    // destroyed. Starting by name calls the reflected sequence method of that name.
    SequenceHandle StartSequence(Sequence seq, std::string name = "");
    SequenceHandle StartSequence(const std::string& methodName);
    void StopSequence(SequenceHandle h);
    void StopSequence(const std::string& name);
    void StopAllSequences();
    // Calls the reflected method `methodName` after `delay` seconds of game time.
    void CallLater(const std::string& methodName, float delay);
    void CancelCallLater(const std::string& methodName);
    bool IsCallPending(const std::string& methodName) const;

private:
    friend class Engine;
    friend class SceneObject;
    SceneObject* object_ = nullptr;
    uint64_t seq_ = 0;
    bool enabled_ = true;
    bool created_ = false;
    bool enableCalled_ = false;
    bool started_ = false;
    bool firstFrameQueued_ = false;
    bool destroyed_ = false;
};

// Every call from the engine into a component's code goes through here: a throw is caught,
// logged as one error line naming the component's type, its object and the call, and the
// engine goes on. Returns false when the call threw.
void ReportComponentThrow(const Component& c, std::string_view call) noexcept;  // inside a catch
template <class F>
bool GuardedCall(const Component& c, std::string_view call, F&& f) noexcept {
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        ReportComponentThrow(c, call);
        return false;
    }
}

// The one path for calling a reflected method by name (button call lists, animation events,
// scheduled calls, started sequences, play scripts): picks the method of that name whose
// argument count fits, checks the arguments, then runs a plain method, or starts a timed
// sequence owned by the component (which needs its object active).
enum class CallStatus {
    Called,        // a plain method ran
    Started,       // a timed sequence was started (its handle in `*started`)
    NoMethod,      // the type has no method of that name
    BadArguments,  // the arguments do not fit the method
    Inactive,      // a timed sequence, but the object is inactive or destroyed: not started
    Threw,         // the method threw (already logged)
};
CallStatus CallByName(Component& c, const std::string& method, std::span<const Value> args = {},
                      SequenceHandle* started = nullptr);
inline bool Succeeded(CallStatus s) { return s == CallStatus::Called || s == CallStatus::Started; }
// "a plain sentence" for a status that is not a success, e.g. "has no method 'X'".
std::string Describe(CallStatus s, const Component& c, const std::string& method);

// Declares the reflection hooks of a component or data asset class.
#define MK_TYPE(Type)                                                        \
public:                                                                      \
    static const char* StaticTypeName() { return #Type; }                    \
    const ::mk::TypeInfo& type() const override { return ::mk::TypeOf<Type>(); } \
    static void Reflect(::mk::TypeBuilder<Type>& b);                         \
                                                                             \
private:

// The registered record of T. Throws std::logic_error when T was never registered: a
// component or asset type must be registered (with its order) before it is used.
template <class T>
const TypeInfo& TypeOf() {
    static const TypeInfo* cached = nullptr;
    if (!cached) cached = &detail::RegisteredInfo(T::StaticTypeName(), typeid(T));
    return *cached;
}

// Registers a component type under its own name with its execution order. Registering it
// again with the same order returns the same record; another order, or a name another C++
// type holds already, throws std::logic_error.
template <class T>
TypeInfo& RegisterComponent(int order = 0) {
    bool fresh = false;
    TypeInfo& info = detail::RegisterOnce(T::StaticTypeName(), typeid(T), order, fresh);
    if (!fresh) return info;
    if constexpr (!std::is_abstract_v<T>) info.createComponent = [] { return std::make_unique<T>(); };
    info.isInstance = [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; };
    TypeBuilder<T> b(info);
    T::Reflect(b);
    return info;
}

namespace detail {
template <class T>
Object* AdaptTarget(Object* o) {
    if (!o) return nullptr;
    if (dynamic_cast<T*>(o)) return o;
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

}  // namespace mk
