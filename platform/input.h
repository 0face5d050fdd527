#pragma once
// Pointer input: one pointer, driven by the mouse or by the first finger on the screen, or by a
// script in tests and headless play. The input module samples its source once at the start of
// every frame; game code then reads, for that frame:
//
//     auto& input = *engine.module<mk::InputModule>();
//     if (input.pointerPressed()) ...     // went down this frame
//     if (input.pointerHeld()) ...        // is down (the press frame included)
//     if (input.pointerReleased()) ...    // went up this frame
//     vec2 at = input.pointerPosition();  // screen pixels, origin bottom-left, y up
//
// A source reports at most one press or release per frame, so even a tap that went down and up
// between two frames shows a press frame and then a release frame.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "platform/engine.h"
#include "platform/math.h"

union SDL_Event;

namespace mk {

// What a pointer source says about one frame.
struct PointerSample {
    vec2 position{0.0f};  // screen pixels, origin bottom-left
    bool down = false;
    // The pointer is somewhere on the screen: a mouse inside the window, a finger touching or
    // just lifted. A finger that lifted is gone from the frame after its release.
    bool present = false;
    // The pointer came onto the screen this frame. Besides a pointer that was not present last
    // frame, this is a finger that lifted and touched again before the next frame: it is a new
    // touch although the pointer never showed as gone.
    bool arrived = false;
};

class PointerSource {
public:
    virtual ~PointerSource() = default;
    // Called once per frame, at its start.
    virtual PointerSample Sample() = 0;
};

// A pointer that plays a queue of actions, one frame each unless told otherwise:
//
//     pointer.Press({540, 300}).MoveTo({540, 900}, 10).Release();
//
// With nothing queued it stays as it is (held if it was down). By default it behaves like a
// finger: it leaves the screen the frame after a release; SetLeavesOnRelease(false) makes it
// stay and hover like a mouse.
class ScriptedPointer : public PointerSource {
public:
    // Per-frame script: called with 0, 1, ... for each of its frames.
    using FrameScript = std::function<PointerSample(int frame)>;

    ScriptedPointer& Press(const vec2& at);                  // moves there and goes down
    ScriptedPointer& MoveTo(const vec2& to, int frames = 1);  // in a straight line, even steps
    ScriptedPointer& Release();                              // goes up where it is
    ScriptedPointer& ReleaseAt(const vec2& at);              // moves there and goes up
    ScriptedPointer& Tap(const vec2& at) { return Press(at).Release(); }
    ScriptedPointer& Wait(int frames);
    ScriptedPointer& Script(FrameScript script, int frames);
    ScriptedPointer& Leave();  // the pointer leaves the screen (no effect while held)

    void SetLeavesOnRelease(bool on) { leavesOnRelease_ = on; }
    bool idle() const { return actions_.empty(); }
    size_t pendingFrames() const;
    void Clear() { actions_.clear(); }
    const PointerSample& current() const { return state_; }

    PointerSample Sample() override;

private:
    enum class Kind { Press, Move, Release, Wait, Script, Leave };
    struct Action {
        Action(Kind k, const vec2& target = vec2(0.0f), int n = 1) : kind(k), to(target), frames(n) {}
        Kind kind;
        vec2 to{0.0f};
        int frames = 1;
        int done = 0;
        vec2 from{0.0f};  // where a move started (taken on its first frame)
        FrameScript script;
    };
    ScriptedPointer& Push(Action a);

    std::deque<Action> actions_;
    PointerSample state_;
    bool leavesOnRelease_ = true;
    bool leaveNext_ = false;
};

// One pointer change read from a window event.
struct PointerEvent {
    enum class Kind { Move, Down, Up, Leave };
    Kind kind = Kind::Move;
    vec2 position{0.0f};  // screen pixels, origin bottom-left
    bool touch = false;   // from a finger (it leaves the screen after lifting)
};

// Turns SDL mouse, touch and window events into pointer events. The left mouse button and the
// first finger to touch drive the one pointer: whichever goes down first owns it until it goes
// up, and the other is ignored meanwhile. Mouse events that SDL made up from touches are ignored
// (touches are read directly). Mouse coordinates are window points; a point maps to the centre
// of its pixel. Finger coordinates are 0..1 of the window. Both flip to origin bottom-left.
class SdlPointerMapper {
public:
    // The window's size in points (mouse coordinates) and in drawable pixels.
    void SetWindowSize(const vec2& points, const vec2& pixels);
    void SetWindowSize(const vec2& pixels) { SetWindowSize(pixels, pixels); }
    std::optional<PointerEvent> Map(const SDL_Event& event);
    bool fingerOwnsPointer() const { return owner_ == Owner::Finger; }

private:
    enum class Owner { None, Mouse, Finger };
    vec2 MousePixels(int x, int y) const;
    vec2 FingerPixels(float x, float y) const;
    vec2 points_{1080.0f, 1920.0f};
    vec2 pixels_{1080.0f, 1920.0f};
    Owner owner_ = Owner::None;
    int64_t finger_ = 0;
    int64_t touch_ = 0;
};

// The pointer of a real window: the app hands it every SDL event. Events wait in a queue; a
// frame's sample takes moves freely but at most one press or release.
class SdlPointer : public PointerSource {
public:
    // Sets SDL's hints so that touches and mouse do not imitate each other; call before
    // SDL_Init.
    static void ConfigureHints();

    SdlPointerMapper& mapper() { return mapper_; }
    // True when the event concerned the pointer.
    bool HandleEvent(const SDL_Event& event);
    PointerSample Sample() override;

private:
    SdlPointerMapper mapper_;
    std::deque<PointerEvent> queue_;
    PointerSample state_;
    bool leaveNext_ = false;  // a finger lifted: gone from the next frame
};

class InputModule : public EngineModule {
public:
    InputModule();  // starts with a scripted pointer

    void SampleInput(Engine&) override;

    void SetSource(std::unique_ptr<PointerSource> source);
    PointerSource& source() { return *source_; }
    // The scripted pointer, when that is the source (tests and headless play).
    ScriptedPointer* scripted() { return dynamic_cast<ScriptedPointer*>(source_.get()); }

    bool pointerPressed() const { return pressed_; }
    bool pointerHeld() const { return now_.down; }
    bool pointerReleased() const { return released_; }
    bool pointerPresent() const { return now_.present; }
    // The pointer came onto the screen this frame (see PointerSample::arrived).
    bool pointerArrived() const { return arrived_; }
    vec2 pointerPosition() const { return now_.position; }
    // The screen point as a 3-vector with z 0, the form the camera conversions take.
    vec3 pointerPoint() const { return vec3(now_.position, 0.0f); }
    vec2 pointerDelta() const { return delta_; }  // zero on the frame it arrives
    vec2 pressPosition() const { return pressPosition_; }  // where the last press began

private:
    std::unique_ptr<PointerSource> source_;
    PointerSample now_;
    bool pressed_ = false;
    bool released_ = false;
    bool arrived_ = false;
    vec2 delta_{0.0f};
    vec2 pressPosition_{0.0f};
};

// Adds the input module (once) and returns it.
InputModule& AddInput(Engine& engine);

}  // namespace mk
