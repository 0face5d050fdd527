#include "flow/game_types.h"

#include "enemies/ai_area_detector.h"
#include "enemies/ai_controller.h"
#include "enemies/ai_info.h"
#include "enemies/ai_spawn_manager.h"
#include "enemies/ai_spawn_values.h"
#include "enemies/enemy_info.h"
#include "enemies/ragdoll_components_handler.h"
#include "flow/custom_analytics.h"
#include "flow/game_currency_handler.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/game_over_manager.h"
#include "flow/level_complete_manager.h"
#include "flow/level_info.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "presentation/being_apple.h"
#include "presentation/currency_animation_handler.h"
#include "presentation/sounds_manager.h"
#include "presentation/ui_manager.h"

namespace mk::game {

// Execution order. Creation: the registry and the store first, so every later step may rely
// on them (the wallet's balance is read after the store's first-start set-up). First frame:
// the HUD subscribes, then the level manager creates the level, then the spawn manager counts
// its enemies, then the level sets itself up.
namespace order {
constexpr int kRegistry = -100;
constexpr int kGameData = -90;
constexpr int kAnalytics = -80;
constexpr int kGameManager = -50;
constexpr int kWallet = -40;  // created after GameData; its first frame shows the scene's credit
constexpr int kHud = -30;     // subscribes before the level manager announces the level
constexpr int kLevelManager = -20;
constexpr int kSpawnManager = 0;  // counts the level's enemies before the level spawns them
constexpr int kLevel = 10;
}  // namespace order

void RegisterGameTypes() {
    RegisterComponent<ReferenceManager>(order::kRegistry);
    RegisterComponent<GameData>(order::kGameData);
    RegisterComponent<CustomAnaltyics>(order::kAnalytics);
    RegisterComponent<GameManager>(order::kGameManager);
    RegisterComponent<GameCurrencyHandler>(order::kWallet);
    RegisterComponent<UIManager>(order::kHud);
    RegisterComponent<LevelManager>(order::kLevelManager);
    RegisterComponent<SoundsManager>();
    RegisterComponent<CurrencyAnimationHandler>();
    RegisterComponent<BeingApple>();
    RegisterComponent<GameOverManager>();
    RegisterComponent<LevelCompleteManager>();
    RegisterComponent<EnemySpawnTileInfo>();
    RegisterAsset<EnemyInfoScriptableObj>();
    RegisterAsset<AllAiContainerScriptableObj>();
    RegisterComponent<AiSpawnManager>(order::kSpawnManager);
    RegisterComponent<AiInfo>();
    RegisterComponent<AiController>();
    RegisterComponent<RagdollComponentsHandler>();
    RegisterComponent<AiAreaDetector>();
    RegisterComponent<LevelInfo>(order::kLevel);
}

}  // namespace mk::game
