/*
 * Computes the aiming point from the pointer position and one HUD scale, taken from the given
 * element's canvas or else from the screen size.
 */
#include "board/raised_pointer.h"

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace mk::game {

vec3 RaisedPointerPoint(Engine& engine, const SceneObject* hudElement) {
    const InputModule* input = engine.module<InputModule>();
    const vec2 at = input ? input->pointerPosition() : vec2(0.0f);
    float scale = 1.0f;
    if (hudElement) {
        scale = CanvasScaleOf(*hudElement);
    } else if (const UiModule* ui = engine.module<UiModule>()) {
        scale = Canvas::ScaleFactor(vec2(1080.0f, 1920.0f), ui->screenSize());
    }
    // At scale 0.5 a pointer at y 100 gives y 140.
    return vec3(at.x, at.y + kPickedTowerRaise * scale, 0.0f);
}

}  // namespace mk::game
