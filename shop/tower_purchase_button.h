#pragma once
// A button of the shop: it offers one tower kind at a price, shows the kind's picture and the
// price (in another colour while the stored coins cannot pay it), and hides itself once its
// purchase went through.
#include <cstdint>

#include "board/tower_type.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace mk::game {

class TowerPurchaseButton : public Component {
    MK_TYPE(TowerPurchaseButton)
public:
    TowerType towerType = TowerType::Archers;
    Ref<UIImage> towerImage;
    int32_t price = 0;  // what a click charges, and what the label shows
    Ref<UIText> priceText;
    int32_t checkingPrice = 0;  // the stored coins when the pointer last pressed on the button
    // The price label's colour while the stored coins are below the price; the label's own
    // colour from the template shows a price the player can pay.
    vec4 unaffordablePriceColor{0.95f, 0.35f, 0.3f, 1.0f};

    void OnPointerPress() override;
    // Keeps the affordable look in step with the stored coins, whoever changed them.
    void OnFrame() override;

    // Takes `newPrice` as the button's price and shows it.
    void SetPrice(int32_t newPrice);
    // The end of a click on this button, after its purchase ran: a purchase that went through
    // plays the buy sound and hides the button; a refused one leaves it where it is.
    void PurchaseFinished(bool wentThrough);
    // True while the stored coins pay the price.
    bool affordable() const;

private:
    void ShowAffordable(bool canPay);
    vec4 affordableColor_{0.0f};
    bool affordableColorKept_ = false;
};

}  // namespace mk::game
