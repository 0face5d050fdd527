#include "presentation/presentation_types.h"

#include "flow/execution_order.h"
#include "presentation/being_apple.h"
#include "presentation/currency_animation_handler.h"
#include "presentation/destroy_item.h"
#include "presentation/sounds_manager.h"
#include "presentation/ui_manager.h"
#include "platform/reflect.h"

namespace mk::game {

void RegisterPresentationTypes() {
    RegisterGameComponent<UIManager>();
    RegisterGameComponent<SoundsManager>();
    RegisterGameComponent<CurrencyAnimationHandler>();
    RegisterGameComponent<BeingApple>();
    RegisterGameComponent<DestroyItem>();
}

}  // namespace mk::game
