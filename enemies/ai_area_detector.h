#pragma once
// A marker on enemies' area objects; it does nothing itself.
#include "platform/component.h"

namespace mk::game {

class AiAreaDetector : public Component {
    MK_TYPE(AiAreaDetector)
};

}  // namespace mk::game
