#pragma once
// The HUD: the screens, the coin counter, the level-number label, the ready button, the hand
// panel and the tutorial hints. It switches screens when the fight starts, the scene resets
// and either outcome is announced.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace mk::game {

class UIManager : public Component {
    MK_TYPE(UIManager)
public:
    static Ref<UIManager> instance;

    Ref<UIRect> CoinTextParent;
    Ref<UIText> CoinText;
    Ref<UIText> CoinTextOnComplete;
    Ref<SceneObject> MainMenuDialogue;
    Ref<SceneObject> readyButton;
    Ref<UIRect> towersContainerPanel;
    Ref<SceneObject> GamePlayDialogue;
    Ref<UIRect> GamePlayLevelNumberParent;
    Ref<UIText> GamePlayLevelNumberText;
    Ref<SceneObject> LevelCompleteDialogue;
    Ref<SceneObject> NotEnoughCoins;
    Ref<SceneObject> NextButton;
    Ref<SceneObject> GameOverDialogue;
    Ref<SceneObject> TowerPurchaseDialog;
    Ref<SceneObject> pickedTowerImage;
    Ref<SceneObject> pickedTowerImageParent;
    Ref<SceneObject> TapReadyTutorial;
    std::vector<Ref<SceneObject>> Tutorialhand;
    // Seconds the not-enough-coins prompt stays before it hides itself (0 or less: until its
    // close button is pressed).
    float notEnoughCoinsShowTime = 2.5f;

    void OnCreate() override { instance = this; }
    void OnFirstFrame() override;
    void OnDisable() override;

    void SetGamePlayLevelNumberText(int32_t Level);
    void SetGameStartUI();
    void SetGameResetUI();
    void SetGameOverUI();
    void SetLevelCompleteUI();

    void ReadyButtonEnable();
    // Shows the not-enough-coins prompt for notEnoughCoinsShowTime (a new show starts the time
    // again), or hides it.
    void NotEnoughCoinsPrompt(bool value);
    void NextButtonActivationAfterFirstLevel(bool value);
    void AnimateGamePlayLevelNumber(float Ypos, float speed, Ease ease);
    void AnimateCoinTextParent(float Ypos, float speed, Ease ease);
    void SetTowersButtonPanelAnchorToMid();
    void SetTowersButtonPanelAnchorToLeft();

private:
    Sequence HideNotEnoughCoinsAfter(float seconds);
    void SlideY(UIRect* rect, float Ypos, float speed, Ease ease);
    // By-name forms of the slides: the easing curve by its name ("Linear", "OutQuad", ...).
    void AnimateGamePlayLevelNumberNamed(float Ypos, float speed, const std::string& ease);
    void AnimateCoinTextParentNamed(float Ypos, float speed, const std::string& ease);
    bool EaseNamed(const std::string& name, Ease& ease);
};

}  // namespace mk::game
