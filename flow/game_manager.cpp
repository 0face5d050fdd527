/*
 * Takes one loaded game scene from its menu into the fight and reloads it for a retry or the next
 * level. GameStart announces the start, reads the fight camera position from the current level,
 * starts the camera move and only then enters GamePlay. RetryBtn and NextBtn raise the reset
 * event, which this class itself listens to, and then load the scene again. Instance members start
 * afresh with the reloaded scene, so what must outlast it sits in the two static members or in the
 * store.
 */
#include "flow/game_manager.h"

#include "board/tower_picker_manager.h"
#include "flow/custom_analytics.h"
#include "flow/game_currency_handler.h"
#include "flow/game_data.h"
#include "flow/game_over_manager.h"
#include "flow/game_player_pref_keys.h"
#include "flow/level_complete_manager.h"
#include "flow/level_info.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "flow/saturating.h"
#include "platform/engine.h"
#include "presentation/ui_manager.h"
#include "platform/reflect.h"

namespace mk::game {

Ref<GameManager> GameManager::instance;
int32_t GameManager::AttemptToRetry = 0;
bool GameManager::RestartWithoutStartCoins = false;

void GameManager::Reflect(TypeBuilder<GameManager>& b) {
    using G = GameManager;
    b.Field("gamestate", &G::gamestate)
        .Field("mainCamera", &G::mainCamera)
        .Field("cameraPositionInGameplay", &G::cameraPositionInGameplay)
        .Field("cameraInitialPosition", &G::cameraInitialPosition)
        .Field("UI", &G::UI)
        .Field("levelCompleteManager", &G::levelCompleteManager)
        .Field("gameOverManager", &G::gameOverManager)
        .Field("isGameStart", &G::isGameStart)
        .Field("isGameOver", &G::isGameOver)
        .Field("totalLevelCurrency", &G::totalLevelCurrency)
        .Method("SetMainMenuState", &G::SetMainMenuState)
        .Method("SetGamePlayState", &G::SetGamePlayState)
        .Method("SetGameOverState", &G::SetGameOverState)
        .Method("SetLevelCompleteState", &G::SetLevelCompleteState)
        .Method("IsMainMenuState", &G::IsMainMenuState)
        .Method("IsGamePlayState", &G::IsGamePlayState)
        .Method("IsGameOverState", &G::IsGameOverState)
        .Method("IsLevelCompleteState", &G::IsLevelCompleteState)
        .Method("GameStart", &G::GameStart)
        .Method("GameReset", &G::GameReset)
        .Method("RetryBtn", &G::RetryBtn)
        .Method("LoadSceneFunction", &G::LoadSceneFunction)
        .Method("NextBtn", &G::NextBtn)
        .Method("OnGameOver", &G::OnGameOver)
        .Method("AddCurrency", &G::AddCurrency);
}

const char* GameStateName(GameManager::GameState s) {
    switch (s) {
        case GameManager::GameState::MainMenu: return "MainMenu";
        case GameManager::GameState::GamePlay: return "GamePlay";
        case GameManager::GameState::GameOver: return "GameOver";
        case GameManager::GameState::LevelComplete: return "LevelComplete";
    }
    // Reached only by a value outside the four enumerators, such as a cast from 7. The switch has
    // no default, so a compiler can warn when a new state is left out.
    return "MainMenu";
}

void GameManager::OnCreate() {
    instance = this;
    // RetryBtn and NextBtn never call GameReset themselves: without this subscription raising the
    // event would leave the state unchanged.
    gameResetFuncEvent.Add(this, &GameManager::GameReset);
}

void GameManager::OnFirstFrame() {
    // Every load of the game scene (first start, retry, next level) credits 15 coins; a restart
    // from the pause menu replays its level's start and credits nothing.
    if (RestartWithoutStartCoins) {
        // The flag is static and survives the reload, so it must be cleared on use, or the next
        // retry or next level would lose its 15 coins too.
        RestartWithoutStartCoins = false;
        return;
    }
    ReferenceManager* registry = ReferenceManager::instance.get();
    GameCurrencyHandler* wallet = registry ? registry->gameCurrencyHandler.get() : nullptr;
    if (wallet) wallet->AddToCoins(15);
}

void GameManager::GameStart() {
    // Raised first, so listeners run while the old state still holds and isGameStart is not yet
    // set here.
    gameStarFuncEvent.Raise();

    ReferenceManager* registry = ReferenceManager::instance.get();
    LevelManager* levels = registry ? registry->levelManager.get() : nullptr;
    LevelInfo* level = levels ? levels->CurrentLevel.get() : nullptr;
    // A level can only be found through the registry, so past this check registry is not null and
    // is used below without another test.
    if (!level) return;
    cameraPositionInGameplay = level->cameraPositionInGameplay;

    Camera* camera = mainCamera.get();
    if (!camera) return;
    // The move takes half a second, but nothing here waits for it: the state becomes GamePlay in
    // the same call.
    engine().tweens().Move(camera->object(), cameraPositionInGameplay, 0.5f).SetEase(Ease::Linear);

    isGameStart = true;
    // Placed towers stay where they are during the fight.
    if (TowerPickerManager* picker = registry->towerpickerManager.get()) picker->object().SetActive(false);
    SetGamePlayState();
}

void GameManager::RetryBtn() {
    // Raised before the report, so the first retry after a win reports 1 and the second 2. The
    // count reaches the new scene because it is static.
    AttemptToRetry = SaturatingAdd(AttemptToRetry, 1);
    gameResetFuncEvent.Raise();
    LoadSceneFunction("GamePlay");
    GameData* data = GameData::instance.get();
    CustomAnaltyics* analytics = CustomAnaltyics::instance.get();
    // The reload is already requested by now, so missing data or analytics costs only the report,
    // not the retry.
    if (!data || !analytics) return;
    analytics->GameRetryAnaltyics(data->GetLevelNumber(), AttemptToRetry);
}

void GameManager::LoadSceneFunction(const std::string& name) { engine().LoadScene(name); }

// Level 7 with index 3 is stored as 8 and 4 before the reload, because LevelStart in the new scene
// reads both. Without GameData neither the progress nor the scene changes.
void GameManager::NextBtn() {
    GameData* data = GameData::instance.get();
    if (!data) return;
    // The shown level and the layout index move together: a kill between two separate writes
    // would leave them one apart on every later start.
    engine().store().SetInts({{GamePlayerPrefKeys::Level, SaturatingAdd(data->GetLevelNumber(), 1)},
                              {GamePlayerPrefKeys::LevelsIndex, SaturatingAdd(data->GetLevelNumberIndex(), 1)}});
    gameResetFuncEvent.Raise();
    LoadSceneFunction("GamePlay");
}

// Three calls leave 75 on a fresh level. Only the level's own total grows here; the coin wallet is
// not touched.
void GameManager::AddCurrency() { totalLevelCurrency = SaturatingAdd(totalLevelCurrency, 25); }

// Returns the camera to the position LevelInfo recorded on its first frame. The state is not
// changed here; GameOverDelayed does that.
void GameManager::OnGameOver() {
    Camera* camera = mainCamera.get();
    if (!camera) return;
    engine().tweens().Move(camera->object(), cameraInitialPosition, 0.5f).SetEase(Ease::Linear);
}

}  // namespace mk::game
