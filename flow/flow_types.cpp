#include "flow/flow_types.h"

#include "flow/custom_analytics.h"
#include "flow/execution_order.h"
#include "flow/game_currency_handler.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/game_over_manager.h"
#include "flow/level_complete_manager.h"
#include "flow/level_info.h"
#include "flow/level_manager.h"
#include "flow/level_randomization.h"
#include "flow/loading.h"
#include "flow/reference_manager.h"
#include "flow/splash_script.h"
#include "platform/reflect.h"

namespace mk::game {

void RegisterFlowTypes() {
    RegisterGameComponent<ReferenceManager>();
    RegisterGameComponent<GameData>();
    RegisterGameComponent<CustomAnaltyics>();
    RegisterGameComponent<GameManager>();
    RegisterGameComponent<GameCurrencyHandler>();
    RegisterGameComponent<LevelManager>();
    RegisterGameComponent<LevelInfo>();
    RegisterGameComponent<GameOverManager>();
    RegisterGameComponent<LevelCompleteManager>();
    RegisterGameComponent<SplashScript>();
    RegisterGameComponent<Loading>();
    // A record registers with its first description; the stored level order is not a field
    // of any component, so describe it here.
    (void)DescOf<LevelRandomization>();
}

}  // namespace mk::game
