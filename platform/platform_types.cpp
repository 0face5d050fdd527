#include "platform/platform_types.h"

#include "platform/camera.h"
#include "platform/ui_rect.h"

namespace mk {

void RegisterPlatformTypes() {
    RegisterComponent<Camera>();
    RegisterComponent<UIRect>();
}

}  // namespace mk
