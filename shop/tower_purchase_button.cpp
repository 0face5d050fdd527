/*
 * Keeps a shop button's price label in step with the coins and retires the button after a sale.
 * SetPrice and the per-frame check both end in ShowAffordable, which only recolours the label. No
 * coins are charged here: whoever runs the purchase reports its outcome through PurchaseFinished.
 */
#include "shop/tower_purchase_button.h"

#include <string>

#include "flow/game_data.h"
#include "flow/reference_manager.h"
#include "platform/engine.h"
#include "platform/reflect.h"
#include "presentation/sounds_manager.h"

namespace mk::game {

void TowerPurchaseButton::Reflect(TypeBuilder<TowerPurchaseButton>& b) {
    using B = TowerPurchaseButton;
    b.Field("towerType", &B::towerType)
        .Field("towerImage", &B::towerImage)
        .Field("price", &B::price).AtLeast(0)
        .Field("priceText", &B::priceText)
        .Field("checkingPrice", &B::checkingPrice)
        .Field("unaffordablePriceColor", &B::unaffordablePriceColor);
}

void TowerPurchaseButton::OnPointerPress() {
    if (GameData* data = GameData::instance.get()) checkingPrice = data->GetCoins();
}

void TowerPurchaseButton::OnFrame() { ShowAffordable(affordable()); }

void TowerPurchaseButton::SetPrice(int32_t newPrice) {
    price = newPrice;
    if (UIText* label = priceText.get()) label->text = std::to_string(price);
    ShowAffordable(affordable());
}

bool TowerPurchaseButton::affordable() const {
    GameData* data = GameData::instance.get();
    // A price equal to the coins is payable: 50 coins pay 50, 49 do not. Without game data nothing
    // is affordable.
    return data && data->GetCoins() >= price;
}

void TowerPurchaseButton::ShowAffordable(bool canPay) {
    UIText* label = priceText.get();
    if (!label) return;
    // The label's own colour is read once, before the first recolouring; read later, it could be
    // the unaffordable colour.
    if (!affordableColorKept_) {
        affordableColor_ = label->color;
        affordableColorKept_ = true;
    }
    label->color = canPay ? affordableColor_ : unaffordablePriceColor;
}

void TowerPurchaseButton::PurchaseFinished(bool wentThrough) {
    if (!wentThrough) return;
    ReferenceManager* registry = ReferenceManager::instance.get();
    if (SoundsManager* sounds = registry ? registry->soundManager.get() : nullptr)
        sounds->PlayMPSound(sounds->OnBuyTower.get());
    engine().log().Info("Purchase Button Disabled");
    object().SetActive(false);
}

}  // namespace mk::game
