#pragma once
// Runs one list of calls set in content when its object is shown and another when it is hidden.
#include "platform/callbacks.h"
#include "platform/component.h"

namespace mk::game {

class OnEnableDisable : public Component {
    MK_TYPE(OnEnableDisable)
public:
    CallbackList OnEnableAction;
    CallbackList OnDisableAction;

    void OnEnable() override { OnEnableAction.Invoke(engine()); }
    void OnDisable() override { OnDisableAction.Invoke(engine()); }
};

}  // namespace mk::game
