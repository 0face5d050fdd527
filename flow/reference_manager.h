#pragma once
// The registry of the game scene's managers. Every component reads the others through it.
#include "platform/component.h"

namespace mk::game {

class GameData;
class GameManager;
class LevelManager;
class UIManager;
class SoundsManager;
class GameCurrencyHandler;
class CurrencyAnimationHandler;
class AiSpawnManager;
class TowerPurchaseManager;
class TowerPickerManager;
class TowerPlacementRaycastController;

class ReferenceManager : public Component {
    MK_TYPE(ReferenceManager)
public:
    static Ref<ReferenceManager> instance;

    void OnCreate() override { instance = this; }

    Ref<GameManager> gameManager;
    Ref<GameData> gameData;
    Ref<UIManager> uiManager;
    Ref<SoundsManager> soundManager;
    Ref<TowerPickerManager> towerpickerManager;
    Ref<LevelManager> levelManager;
    // Set by the level being played, when it is created: the placement sits on its camera.
    Ref<mk::game::TowerPlacementRaycastController> TowerPlacementRaycastController;
    Ref<AiSpawnManager> aiSpawnManager;
    Ref<GameCurrencyHandler> gameCurrencyHandler;
    Ref<TowerPurchaseManager> towerPurchaseManager;
    Ref<mk::game::CurrencyAnimationHandler> CurrencyAnimationHandler;
};

}  // namespace mk::game
