/*
 * Publishes the analytics operations to reflection and decides which instance of the component
 * survives.
 */
#include "flow/custom_analytics.h"

#include "platform/engine.h"
#include "platform/reflect.h"

namespace mk::game {

Ref<CustomAnaltyics> CustomAnaltyics::instance;

void CustomAnaltyics::Reflect(TypeBuilder<CustomAnaltyics>& b) {
    using C = CustomAnaltyics;
    // The casts choose between overloads, because the bare member name would be ambiguous; both
    // forms are registered under one name.
    b.Method("GameStartAnaltyics", static_cast<void (C::*)()>(&C::GameStartAnaltyics))
        .Method("GameStartAnaltyics", static_cast<void (C::*)(int32_t, int32_t)>(&C::GameStartAnaltyics))
        .Method("LevelCompleteAnaltyics", &C::LevelCompleteAnaltyics)
        .Method("GameRetryAnaltyics", &C::GameRetryAnaltyics)
        .Method("LevelFailedAnaltyics", &C::LevelFailedAnaltyics)
        .Method("CustomEvent", static_cast<void (C::*)(const std::string&, int32_t)>(&C::CustomEvent))
        .Method("CustomEvent", static_cast<void (C::*)(const std::string&)>(&C::CustomEvent));
}

void CustomAnaltyics::OnCreate() {
    CustomAnaltyics* existing = instance.get();
    // A later instance destroys its whole object, not just this component, and returns before it
    // can replace the kept reference.
    if (existing && existing != this) {
        engine().Destroy(&object());
        return;
    }
    instance = this;
    engine().KeepAcrossLoads(object());
}

}  // namespace mk::game
