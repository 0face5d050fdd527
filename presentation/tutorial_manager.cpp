/*
 * Switches the HUD's hand and ready hints on and off as the player picks and places towers in the
 * first levels. The stored level number decides the reaction each time an event arrives, and
 * OncePlaced remembers an earlier placement between events. Missing managers or hint objects make
 * a step do nothing.
 */
#include "presentation/tutorial_manager.h"

#include <cstdint>
#include <optional>
#include <string>

#include "flow/game_data.h"
#include "flow/game_player_pref_keys.h"
#include "platform/engine.h"
#include "platform/reflect.h"
#include "presentation/ui_manager.h"
#include "shop/button_handler.h"

namespace mk::game {

namespace {

constexpr int32_t kLastTutorialLevel = 2;

// The stored level number, read afresh each time; none without the store's keeper.
std::optional<int32_t> StoredLevel() {
    GameData* data = GameData::instance.get();
    if (!data) return std::nullopt;
    return data->GetLevelNumber();
}

void ShowHint(const Ref<SceneObject>& hint, bool shown) {
    if (SceneObject* o = hint.get()) o->SetActive(shown);
}

// Indices outside the HUD's list are ignored, so callers may pass a computed one: a stored level
// of 0 makes onPicked ask for -1, which ends here.
void ShowHand(int32_t index, bool shown) {
    UIManager* hud = UIManager::instance.get();
    if (!hud || index < 0 || static_cast<size_t>(index) >= hud->Tutorialhand.size()) return;
    ShowHint(hud->Tutorialhand[static_cast<size_t>(index)], shown);
}

void ShowReadyHint() {
    if (UIManager* hud = UIManager::instance.get()) ShowHint(hud->TapReadyTutorial, true);
}

}  // namespace

void TutorialManager::Reflect(TypeBuilder<TutorialManager>& b) { b.Field("OncePlaced", &TutorialManager::OncePlaced); }

// The delegates are static and outlive this component, so each Add needs its matching Remove in
// OnDisable; otherwise they would keep calling an object that is disabled or gone.
void TutorialManager::OnEnable() {
    ButtonHandler::isPickedDelegate.Add(this, &TutorialManager::onPicked);
    ButtonHandler::isPlacedDelegate.Add(this, &TutorialManager::OnReleaseed);
}

void TutorialManager::OnDisable() {
    ButtonHandler::isPickedDelegate.Remove(this, &TutorialManager::onPicked);
    ButtonHandler::isPlacedDelegate.Remove(this, &TutorialManager::OnReleaseed);
}

void TutorialManager::OnFirstFrame() {
    const std::optional<int32_t> level = StoredLevel();
    if (!level || *level > kLastTutorialLevel) return;
    KeyValueStore& store = engine().store();
    const std::string key = StoredKeys::Tutorial(*level);
    // The key is written only when absent, so a value stored earlier survives a replay of the
    // level.
    if (!store.HasKey(key)) store.SetInt(key, 0);
    ShowHand(0, true);
}

// The hand raises this only in levels 1 and 2.
void TutorialManager::onPicked() {
    if (const std::optional<int32_t> level = StoredLevel()) ShowHand(*level - 1, false);
}

// Placements are announced in later levels too, where neither branch matches; a missing level
// counts as 0 and does the same. Level 1 shows the ready hint after one placement. Level 2 needs
// two: the first sets OncePlaced and shows the hand, the second shows the ready hint.
void TutorialManager::OnReleaseed() {
    const int32_t level = StoredLevel().value_or(0);
    if (level == 1) {
        OncePlaced = true;
        ShowReadyHint();
    } else if (level == 2) {
        if (OncePlaced) {
            ShowReadyHint();
        } else {
            OncePlaced = true;
            ShowHand(0, true);
        }
    }
}

}  // namespace mk::game
