// The pointer of a real window: SDL's mouse and touch events turned into pointer samples.
#include "platform/input.h"

#include <SDL.h>

namespace mk {

// ---- SDL events -------------------------------------------------------------------------------

void SdlPointerMapper::SetWindowSize(const vec2& points, const vec2& pixels) {
    points_ = points;
    pixels_ = pixels;
}

vec2 SdlPointerMapper::MousePixels(int x, int y) const {
    // A size of zero points gives scale 1 instead of a division by zero. With 540x960 points on
    // 1080x1920 pixels the scale is 2, so mouse point (0, 0) becomes pixel position (1, 1919).
    const vec2 scale(points_.x > 0 ? pixels_.x / points_.x : 1.0f, points_.y > 0 ? pixels_.y / points_.y : 1.0f);
    return {(static_cast<float>(x) + 0.5f) * scale.x, pixels_.y - (static_cast<float>(y) + 0.5f) * scale.y};
}

// SDL counts y from the top: (0.25, 0.25) in a 1080x1920 window gives (270, 1440).
vec2 SdlPointerMapper::FingerPixels(float x, float y) const { return {x * pixels_.x, (1.0f - y) * pixels_.y}; }

// Ownership changes only on an accepted down or up. A finger refused while the pointer was owned
// does not take over when the owner lets go; it has to touch again.
std::optional<PointerEvent> SdlPointerMapper::Map(const SDL_Event& e) {
    using K = PointerEvent::Kind;
    switch (e.type) {
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || owner_ == Owner::Finger) return std::nullopt;
            return PointerEvent{K::Move, MousePixels(e.motion.x, e.motion.y), false};
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || owner_ != Owner::None)
                return std::nullopt;
            owner_ = Owner::Mouse;
            return PointerEvent{K::Down, MousePixels(e.button.x, e.button.y), false};
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || owner_ != Owner::Mouse)
                return std::nullopt;
            owner_ = Owner::None;
            return PointerEvent{K::Up, MousePixels(e.button.x, e.button.y), false};
        case SDL_FINGERDOWN:
            if (owner_ != Owner::None) return std::nullopt;
            owner_ = Owner::Finger;
            finger_ = e.tfinger.fingerId;
            // Motion and up events must match both ids, so the same finger id on another touch
            // device cannot move or release this pointer.
            touch_ = e.tfinger.touchId;
            return PointerEvent{K::Down, FingerPixels(e.tfinger.x, e.tfinger.y), true};
        case SDL_FINGERMOTION:
            if (owner_ != Owner::Finger || e.tfinger.fingerId != finger_ || e.tfinger.touchId != touch_)
                return std::nullopt;
            return PointerEvent{K::Move, FingerPixels(e.tfinger.x, e.tfinger.y), true};
        case SDL_FINGERUP:
            if (owner_ != Owner::Finger || e.tfinger.fingerId != finger_ || e.tfinger.touchId != touch_)
                return std::nullopt;
            owner_ = Owner::None;
            return PointerEvent{K::Up, FingerPixels(e.tfinger.x, e.tfinger.y), true};
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && e.window.data1 > 0 && e.window.data2 > 0) {
                // Keep the pixels-per-point ratio of the window.
                const vec2 ratio = points_.x > 0 && points_.y > 0 ? pixels_ / points_ : vec2(1.0f);
                // The event carries points only. At a ratio of 2, a resize to 600x1000 points
                // gives 1200x2000 pixels.
                points_ = vec2(static_cast<float>(e.window.data1), static_cast<float>(e.window.data2));
                pixels_ = points_ * ratio;
                return std::nullopt;
            }
            // A leave during a press is dropped, so a drag that crosses the window edge stays held
            // until its up event.
            if (e.window.event == SDL_WINDOWEVENT_LEAVE && owner_ == Owner::None)
                return PointerEvent{K::Leave, vec2(0.0f), false};
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

void SdlPointer::ConfigureHints() {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

bool SdlPointer::HandleEvent(const SDL_Event& event) {
    std::optional<PointerEvent> p = mapper_.Map(event);
    if (!p) return false;
    queue_.push_back(*p);
    return true;
}

// Moves before the next press or release collapse into the last position, and what follows that
// change stays queued. A finger's down, up and down again, all waiting at once, take three
// samples: pressed, released, pressed with arrived set.
PointerSample SdlPointer::Sample() {
    using K = PointerEvent::Kind;
    // Must be read before leaveNext_ is cleared, or a finger that touches again right after
    // lifting would not count as a new arrival.
    const bool wasGone = !state_.present || leaveNext_;
    if (leaveNext_) {
        state_.present = false;
        leaveNext_ = false;
    }
    while (!queue_.empty()) {
        const PointerEvent e = queue_.front();
        queue_.pop_front();
        if (e.kind == K::Leave) {
            if (!state_.down) state_.present = false;
            continue;
        }
        state_.position = e.position;
        state_.present = true;
        if (e.kind == K::Down) {
            state_.down = true;
            break;  // one press or release a frame
        }
        if (e.kind == K::Up) {
            state_.down = false;
            // A mouse stays present after its button goes up and can hover.
            leaveNext_ = e.touch;
            break;
        }
    }
    state_.arrived = state_.present && wasGone;
    return state_;
}

}  // namespace mk
