/*
 * Reads a number from one label's text and shows a rolling version of it in another. OnFirstFrame
 * takes the starting figure and hides the source; OnFrame notices a new target, restarts the clock
 * and asks At for the figure to show.
 */
#include "presentation/coin_count_up.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/engine.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace mk::game {

void CoinCountUp::Reflect(TypeBuilder<CoinCountUp>& b) {
    using C = CoinCountUp;
    b.Field("source", &C::source).Field("label", &C::label).Field("countSeconds", &C::countSeconds).Field("shown", &C::shown);
}

namespace {

// The whole text must be a number that fits: "1,200", "12 " and an empty text all fail.
bool WholeNumber(const std::string& text, int32_t& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

}  // namespace

int32_t CoinCountUp::At(int32_t from, int32_t target, float elapsed, float seconds) {
    if (target <= from || seconds <= 0.0f || elapsed >= seconds) return target;
    // Worked in double so that the difference cannot overflow int32. From 100 to 200, 0.15 of 0.6
    // seconds gives a share of 0.25 and shows 125.
    const double share = elapsed > 0.0f ? static_cast<double>(elapsed) / seconds : 0.0;
    return from + static_cast<int32_t>(std::floor((static_cast<double>(target) - from) * share));
}

void CoinCountUp::OnFirstFrame() {
    UIText* wallet = source.get();
    int32_t value = 0;
    // Starting at the current figure avoids a roll up from zero.
    if (wallet && WholeNumber(wallet->text, value)) shown = from_ = target_ = value;
    if (wallet) wallet->SetEnabled(false);  // drawn by this label instead
}

void CoinCountUp::OnFrame() {
    UIText* wallet = source.get();
    UIText* own = label.get();
    if (!wallet || !own) return;
    own->fontSize = wallet->fontSize;
    own->color = wallet->color;
    own->alignment = wallet->alignment;
    int32_t value = 0;
    if (!WholeNumber(wallet->text, value)) {
        own->text = wallet->text;
        return;
    }
    if (value != target_) {
        // Starts from the figure on screen, so a change in the middle of a count does not jump
        // back.
        from_ = shown;
        target_ = value;
        elapsed_ = 0.0f;
    }
    elapsed_ += engine().deltaTime();
    shown = At(from_, target_, elapsed_, countSeconds);
    own->text = std::to_string(shown);
}

}  // namespace mk::game
