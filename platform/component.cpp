/*
 * Passes a component's requests on to its engine and runs reflected methods by name. Starting a
 * sequence by name leads into CallByName, which finds the method in the type's record and runs it
 * inside GuardedCall; a throw there goes through ReportComponentThrow and comes back as a status.
 * The engine is reached through the owning object, so the component must be attached before these
 * calls.
 */
#include "platform/component.h"

#include <exception>

#include "platform/engine.h"
#include "platform/reflect.h"
#include "platform/by_name_call.h"

namespace mk {

int Component::order() const { return type().order; }

// Setting the value it already has tells the engine nothing. The flag changes first, so the engine
// is told when the new value is already in place.
void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    engine().ComponentEnabledChanged(*this);
}

SequenceHandle Component::StartSequence(Sequence seq, std::string name) {
    return engine().StartSequence(*this, std::move(seq), std::move(name));
}

SequenceHandle Component::StartSequence(const std::string& methodName) {
    const MethodInfo* m = type().FindMethod(methodName, 0);
    if (!m || !m->start) {
        engine().log().Error("'" + type().name + "' has no timed sequence '" + methodName + "'");
        return {};
    }
    // The record found is not taken to fit zero arguments; a method that needs some gets its own
    // message here.
    if (!m->args.empty()) {
        engine().log().Error("'" + type().name + "' has no timed sequence '" + methodName + "' that takes no arguments");
        return {};
    }
    SequenceHandle handle;
    // GuardedCall has already logged a throw, so Threw is the one failure that adds no line below.
    const CallStatus status = CallByName(*this, methodName, {}, &handle);
    if (status == CallStatus::Inactive)
        engine().log().Error("timed sequence '" + methodName + "' not started: '" + object().name() + "' is inactive");
    else if (!Succeeded(status) && status != CallStatus::Threw)
        engine().log().Error("timed sequence '" + methodName + "' of '" + type().name + "' not started: " +
                             Describe(status, *this, methodName));
    // Still the empty handle unless a sequence was started.
    return handle;
}

void Component::StopSequence(SequenceHandle h) { engine().StopSequence(h); }
void Component::StopSequence(const std::string& name) { engine().StopSequences(*this, name); }
void Component::StopAllSequences() { engine().StopAllSequences(*this); }
void Component::CallLater(const std::string& methodName, float delay) {
    engine().CallLater(*this, methodName, delay);
}
void Component::CancelCallLater(const std::string& methodName) { engine().CancelCallLater(*this, methodName); }
bool Component::IsCallPending(const std::string& methodName) const {
    return engine().IsCallPending(*this, methodName);
}

void ReportComponentThrow(const Component& c, std::string_view call) noexcept {
    // The outer try keeps the noexcept promise: building the message can itself throw, and an
    // escaping exception would end the program.
    try {
        std::string what = "an exception that is not a std::exception";
        try {
            // Rethrows the exception being handled to learn its type, so there must be one in
            // flight.
            throw;
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        if (c.isAttached())
            c.engine().log().Error("'" + c.type().name + "' on '" + c.object().name() + "' threw in " + std::string(call) +
                                   ": " + what);
    } catch (...) {
        // Logging itself failed (out of memory): nothing more can be said.
    }
}

CallStatus CallByName(Component& c, const std::string& method, std::span<const Value> args, SequenceHandle* started) {
    const MethodInfo* m = c.type().FindMethod(method, args.size());
    if (!m) return CallStatus::NoMethod;
    if (m->args.size() != args.size()) return CallStatus::BadArguments;
    if (m->invoke) {
        // Two separate failures: GuardedCall returns false on a throw, while `fitted` stays false
        // when invoke turns the arguments down.
        bool fitted = false;
        if (!GuardedCall(c, method, [&] { fitted = m->invoke(&c, args); })) return CallStatus::Threw;
        return fitted ? CallStatus::Called : CallStatus::BadArguments;
    }
    if (!m->start) return CallStatus::NoMethod;
    Sequence seq;
    if (!GuardedCall(c, method, [&] { seq = m->start(&c, args); })) return CallStatus::Threw;
    if (!seq.valid()) return CallStatus::BadArguments;
    // Checked after the sequence is made, so arguments that do not fit are reported even on an
    // inactive object. The unstarted sequence is dropped.
    if (!c.object().activeInHierarchy() || c.isDestroyed()) return CallStatus::Inactive;
    const SequenceHandle h = c.engine().StartSequence(c, std::move(seq), method);
    // Written only on success; otherwise the caller's handle keeps its value.
    if (started) *started = h;
    return CallStatus::Started;
}

std::string Describe(CallStatus s, const Component& c, const std::string& method) {
    const std::string name = "'" + c.type().name + "." + method + "'";
    switch (s) {
        case CallStatus::Called: return name + " was called";
        case CallStatus::Started: return name + " was started";
        case CallStatus::NoMethod: return "'" + c.type().name + "' has no by-name method '" + method + "'";
        case CallStatus::BadArguments: return "the arguments do not fit " + name;
        case CallStatus::Inactive: return name + " is a timed sequence and '" + c.object().name() + "' is inactive";
        case CallStatus::Threw: return name + " threw";
    }
    // Reached only by a value outside the enum.
    return name;
}

}  // namespace mk
