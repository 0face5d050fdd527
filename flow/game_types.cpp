#include "flow/game_types.h"

#include "enemies/ai_spawn_values.h"
#include "flow/custom_analytics.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/level_info.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"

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
constexpr int kLevelManager = -20;
constexpr int kLevel = 10;
}  // namespace order

void RegisterGameTypes() {
    RegisterComponent<ReferenceManager>(order::kRegistry);
    RegisterComponent<GameData>(order::kGameData);
    RegisterComponent<CustomAnaltyics>(order::kAnalytics);
    RegisterComponent<GameManager>(order::kGameManager);
    RegisterComponent<LevelManager>(order::kLevelManager);
    RegisterComponent<EnemySpawnTileInfo>();
    RegisterComponent<LevelInfo>(order::kLevel);
}

}  // namespace mk::game
