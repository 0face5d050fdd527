/*
 * Keeps an in-memory copy of the stored coin balance and shows it on the HUD. OnCreate loads the
 * copy and subscribes UpdateUI, and the first frame raises the event. After a credit, the caller
 * must raise Update_ or call UpdateUI to refresh the label.
 */
#include "flow/game_currency_handler.h"

#include <algorithm>
#include <string>

#include "flow/game_data.h"
#include "flow/saturating.h"
#include "platform/ui.h"
#include "presentation/ui_manager.h"
#include "platform/reflect.h"

namespace mk::game {

Ref<GameCurrencyHandler> GameCurrencyHandler::instance;

void GameCurrencyHandler::Reflect(TypeBuilder<GameCurrencyHandler>& b) {
    using G = GameCurrencyHandler;
    b.Field("Coins", &G::Coins)
        .Field("UI", &G::UI)
        .Method("AddToCoins", &G::AddToCoins)
        .Method("UpdateUI", &G::UpdateUI);
}

void GameCurrencyHandler::OnCreate() {
    instance = this;
    GameData* data = GameData::instance.get();
    if (!data) return;
    Coins = data->GetCoins();
    // Without GameData this line is not reached, so the first-frame raise does not call UpdateUI.
    Update_.Add(this, &GameCurrencyHandler::UpdateUI);
}

void GameCurrencyHandler::OnFirstFrame() { Update_.Raise(); }

void GameCurrencyHandler::AddToCoins(int32_t amount) {
    GameData* data = GameData::instance.get();
    // The shop spends from the stored balance, so a credit starts from what is stored.
    const int32_t base = data ? data->GetCoins() : Coins;
    // With 30 stored, an amount of -50 gives -20, which is kept and stored as 0.
    Coins = std::max(SaturatingAdd(base, amount), 0);
    if (data) data->SetCoins(Coins);
}

void GameCurrencyHandler::UpdateUI() {
    UIManager* hud = UIManager::instance.get();
    UIText* label = hud ? hud->CoinText.get() : nullptr;
    if (!label) return;
    label->text = std::to_string(Coins);
}

}  // namespace mk::game
