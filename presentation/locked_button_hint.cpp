/*
 * Answers a press on a button that is not interactable with two independent sequences: one hides
 * the hint after a delay, the other swings the button's x around its resting place. shaking_
 * guards restX_, which is valid only while it is set. EndShake puts the button back both when the
 * swings run out and when the component is disabled.
 */
#include "presentation/locked_button_hint.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/reflect.h"
#include "platform/ui.h"
#include "platform/ui_rect.h"

namespace mk::game {

void LockedButtonHint::Reflect(TypeBuilder<LockedButtonHint>& b) {
    using L = LockedButtonHint;
    b.Field("hint", &L::hint)
        .Field("showSeconds", &L::showSeconds)
        .Field("shakeDistance", &L::shakeDistance)
        .Field("shakeSeconds", &L::shakeSeconds);
}

bool LockedButtonHint::hintShown() const {
    const SceneObject* h = hint.get();
    return h && h->activeInHierarchy();
}

void LockedButtonHint::OnPointerPress() {
    const UIButton* button = object().GetComponent<UIButton>();
    if (!button || button->interactable) return;
    if (SceneObject* h = hint.get()) {
        h->SetActive(true);
        // The earlier countdown is stopped first, or it would hide the hint too soon after a
        // second press.
        StopSequence("HideHintAfter");
        StartSequence(HideHintAfter(showSeconds), "HideHintAfter");
    }
    // A press during a shake must not read the position again: it would take a point in mid swing
    // as the rest and leave the button displaced.
    if (!shaking_) {
        if (const UIRect* rect = object().GetComponent<UIRect>()) restX_ = rect->anchoredPosition.x;
        shaking_ = true;
        StartSequence(Shake(), "Shake");
    }
}

Sequence LockedButtonHint::HideHintAfter(float seconds) {
    co_await Seconds(seconds);
    if (SceneObject* h = hint.get()) h->SetActive(false);
}

// A few swings that die away, then the button stands exactly where it stood.
Sequence LockedButtonHint::Shake() {
    const double start = engine().time();
    for (;;) {
        const auto t = static_cast<float>(engine().time() - start);
        if (t >= shakeSeconds) break;
        UIRect* rect = object().GetComponent<UIRect>();
        if (!rect) break;
        const float fade = 1.0f - t / shakeSeconds;
        // Four full swings fit in shakeSeconds, 0.075 s each at 0.3, while fade falls from 1 to 0.
        rect->anchoredPosition.x = restX_ + shakeDistance * fade * std::sin(t * 2.0f * 3.14159265f * 4.0f / shakeSeconds);
        co_await NextFrame();
    }
    EndShake();
}

void LockedButtonHint::EndShake() {
    if (!shaking_) return;
    shaking_ = false;
    if (UIRect* rect = object().GetComponent<UIRect>()) rect->anchoredPosition.x = restX_;
}

void LockedButtonHint::OnDisable() {
    // The sequence is stopped before the position is restored, so no later step of it can move the
    // button again.
    StopSequence("Shake");
    EndShake();
    StopSequence("HideHintAfter");
    if (SceneObject* h = hint.get()) h->SetActive(false);
}

}  // namespace mk::game
