#pragma once
// The coin wallet: the balance loaded from the store, credits written straight back, and the
// UI-update event that refreshes the HUD's coin counter.
#include <cstdint>

#include "platform/component.h"
#include "platform/event.h"

namespace mk::game {

class UIManager;

class GameCurrencyHandler : public Component {
    MK_TYPE(GameCurrencyHandler)
public:
    using _Delegate = Event<>;

    static Ref<GameCurrencyHandler> instance;

    int32_t Coins = 0;
    _Delegate Update_;
    Ref<UIManager> UI;  // wired in the scene; the label is reached through UIManager::instance

    void OnCreate() override;
    void OnFirstFrame() override;

    // Credits `amount` to the balance as it is stored now (a purchase written meanwhile is kept),
    // never going below 0, and stores the result. The label is left alone.
    void AddToCoins(int32_t amount);
    void UpdateUI();
};

}  // namespace mk::game
