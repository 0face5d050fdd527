#include "platform/component.h"

#include "platform/engine.h"

namespace mk {

int Component::order() const { return type().order; }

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
    Sequence seq = m && m->start ? m->start(this, {}) : Sequence{};
    if (!seq.valid()) {
        engine().log().Error("'" + type().name + "' has no timed sequence '" + methodName + "'");
        return {};
    }
    return engine().StartSequence(*this, std::move(seq), methodName);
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

}  // namespace mk
