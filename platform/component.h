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
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

#include "platform/enum_names.h"
#include "platform/ref.h"
#include "platform/scene_object.h"
#include "platform/sequence.h"

namespace mk {

class Collider;
struct Collision;
class Engine;
struct TypeInfo;
template <class T>
class TypeBuilder;
namespace detail {
const TypeInfo& RegisteredInfo(const char* name, std::type_index cppType);
}  // namespace detail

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
    // False once a trigger stay reached the default OnTriggerStay: the type has no handler for
    // it (an override that calls Component::OnTriggerStay itself would read as having none).
    bool handlesTriggerStay() const { return staysWork_; }

    bool isDestroyed() const { return destroyed_; }
    bool isAttached() const { return object_ != nullptr; }

    virtual const TypeInfo& type() const = 0;
    int order() const;
    uint64_t sequenceNumber() const { return seq_; }

    // Lifecycle.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnFirstFrame() {}
    virtual void OnFrame() { framesWork_ = false; }  // none: the engine stops calling it
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Physics contacts (delivered after each physics step).
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) { staysWork_ = false; }  // none: delivery stops sending stays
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
    bool framesWork_ = true;  // false once the call showed it has no per-frame work
    bool staysWork_ = true;   // false once a trigger stay showed it has no handler for them
    uint32_t liveSequences_ = 0;  // its timed sequences not yet ended (Engine::EndSequence)
    uint32_t frameEntries_ = 0;   // its entries in the engine's lists of frame calls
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


}  // namespace mk
