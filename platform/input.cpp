#include "platform/input.h"

#include <SDL.h>

#include <utility>

namespace mk {

// ---- scripted pointer -----------------------------------------------------------------------

ScriptedPointer& ScriptedPointer::Push(Action a) {
    actions_.push_back(std::move(a));
    return *this;
}

ScriptedPointer& ScriptedPointer::Press(const vec2& at) { return Push(Action(Kind::Press, at)); }

ScriptedPointer& ScriptedPointer::MoveTo(const vec2& to, int frames) {
    return Push(Action(Kind::Move, to, frames < 1 ? 1 : frames));
}

ScriptedPointer& ScriptedPointer::Release() {
    return Push(Action(Kind::Release, vec2(0.0f), 0));  // 0 frames: release where it is
}

ScriptedPointer& ScriptedPointer::ReleaseAt(const vec2& at) { return Push(Action(Kind::Release, at)); }

ScriptedPointer& ScriptedPointer::Wait(int frames) {
    if (frames < 1) return *this;
    return Push(Action(Kind::Wait, vec2(0.0f), frames));
}

ScriptedPointer& ScriptedPointer::Script(FrameScript script, int frames) {
    if (frames < 1 || !script) return *this;
    Action a(Kind::Script, vec2(0.0f), frames);
    a.script = std::move(script);
    return Push(std::move(a));
}

ScriptedPointer& ScriptedPointer::Leave() { return Push(Action(Kind::Leave)); }

size_t ScriptedPointer::pendingFrames() const {
    size_t n = 0;
    for (const Action& a : actions_)
        n += (a.kind == Kind::Move || a.kind == Kind::Wait || a.kind == Kind::Script)
                 ? static_cast<size_t>(a.frames - a.done)
                 : 1u;
    return n;
}

PointerSample ScriptedPointer::Sample() {
    const bool wasGone = !state_.present || leaveNext_;
    state_.arrived = false;
    if (leaveNext_) {
        state_.present = false;
        leaveNext_ = false;
    }
    if (actions_.empty()) return state_;

    Action& a = actions_.front();
    bool finished = true;
    switch (a.kind) {
        case Kind::Press:
            state_.position = a.to;
            state_.down = true;
            state_.present = true;
            break;
        case Kind::Move:
            if (a.done == 0) a.from = state_.position;
            ++a.done;
            state_.position = a.done == a.frames
                                  ? a.to
                                  : a.from + (a.to - a.from) * (static_cast<float>(a.done) / a.frames);
            state_.present = true;
            finished = a.done == a.frames;
            break;
        case Kind::Release:
            if (a.frames != 0) state_.position = a.to;
            if (state_.down) {
                state_.down = false;
                state_.present = true;
                leaveNext_ = leavesOnRelease_;
            }
            break;
        case Kind::Wait:
            ++a.done;
            finished = a.done == a.frames;
            break;
        case Kind::Script:
            state_ = a.script(a.done);
            ++a.done;
            finished = a.done == a.frames;
            break;
        case Kind::Leave:
            if (!state_.down) state_.present = false;
            break;
    }
    if (finished) actions_.pop_front();
    state_.arrived = state_.present && (wasGone || state_.arrived);
    return state_;
}

// ---- SDL events -------------------------------------------------------------------------------

void SdlPointerMapper::SetWindowSize(const vec2& points, const vec2& pixels) {
    points_ = points;
    pixels_ = pixels;
}

vec2 SdlPointerMapper::MousePixels(int x, int y) const {
    const vec2 scale(points_.x > 0 ? pixels_.x / points_.x : 1.0f, points_.y > 0 ? pixels_.y / points_.y : 1.0f);
    return {(static_cast<float>(x) + 0.5f) * scale.x, pixels_.y - (static_cast<float>(y) + 0.5f) * scale.y};
}

vec2 SdlPointerMapper::FingerPixels(float x, float y) const { return {x * pixels_.x, (1.0f - y) * pixels_.y}; }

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
                points_ = vec2(static_cast<float>(e.window.data1), static_cast<float>(e.window.data2));
                pixels_ = points_ * ratio;
                return std::nullopt;
            }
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

PointerSample SdlPointer::Sample() {
    using K = PointerEvent::Kind;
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
            leaveNext_ = e.touch;
            break;
        }
    }
    state_.arrived = state_.present && wasGone;
    return state_;
}

// ---- input module ------------------------------------------------------------------------------

InputModule::InputModule() : source_(std::make_unique<ScriptedPointer>()) {}

void InputModule::SetSource(std::unique_ptr<PointerSource> source) {
    source_ = source ? std::move(source) : std::make_unique<ScriptedPointer>();
}

void InputModule::SampleInput(Engine&) {
    const PointerSample before = now_;
    now_ = source_->Sample();
    pressed_ = now_.down && !before.down;
    released_ = !now_.down && before.down;
    arrived_ = now_.present && (!before.present || now_.arrived);
    delta_ = now_.present && !arrived_ ? now_.position - before.position : vec2(0.0f);
    if (pressed_) pressPosition_ = now_.position;
}

InputModule& AddInput(Engine& engine) {
    if (InputModule* m = engine.module<InputModule>()) return *m;
    return engine.AddModule(std::make_unique<InputModule>());
}

}  // namespace mk
