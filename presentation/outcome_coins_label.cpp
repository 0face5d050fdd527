#include "presentation/outcome_coins_label.h"

#include <string>

#include "flow/game_manager.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace mk::game {

void OutcomeCoinsLabel::Reflect(TypeBuilder<OutcomeCoinsLabel>& b) {
    b.Field("label", &OutcomeCoinsLabel::label).Field("share", &OutcomeCoinsLabel::share);
}

std::string OutcomeCoinsLabel::Text(int32_t earnings, int32_t share) {
    // The same whole-coin division the outcome pays with.
    const int32_t paid = share > 0 ? earnings / share : earnings;
    std::string text = "+";
    text += std::to_string(paid);
    text += paid == 1 ? " coin" : " coins";
    return text;
}

void OutcomeCoinsLabel::Refresh() {
    const GameManager* manager = GameManager::instance.get();
    if (UIText* text = label.get(); text && manager) text->text = Text(manager->totalLevelCurrency, share);
}

}  // namespace mk::game
