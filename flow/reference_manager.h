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

class ReferenceManager : public Component {
    MK_TYPE(ReferenceManager)
public:
    static Ref<ReferenceManager> instance;

    void OnCreate() override { instance = this; }

    Ref<GameManager> gameManager;
    Ref<GameData> gameData;
    Ref<UIManager> uiManager;
    Ref<SoundsManager> soundManager;
    Ref<LevelManager> levelManager;
    Ref<AiSpawnManager> aiSpawnManager;
    Ref<GameCurrencyHandler> gameCurrencyHandler;
    Ref<mk::game::CurrencyAnimationHandler> CurrencyAnimationHandler;
};

}  // namespace mk::game
