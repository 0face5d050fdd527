/*
 * Watches for pointer presses each frame and plays a sound according to whether the pressed button
 * is interactable. It takes the press from the input module and the element under it from the UI
 * module, and records the result in two reflected fields.
 */
#include "presentation/button_press_feedback.h"

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/reflect.h"
#include "platform/ui.h"
#include "presentation/feedback_sound.h"

namespace mk::game {

void ButtonPressFeedback::Reflect(TypeBuilder<ButtonPressFeedback>& b) {
    using B = ButtonPressFeedback;
    b.Field("pressSound", &B::pressSound)
        .Field("lockedSound", &B::lockedSound)
        .Field("pressVolume", &B::pressVolume)
        .Field("lockedVolume", &B::lockedVolume)
        .Field("lastPressed", &B::lastPressed)
        .Field("lastPressLocked", &B::lastPressLocked);
}

void ButtonPressFeedback::OnFrame() {
    const InputModule* input = engine().module<InputModule>();
    const UiModule* ui = engine().module<UiModule>();
    if (!input || !ui || !input->pointerPressed()) return;
    // The UI events of this frame ran before the per-frame calls: the press has its element.
    const SceneObject* target = ui->pressed();
    const UIButton* button = target ? target->GetComponent<UIButton>() : nullptr;
    // A press elsewhere, or on a disabled button, is silent and leaves the last recorded press
    // unchanged.
    if (!button || !button->isActiveAndEnabled()) return;
    lastPressed = target->name();
    // A locked button is still active, just not interactable, so it gets past the check above.
    lastPressLocked = !button->interactable;
    if (lastPressLocked)
        PlayFeedbackSound(lockedSound.get(), lockedVolume);
    else
        PlayFeedbackSound(pressSound.get(), pressVolume);
}

}  // namespace mk::game
