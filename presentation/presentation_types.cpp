#include "presentation/presentation_types.h"

#include "flow/execution_order.h"
#include "presentation/ancor_set_script.h"
#include "presentation/assign_multiple_position.h"
#include "presentation/assign_multiple_scale_on_start.h"
#include "presentation/button_press_feedback.h"
#include "presentation/coin_count_up.h"
#include "presentation/enemies_left_counter.h"
#include "presentation/health_bars.h"
#include "presentation/level_framing.h"
#include "presentation/locked_button_hint.h"
#include "presentation/menu_idle_motion.h"
#include "presentation/outcome_coins_label.h"
#include "presentation/range_preview.h"
#include "presentation/refusal_flash.h"
#include "presentation/being_apple.h"
#include "presentation/currency_animation_handler.h"
#include "presentation/destroy_item.h"
#include "presentation/on_enable_disable.h"
#include "presentation/sounds_manager.h"
#include "presentation/game_settings.h"
#include "presentation/music_player.h"
#include "presentation/tutorial_manager.h"
#include "presentation/pause_menu.h"
#include "presentation/tween_animation_system.h"
#include "presentation/ui_manager.h"
#include "platform/reflect.h"

namespace mk::game {

void RegisterPresentationTypes() {
    RegisterGameComponent<UIManager>();
    RegisterGameComponent<SoundsManager>();
    RegisterGameComponent<CurrencyAnimationHandler>();
    RegisterGameComponent<BeingApple>();
    RegisterGameComponent<DestroyItem>();
    RegisterGameComponent<TweenAnimationSystem>();
    RegisterGameComponent<AssignMultiplePosition>();
    RegisterGameComponent<AssignMultipleScaleOnStart>();
    RegisterGameComponent<AncorSetScript>();
    RegisterGameComponent<OnEnableDisable>();
    RegisterGameComponent<TutorialManager>();
    RegisterGameComponent<ButtonPressFeedback>();
    RegisterGameComponent<LockedButtonHint>();
    RegisterGameComponent<PauseMenu>();
    RegisterGameComponent<GameSettings>();
    RegisterGameComponent<MusicPlayer>();
    RegisterGameComponent<RefusalFlash>();
    RegisterGameComponent<HealthBars>();
    RegisterGameComponent<EnemiesLeftCounter>();
    RegisterGameComponent<LevelFraming>();
    RegisterGameComponent<MenuIdleMotion>();
    RegisterGameComponent<RangePreview>();
    RegisterGameComponent<CoinCountUp>();
    RegisterGameComponent<OutcomeCoinsLabel>();
}

}  // namespace mk::game
