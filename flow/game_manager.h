#pragma once
// The game state machine: the state, the fight's start, the camera's moves, the level's
// earnings, and retry / next, which both reload the game scene.
#include <cstdint>
#include <string>

#include "platform/camera.h"
#include "platform/component.h"
#include "platform/event.h"

namespace mk::game {

class UIManager;
class LevelCompleteManager;
class GameOverManager;

class GameManager : public Component {
    MK_TYPE(GameManager)
public:
    enum class GameState : int32_t { MainMenu = 0, GamePlay = 1, GameOver = 2, LevelComplete = 3 };
    using GameStarFunc = Event<>;

    static Ref<GameManager> instance;
    // Retries since the last completed level; lives for the whole process.
    static int32_t AttemptToRetry;
    // Set by the pause menu's restart: the reload that follows plays the same level start again
    // and credits no second start bonus (else restarting would mint coins).
    static bool RestartWithoutStartCoins;

    GameState gamestate = GameState::MainMenu;
    Ref<Camera> mainCamera;
    vec3 cameraPositionInGameplay{0.0f};
    vec3 cameraInitialPosition{0.0f};
    Ref<UIManager> UI;  // wired in the scene; no operation reads it
    Ref<LevelCompleteManager> levelCompleteManager;
    Ref<GameOverManager> gameOverManager;
    bool isGameStart = false;
    bool isGameOver = false;
    GameStarFunc gameStarFuncEvent;
    GameStarFunc gameResetFuncEvent;
    int32_t totalLevelCurrency = 0;

    void OnCreate() override;
    void OnFirstFrame() override;

    void SetMainMenuState() { gamestate = GameState::MainMenu; }
    void SetGamePlayState() { gamestate = GameState::GamePlay; }
    void SetGameOverState() { gamestate = GameState::GameOver; }
    void SetLevelCompleteState() { gamestate = GameState::LevelComplete; }
    bool IsMainMenuState() { return gamestate == GameState::MainMenu; }
    bool IsGamePlayState() { return gamestate == GameState::GamePlay; }
    bool IsGameOverState() { return gamestate == GameState::GameOver; }
    bool IsLevelCompleteState() { return gamestate == GameState::LevelComplete; }

    void GameStart();
    void GameReset() { gamestate = GameState::MainMenu; }
    void RetryBtn();
    void LoadSceneFunction(const std::string& name);
    void NextBtn();
    void OnGameOver();
    void AddCurrency();
};

const char* GameStateName(GameManager::GameState s);

}  // namespace mk::game

MK_ENUM_NAMES(mk::game::GameManager::GameState, {"MainMenu", 0}, {"GamePlay", 1}, {"GameOver", 2},
              {"LevelComplete", 3});
