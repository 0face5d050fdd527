/*
 * Drives the HUD by showing and hiding whole screens in response to game events. OnFirstFrame
 * subscribes the screen methods to the level, game, loss and win managers, which then call them;
 * several of these also slide the level-number label through SlideY. Content can reach the same
 * operations by name, with easing curves given as text and translated by EaseNamed. Unassigned
 * scene refs are skipped, so a HUD with parts left out still runs.
 */
#include "presentation/ui_manager.h"

#include <string>

#include "flow/game_currency_handler.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/game_over_manager.h"
#include "flow/game_player_pref_keys.h"
#include "flow/level_complete_manager.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace mk::game {

// Set in OnCreate to the latest manager created; other code reads it through get() and checks for
// null.
Ref<UIManager> UIManager::instance;

namespace {

void Show(const Ref<SceneObject>& o, bool shown) {
    if (SceneObject* obj = o.get()) obj->SetActive(shown);
}

}  // namespace

void UIManager::Reflect(TypeBuilder<UIManager>& b) {
    using U = UIManager;
    b.Field("CoinTextParent", &U::CoinTextParent)
        .Field("CoinText", &U::CoinText)
        .Field("CoinTextOnComplete", &U::CoinTextOnComplete)
        .Field("MainMenuDialogue", &U::MainMenuDialogue)
        .Field("readyButton", &U::readyButton)
        .Field("towersContainerPanel", &U::towersContainerPanel)
        .Field("GamePlayDialogue", &U::GamePlayDialogue)
        .Field("GamePlayLevelNumberParent", &U::GamePlayLevelNumberParent)
        .Field("GamePlayLevelNumberText", &U::GamePlayLevelNumberText)
        .Field("LevelCompleteDialogue", &U::LevelCompleteDialogue)
        .Field("NotEnoughCoins", &U::NotEnoughCoins)
        .Field("NextButton", &U::NextButton)
        .Field("GameOverDialogue", &U::GameOverDialogue)
        .Field("TowerPurchaseDialog", &U::TowerPurchaseDialog)
        .Field("pickedTowerImage", &U::pickedTowerImage)
        .Field("pickedTowerImageParent", &U::pickedTowerImageParent)
        .Field("TapReadyTutorial", &U::TapReadyTutorial)
        .Field("Tutorialhand", &U::Tutorialhand)
        .Field("notEnoughCoinsShowTime", &U::notEnoughCoinsShowTime)
        .Method("SetGamePlayLevelNumberText", &U::SetGamePlayLevelNumberText)
        .Method("SetGameStartUI", &U::SetGameStartUI)
        .Method("SetGameResetUI", &U::SetGameResetUI)
        .Method("SetGameOverUI", &U::SetGameOverUI)
        .Method("SetLevelCompleteUI", &U::SetLevelCompleteUI)
        .Method("ReadyButtonEnable", &U::ReadyButtonEnable)
        .Method("NotEnoughCoinsPrompt", &U::NotEnoughCoinsPrompt)
        .Method("NextButtonActivationAfterFirstLevel", &U::NextButtonActivationAfterFirstLevel)
        .Method("AnimateGamePlayLevelNumber", &U::AnimateGamePlayLevelNumberNamed)
        .Method("AnimateCoinTextParent", &U::AnimateCoinTextParentNamed)
        .Method("SetTowersButtonPanelAnchorToMid", &U::SetTowersButtonPanelAnchorToMid)
        .Method("SetTowersButtonPanelAnchorToLeft", &U::SetTowersButtonPanelAnchorToLeft);
}

// The managers are reached one through another, and the first missing link ends the method. The
// order therefore matters: without a gameOverManager, for example, the win event is not subscribed
// and the tower panel is not anchored either, though the earlier subscriptions stay.
void UIManager::OnFirstFrame() {
    ReferenceManager* registry = ReferenceManager::instance.get();
    if (!registry) return;
    LevelManager* levels = registry->levelManager.get();
    if (!levels) return;
    levels->levelCreateFuncEvent.Add(this, &UIManager::SetGamePlayLevelNumberText);
    GameManager* manager = registry->gameManager.get();
    if (!manager) return;
    manager->gameStarFuncEvent.Add(this, &UIManager::SetGameStartUI);
    manager->gameResetFuncEvent.Add(this, &UIManager::SetGameResetUI);
    GameOverManager* lost = manager->gameOverManager.get();
    if (!lost) return;
    lost->gameOverFuncEvent.Add(this, &UIManager::SetGameOverUI);
    LevelCompleteManager* won = manager->levelCompleteManager.get();
    if (!won) return;
    won->levelCompleteFuncEvent.Add(this, &UIManager::SetLevelCompleteUI);

    const int32_t unlocked = engine().store().GetInt(StoredKeys::TotalTowersUnlocked, 0);
    // Four unlocked towers still give the centred panel and five give the left-aligned one. A
    // missing key reads as 0 and so centres it.
    if (unlocked > 4)
        SetTowersButtonPanelAnchorToLeft();
    else
        SetTowersButtonPanelAnchorToMid();
}

// Halts the slides started by SlideY on these two rects, leaving each where it had got to.
void UIManager::OnDisable() {
    if (UIRect* r = CoinTextParent.get()) engine().tweens().Pause(*r);
    if (UIRect* r = GamePlayLevelNumberParent.get()) engine().tweens().Pause(*r);
}

void UIManager::SetGamePlayLevelNumberText(int32_t Level) {
    if (UIText* label = GamePlayLevelNumberText.get()) label->text = "Level " + std::to_string(Level);
}

void UIManager::SetGameStartUI() {
    Show(MainMenuDialogue, false);
    Show(GamePlayDialogue, true);
}

// Returns to the main menu from any screen, so both outcome dialogues and the purchase dialog are
// hidden whichever was open. The label slides to -250, the counterpart of the 1000 used when a
// level ends.
void UIManager::SetGameResetUI() {
    Show(MainMenuDialogue, true);
    Show(GamePlayDialogue, false);
    Show(GameOverDialogue, false);
    Show(LevelCompleteDialogue, false);
    Show(TowerPurchaseDialog, false);
    AnimateGamePlayLevelNumber(-250.0f, 1.0f, Ease::Linear);
}

// The level number is needed first, so without GameData no screen changes at all. A missing wallet
// is met later: the dialogues have switched by then, but the coin display is not refreshed and the
// label does not slide.
void UIManager::SetLevelCompleteUI() {
    GameData* data = GameData::instance.get();
    if (!data) return;
    // After level 1 the next button stays hidden until NextButtonActivationAfterFirstLevel(true)
    // is called. Other levels leave its state as it was.
    if (data->GetLevelNumber() == 1) Show(NextButton, false);
    Show(LevelCompleteDialogue, true);
    Show(TowerPurchaseDialog, true);
    Show(MainMenuDialogue, false);
    Show(GamePlayDialogue, false);
    GameCurrencyHandler* wallet = GameCurrencyHandler::instance.get();
    if (!wallet) return;
    wallet->UpdateUI();
    AnimateGamePlayLevelNumber(1000.0f, 1.0f, Ease::Linear);
}

void UIManager::SetGameOverUI() {
    Show(GameOverDialogue, true);
    Show(TowerPurchaseDialog, true);
    Show(MainMenuDialogue, false);
    Show(GamePlayDialogue, false);
    AnimateGamePlayLevelNumber(1000.0f, 1.0f, Ease::Linear);
}

// Works one way: it makes the button clickable and has no counterpart here that turns it off.
void UIManager::ReadyButtonEnable() {
    SceneObject* ready = readyButton.get();
    UIButton* button = ready ? ready->GetComponent<UIButton>() : nullptr;
    if (button) button->interactable = true;
}

void UIManager::NotEnoughCoinsPrompt(bool value) {
    // The old timer is cancelled first, on hiding as well as on showing, or it would close a newer
    // prompt too soon. With 2.5 seconds, shows at 0 and 2 end at 4.5 instead of 2.5. The string
    // must match the name given to StartSequence.
    StopSequence("HideNotEnoughCoinsAfter");
    Show(NotEnoughCoins, value);
    if (value && NotEnoughCoins && notEnoughCoinsShowTime > 0.0f)
        StartSequence(HideNotEnoughCoinsAfter(notEnoughCoinsShowTime), "HideNotEnoughCoinsAfter");
}

// The delay is passed by value and kept by the sequence, so changing notEnoughCoinsShowTime during
// the wait affects only the next prompt.
Sequence UIManager::HideNotEnoughCoinsAfter(float seconds) {
    co_await Seconds(seconds);
    Show(NotEnoughCoins, false);
}

void UIManager::NextButtonActivationAfterFirstLevel(bool value) { Show(NextButton, value); }

void UIManager::SlideY(UIRect* rect, float Ypos, float speed, Ease ease) {
    if (!rect) return;
    // Any slide still running on the rect is paused before the new one starts. Otherwise two
    // tweens would write the same Y, for instance when a reset to -250 arrives during the slide to
    // 1000.
    engine().tweens().Pause(*rect);
    engine().tweens().AnchorPosY(*rect, Ypos, speed).SetEase(ease);
}

void UIManager::AnimateGamePlayLevelNumber(float Ypos, float speed, Ease ease) {
    SlideY(GamePlayLevelNumberParent.get(), Ypos, speed, ease);
}

void UIManager::AnimateCoinTextParent(float Ypos, float speed, Ease ease) {
    SlideY(CoinTextParent.get(), Ypos, speed, ease);
}

// The match is exact and case-sensitive, so "linear" is not found. On failure ease keeps its old
// value, the accepted names are logged, and false tells the caller not to slide.
bool UIManager::EaseNamed(const std::string& name, Ease& ease) {
    static const std::pair<const char*, Ease> kEases[] = {
        {"Linear", Ease::Linear},       {"InQuad", Ease::InQuad},       {"OutQuad", Ease::OutQuad},
        {"InOutQuad", Ease::InOutQuad}, {"InCubic", Ease::InCubic},     {"OutCubic", Ease::OutCubic},
        {"InOutCubic", Ease::InOutCubic}, {"InSine", Ease::InSine},     {"OutSine", Ease::OutSine},
        {"InOutSine", Ease::InOutSine}, {"InBack", Ease::InBack},       {"OutBack", Ease::OutBack},
        {"InOutBack", Ease::InOutBack}, {"OutBounce", Ease::OutBounce}, {"OutElastic", Ease::OutElastic},
    };
    for (const auto& [n, e] : kEases)
        if (name == n) {
            ease = e;
            return true;
        }
    std::string known;
    // The separator is put before each name except the first, giving "Linear, InQuad, OutQuad" and
    // so on with no trailing comma.
    for (const auto& [n, e] : kEases) known += (known.empty() ? "" : ", ") + std::string(n);
    engine().log().Error("'" + name + "' is not an easing curve (one of " + known + ")");
    return false;
}

void UIManager::AnimateGamePlayLevelNumberNamed(float Ypos, float speed, const std::string& ease) {
    Ease e = Ease::Linear;
    // The Linear above is just an initial value; an unknown name does not fall back to it but
    // leaves the label where it is.
    if (EaseNamed(ease, e)) AnimateGamePlayLevelNumber(Ypos, speed, e);
}

void UIManager::AnimateCoinTextParentNamed(float Ypos, float speed, const std::string& ease) {
    Ease e = Ease::Linear;
    if (EaseNamed(ease, e)) AnimateCoinTextParent(Ypos, speed, e);
}

// Equal anchors tie the panel to one point of its parent, here the centre, and the centred pivot
// lets it extend equally to both sides.
void UIManager::SetTowersButtonPanelAnchorToMid() {
    UIRect* panel = towersContainerPanel.get();
    if (!panel) return;
    panel->anchorMin = vec2(0.5f, 0.5f);
    panel->anchorMax = vec2(0.5f, 0.5f);
    panel->anchoredPosition = vec2(0.5f, 0.5f);
    panel->pivot = vec2(0.5f, 0.5f);
}

// Anchor and pivot both have x 0 and the offset is zero, so the panel's left edge sits on the
// parent's left edge and a wider panel grows to the right. The y of 0.5 keeps it vertically
// centred.
void UIManager::SetTowersButtonPanelAnchorToLeft() {
    UIRect* panel = towersContainerPanel.get();
    if (!panel) return;
    panel->anchorMin = vec2(0.0f, 0.5f);
    panel->anchorMax = vec2(0.0f, 0.5f);
    panel->anchoredPosition = vec2(0.0f, 0.0f);
    panel->pivot = vec2(0.0f, 0.5f);
}

}  // namespace mk::game
