/*
 * Plays queued pointer actions frame by frame and derives presses, releases, arrival and movement
 * from the samples. The builder calls append to a queue; Sample works on the front action and
 * removes it once its frames are used up. SampleInput compares each new sample with the previous
 * one, so it must run once per frame for those changes to belong to that frame.
 */
#include "platform/input.h"

#include <utility>

namespace mk {

// ---- scripted pointer -----------------------------------------------------------------------

ScriptedPointer& ScriptedPointer::Push(Action a) {
    actions_.push_back(std::move(a));
    return *this;
}

ScriptedPointer& ScriptedPointer::Press(const vec2& at) { return Push(Action(Kind::Press, at)); }

ScriptedPointer& ScriptedPointer::MoveTo(const vec2& to, int frames) {
    // At least one frame, so Sample never divides by zero and the move still reaches its target.
    return Push(Action(Kind::Move, to, frames < 1 ? 1 : frames));
}

ScriptedPointer& ScriptedPointer::Release() {
    return Push(Action(Kind::Release, vec2(0.0f), 0));  // 0 frames: release where it is
}

ScriptedPointer& ScriptedPointer::ReleaseAt(const vec2& at) { return Push(Action(Kind::Release, at)); }

ScriptedPointer& ScriptedPointer::Wait(int frames) {
    // With 0 frames, done would already be past frames after the first sample and the equality
    // test in Sample would not end the action.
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
    // Taken before the flag is cleared: a pointer due to leave counts as gone, so a press played
    // in this same frame is an arrival.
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
            // Earlier actions decide the start, so it is read only now. From x 100 to 200 in 4
            // frames gives 125, 150, 175, 200.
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
    // A script may set arrived itself, for a new touch without a gap; it counts only while the
    // pointer is present.
    state_.arrived = state_.present && (wasGone || state_.arrived);
    return state_;
}

// ---- input module ------------------------------------------------------------------------------

InputModule::InputModule() : source_(std::make_unique<ScriptedPointer>()) {}

void InputModule::SetSource(std::unique_ptr<PointerSource> source) {
    // now_ is kept, so swapping a held source for one that is up reports a release at the next
    // sample.
    source_ = source ? std::move(source) : std::make_unique<ScriptedPointer>();
}

void InputModule::SampleInput(Engine&) {
    const PointerSample before = now_;
    now_ = source_->Sample();
    pressed_ = now_.down && !before.down;
    released_ = !now_.down && before.down;
    arrived_ = now_.present && (!before.present || now_.arrived);
    // Without the arrival test, the jump from the last finger's position to a new touch would look
    // like a drag.
    delta_ = now_.present && !arrived_ ? now_.position - before.position : vec2(0.0f);
    if (pressed_) pressPosition_ = now_.position;
}

InputModule& AddInput(Engine& engine) {
    if (InputModule* m = engine.module<InputModule>()) return *m;
    return engine.AddModule(std::make_unique<InputModule>());
}

}  // namespace mk
