#include "presentation/on_enable_disable.h"

#include "platform/reflect.h"

namespace mk::game {

void OnEnableDisable::Reflect(TypeBuilder<OnEnableDisable>& b) {
    b.Field("OnEnableAction", &OnEnableDisable::OnEnableAction)
        .Field("OnDisableAction", &OnEnableDisable::OnDisableAction);
}

}  // namespace mk::game
