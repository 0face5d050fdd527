// The pointer as the game sees it each frame: the scripted pointer of tests and headless play,
// and the mapping of a real window's mouse and touch events onto the one pointer.
#include "platform/input.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "support/call_recorder.h"
#include "platform/reflect.h"
#include "platform/by_name_call.h"

namespace {

using mk::InputModule;
using mk::PointerEvent;
using mk::ScriptedPointer;
using mk::SdlPointerMapper;
using mk::vec2;
using Frames = std::vector<std::string>;

// %g drops trailing zeros, so whole and half coordinates print as short text, {100, 200} as
// "100,200" and {99.5, 1720.5} as "99.5,1720.5". The expected strings in the tests below are
// written in that form.
std::string At(vec2 p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g,%g", static_cast<double>(p.x), static_cast<double>(p.y));
    return buf;
}

// One frame of the pointer as a line: "press @x,y", "held @x,y", "release @x,y", "hover @x,y"
// (present, not down) or "gone".
std::string Describe(const InputModule& in) {
    // A pointer that is not present may not be held, pressed or released. "gone?!" appears in no
    // expected list, so breaking that rule fails the frame comparison instead of passing as a
    // plain "gone".
    if (!in.pointerPresent()) return in.pointerHeld() || in.pointerPressed() || in.pointerReleased() ? "gone?!" : "gone";
    // Pressed and released are asked before held, because a press frame is also a held one and
    // would otherwise read as "held".
    std::string what = in.pointerPressed()    ? "press"
                       : in.pointerReleased() ? "release"
                       : in.pointerHeld()     ? "held"
                                              : "hover";
    // The flags must agree: a press frame counts as held, a release frame does not. Either
    // contradiction adds "?!" to the line, which then matches no expectation.
    if (in.pointerPressed() && !in.pointerHeld()) what += "?!";
    if (in.pointerReleased() && in.pointerHeld()) what += "?!";
    return what + " @" + At(in.pointerPosition());
}

// Shared by the watcher, which writes, and the fixture, which takes the lines out. It outlives a
// single test, so SetUp clears it.
mk::testing::CallRecorder g_seen;

// Writes down the pointer as its per-frame call sees it: game code reads input there.
class PointerWatcher : public mk::Component {
    MK_TYPE(PointerWatcher)
public:
    // The module is dereferenced unchecked, so input must have been added to the engine before a
    // watcher gets its first frame.
    void OnFrame() override { g_seen.Note(Describe(*engine().module<InputModule>())); }
};

void PointerWatcher::Reflect(mk::TypeBuilder<PointerWatcher>&) {}

class InputFrames : public ::testing::Test {
protected:
    // The order matters: the component type is registered before AddComponent uses it, and the
    // input module is added before the watcher that reads it exists.
    void SetUp() override {
        mk::RegisterComponent<PointerWatcher>();
        g_seen.clear();
        input = &mk::AddInput(engine);
        engine.CreateObject("Watcher")->AddComponent<PointerWatcher>();
    }
    // With the one watcher made in SetUp, this gives one line per frame run, oldest first. Taking
    // the lines also empties the recorder, so the next Run starts from nothing.
    Frames Run(int frames) {
        engine.RunFrames(frames);
        return g_seen.Take();
    }

    mk::Engine engine;
    // Not owned here; refers to the module added to the engine above and is null until SetUp has
    // run.
    InputModule* input = nullptr;
};

// All cases play on the same engine and pointer, so each one has to leave the pointer gone and its
// queue empty for the next.
TEST_F(InputFrames, ScriptedPointerPlaysOneActionAFrameThroughTheFrameLoop) {
    struct Case {
        const char* what;
        // True acts like a finger, gone in the frame after its release; false acts like a mouse,
        // which goes on hovering where it was released.
        bool leavesOnRelease;
        std::function<void(ScriptedPointer&)> script;
        // Counts queued frames, not expected lines. The drag queues 1 press + 4 moves + 1 release
        // = 6, while its list has 7 lines: the extra one shows what the pointer does once the
        // queue has run dry.
        size_t scriptFrames;  // frames the script takes to play
        Frames expected;
    };
    // MoveTo splits the way into equal steps and leaves out the start: from 0,0 to 100,40 in 4
    // frames gives 25,10 then 50,20 and so on. A Leave while held still uses up a frame, but that
    // frame shows as "held".
    const Case cases[] = {
        {"a tap: a press frame, then a release frame, then the finger is gone", true,
         [](ScriptedPointer& p) { p.Tap({100, 200}); }, 2,
         {"press @100,200", "release @100,200", "gone", "gone"}},
        {"a drag in even steps", true,
         [](ScriptedPointer& p) { p.Press({0, 0}).MoveTo({100, 40}, 4).Release(); }, 6,
         {"press @0,0", "held @25,10", "held @50,20", "held @75,30", "held @100,40", "release @100,40", "gone"}},
        {"released somewhere else", true,
         [](ScriptedPointer& p) { p.Press({10, 10}).ReleaseAt({500, 900}); }, 2,
         {"press @10,10", "release @500,900", "gone"}},
        {"nothing queued: a pressed pointer stays held", true,
         [](ScriptedPointer& p) { p.Press({300, 300}); }, 1,
         {"press @300,300", "held @300,300", "held @300,300"}},
        {"waits hold, and a held finger cannot leave", true,
         [](ScriptedPointer& p) { p.Press({5, 6}).Wait(2).Leave().Release(); }, 5,
         {"press @5,6", "held @5,6", "held @5,6", "held @5,6", "release @5,6", "gone"}},
        {"a mouse hovers before and after its click, until it leaves", false,
         [](ScriptedPointer& p) { p.MoveTo({40, 50}).Press({40, 50}).Release().Wait(1).Leave(); }, 5,
         {"hover @40,50", "press @40,50", "release @40,50", "hover @40,50", "gone", "gone"}},
        {"two taps in a row still give a press and a release each", true,
         [](ScriptedPointer& p) { p.Tap({1, 2}).Tap({3, 4}); }, 4,
         {"press @1,2", "release @1,2", "press @3,4", "release @3,4", "gone"}},
        {"a per-frame script", true,
         [](ScriptedPointer& p) {
             // The function is asked for frames 0 to 3, and its last sample stays in force
             // afterwards, hence the fifth line "hover @30,0" although this case leaves on
             // release.
             p.Script(
                 [](int f) {
                     mk::PointerSample s;
                     s.position = {10.0f * f, 0.0f};
                     // The script gives a level, not edges: down in frames 1 and 2 turns into a
                     // press at 1, a hold at 2 and a release at 3.
                     s.down = f >= 1 && f <= 2;
                     s.present = true;
                     return s;
                 },
                 4);
         },
         4,
         {"hover @0,0", "press @10,0", "held @20,0", "release @30,0", "hover @30,0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPointer& pointer = *input->scripted();
        pointer.Clear();
        pointer.SetLeavesOnRelease(c.leavesOnRelease);
        c.script(pointer);
        // Must be read before any frame runs, since playing the frames uses up the queue.
        EXPECT_EQ(pointer.pendingFrames(), c.scriptFrames);
        EXPECT_EQ(Run(static_cast<int>(c.expected.size())), c.expected);
        // Holds because each expected list is longer than its script, so the run above has drained
        // the queue.
        EXPECT_TRUE(pointer.idle());
        // Settle: let the pointer go and leave before the next case.
        pointer.Clear();
        pointer.SetLeavesOnRelease(true);
        // Release comes before Leave because a held pointer cannot leave, and one case ends with
        // the pointer still held. Run(3) plays both and throws away the lines they cause.
        pointer.Release().Leave();
        Run(3);
    }
}

TEST_F(InputFrames, DeltaPressPositionAndArrivalOfANewTouch) {
    ScriptedPointer& pointer = *input->scripted();
    // Queues 1 + 2 + 1 + 1 = 5 frames; the sixth step below runs on an empty queue, with the
    // second touch simply held.
    pointer.Press({100, 100}).MoveTo({140, 130}, 2).Release().Press({900, 1500});

    struct Step {
        bool arrived;
        // Movement since the previous frame: 40,30 over 2 frames is 20,15 each. The jump from
        // 140,130 to 900,1500 is a new touch, so it must not show up as a delta.
        vec2 delta;
        // Stays at the point of the latest press through moves and release, until another press
        // replaces it.
        vec2 pressPosition;
    };
    const Step steps[] = {
        {true, {0, 0}, {100, 100}},       // touches down: arrives, no jump from wherever it was
        {false, {20, 15}, {100, 100}},
        {false, {20, 15}, {100, 100}},
        {false, {0, 0}, {100, 100}},      // lifts where it is
        {true, {0, 0}, {900, 1500}},      // a new touch far away: arrives again, no delta
        {false, {0, 0}, {900, 1500}},
    };
    int frame = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "frame " << frame++);
        // Frames are run singly here because the values are read from the module after each one,
        // not from the watcher's lines.
        engine.Frame();
        EXPECT_EQ(input->pointerArrived(), s.arrived);
        EXPECT_FLOAT_EQ(input->pointerDelta().x, s.delta.x);
        EXPECT_FLOAT_EQ(input->pointerDelta().y, s.delta.y);
        EXPECT_EQ(input->pressPosition(), s.pressPosition);
    }
}

// ---- SDL events ---------------------------------------------------------------------------------

SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    // SDL_Event is a union whose members all begin with the type, so setting it through motion
    // also sets e.type.
    e.motion.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    // The button's state field is not filled in, so the type alone tells a press from a release.
    e.button.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID touch = 1) {
    SDL_Event e{};
    // SDL gives finger positions as fractions of the window with y pointing down. A finger id is
    // paired with its touch device, which is why the device can be chosen too.
    e.tfinger.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event Window(Uint8 event, int w = 0, int h = 0) {
    SDL_Event e{};
    e.window.type = SDL_WINDOWEVENT;
    e.window.event = event;
    // For a size change these carry the new width and height in window points; the leave event
    // does not use them.
    e.window.data1 = w;
    e.window.data2 = h;
    return e;
}

std::string Describe(const std::optional<PointerEvent>& p) {
    if (!p) return "-";
    // Indexed by the numeric value of Kind, so the names must stay in the enum's order and a new
    // kind needs an entry here.
    static const char* const kinds[] = {"move", "down", "up", "leave"};
    std::string s = kinds[static_cast<int>(p->kind)];
    if (p->kind != PointerEvent::Kind::Leave) s += " @" + At(p->position);
    return p->touch ? s + " touch" : s;
}

TEST(SdlPointerMapping, MouseAndFingersShareOnePointerWithOriginBottomLeft) {
    struct Step {
        SDL_Event event;
        const char* expected;  // "-": not a pointer event
    };
    struct Case {
        const char* what;
        vec2 windowPoints, windowPixels;
        // Played in order on one mapper: what a step gives depends on who took the pointer in
        // earlier steps.
        std::vector<Step> steps;
    };
    const Uint32 synthetic = SDL_TOUCH_MOUSEID;
    // Mouse: point 99,199 becomes 99 + 0.5 and 1920 - 199.5, so 99.5,1720.5. With 2 pixels a
    // point, 10,20 becomes 10.5 * 2 and 1920 - 20.5 * 2, so 21,1879. After the resize to 720x1280
    // points the height is 2560 pixels, so 0,0 becomes 1,2559. Fingers get no half-pixel shift:
    // 0.25,0.75 is 270,480.
    const Case cases[] = {
        {"mouse: y flips, a point maps to the centre of its pixel, only the left button counts",
         {1080, 1920}, {1080, 1920},
         {{MouseMotion(0, 0), "move @0.5,1919.5"},
          {MouseMotion(99, 199), "move @99.5,1720.5"},
          {MouseButton(SDL_MOUSEBUTTONDOWN, 99, 199, SDL_BUTTON_RIGHT), "-"},
          {MouseButton(SDL_MOUSEBUTTONDOWN, 99, 199), "down @99.5,1720.5"},
          {MouseMotion(1079, 1919), "move @1079.5,0.5"},
          {MouseButton(SDL_MOUSEBUTTONUP, 99, 199, SDL_BUTTON_RIGHT), "-"},
          {MouseButton(SDL_MOUSEBUTTONUP, 1079, 1919), "up @1079.5,0.5"}}},
        {"fingers: 0..1 of the window, y flips; the first finger owns the pointer", {1080, 1920}, {1080, 1920},
         {{Finger(SDL_FINGERDOWN, 7, 0.25f, 0.75f), "down @270,480 touch"},
          {Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f), "-"},
          {Finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f), "-"},
          {Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f, 2), "-"},  // same finger id, other device
          {Finger(SDL_FINGERMOTION, 7, 0.5f, 0.0f), "move @540,1920 touch"},
          {Finger(SDL_FINGERUP, 8, 0.8f, 0.8f), "-"},
          {Finger(SDL_FINGERUP, 7, 1.0f, 1.0f), "up @1080,0 touch"},
          {Finger(SDL_FINGERDOWN, 8, 0.5f, 0.5f), "down @540,960 touch"}}},
        {"the mouse is ignored while a finger owns the pointer", {1080, 1920}, {1080, 1920},
         {{Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), "down @540,960 touch"},
          {MouseMotion(10, 10), "-"},
          {MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10), "-"},
          {MouseButton(SDL_MOUSEBUTTONUP, 10, 10), "-"},
          {Window(SDL_WINDOWEVENT_LEAVE), "-"},
          {Finger(SDL_FINGERUP, 1, 0.5f, 0.5f), "up @540,960 touch"},
          {MouseMotion(9, 1909), "move @9.5,10.5"}}},
        {"fingers are ignored while the mouse button is down", {1080, 1920}, {1080, 1920},
         {{MouseButton(SDL_MOUSEBUTTONDOWN, 9, 1909), "down @9.5,10.5"},
          {Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), "-"},
          {Finger(SDL_FINGERMOTION, 1, 0.6f, 0.6f), "-"},
          {Finger(SDL_FINGERUP, 1, 0.6f, 0.6f), "-"},
          {MouseButton(SDL_MOUSEBUTTONUP, 9, 1909), "up @9.5,10.5"}}},
        {"mouse events SDL made up from touches are ignored", {1080, 1920}, {1080, 1920},
         {{MouseMotion(10, 10, synthetic), "-"},
          {MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, synthetic), "-"},
          {Finger(SDL_FINGERDOWN, 3, 0.0f, 1.0f), "down @0,0 touch"},
          {MouseMotion(10, 10, synthetic), "-"},
          {Finger(SDL_FINGERUP, 3, 0.0f, 1.0f), "up @0,0 touch"},
          {MouseButton(SDL_MOUSEBUTTONUP, 10, 10, SDL_BUTTON_LEFT, synthetic), "-"},
          {MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, synthetic), "-"},
          {MouseMotion(10, 10), "move @10.5,1909.5"}}},
        {"a high-density window: mouse points scale to pixels, fingers do not need to", {540, 960}, {1080, 1920},
         {{MouseMotion(10, 20), "move @21,1879"},
          {Finger(SDL_FINGERDOWN, 1, 0.5f, 0.25f), "down @540,1440 touch"},
          {Finger(SDL_FINGERUP, 1, 0.5f, 0.25f), "up @540,1440 touch"},
          {Window(SDL_WINDOWEVENT_SIZE_CHANGED, 720, 1280), "-"},  // keeps 2 pixels a point
          {MouseMotion(0, 0), "move @1,2559"},
          {Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), "down @720,1280 touch"}}},
        {"the mouse leaving the window: the pointer leaves unless held", {1080, 1920}, {1080, 1920},
         {{Window(SDL_WINDOWEVENT_LEAVE), "leave"},
          {MouseButton(SDL_MOUSEBUTTONDOWN, 0, 0), "down @0.5,1919.5"},
          {Window(SDL_WINDOWEVENT_LEAVE), "-"},
          {MouseButton(SDL_MOUSEBUTTONUP, 0, 0), "up @0.5,1919.5"},
          {Window(SDL_WINDOWEVENT_LEAVE), "leave"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new mapper for each case, since some cases end with a finger still down, which would
        // keep the pointer from the next case's mouse.
        SdlPointerMapper mapper;
        mapper.SetWindowSize(c.windowPoints, c.windowPixels);
        int i = 0;
        for (const Step& s : c.steps) EXPECT_EQ(Describe(mapper.Map(s.event)), s.expected) << "step " << i++;
    }
}

class SdlPointerFrames : public InputFrames {
protected:
    void SetUp() override {
        // The base must run first: it adds the module whose source is replaced below.
        InputFrames::SetUp();
        auto source = std::make_unique<mk::SdlPointer>();
        // Taken before the move, which leaves source empty. The module then owns the pointer
        // source, and sdl stays usable while that source remains installed.
        sdl = source.get();
        sdl->mapper().SetWindowSize({1080, 1920});
        input->SetSource(std::move(source));
    }
    void Events(std::initializer_list<SDL_Event> events) {
        // Runs no frame, so everything passed in one call falls between two frames, as a burst of
        // real events would.
        for (const SDL_Event& e : events) sdl->HandleEvent(e);
    }
    mk::SdlPointer* sdl = nullptr;
};

TEST_F(SdlPointerFrames, EventsBetweenTwoFramesStillGiveAPressFrameAndAReleaseFrame) {
    // A quick tap lands between two frames.
    Events({Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), Finger(SDL_FINGERUP, 1, 0.5f, 0.5f)});
    EXPECT_EQ(Run(3), (Frames{"press @540,960", "release @540,960", "gone"}));

    // A quick click: the mouse stays over the window after it.
    Events({MouseMotion(99, 199), MouseButton(SDL_MOUSEBUTTONDOWN, 99, 199), MouseButton(SDL_MOUSEBUTTONUP, 99, 199)});
    // The move before the button goes down gets no hover frame of its own; it is absorbed into the
    // press frame.
    EXPECT_EQ(Run(3), (Frames{"press @99.5,1720.5", "release @99.5,1720.5", "hover @99.5,1720.5"}));

    // A fast swipe: the press frame is where it went down; the moves after it come next frame.
    Events({Finger(SDL_FINGERDOWN, 1, 0.0f, 1.0f), Finger(SDL_FINGERMOTION, 1, 0.25f, 0.75f),
            Finger(SDL_FINGERMOTION, 1, 0.5f, 0.5f), Finger(SDL_FINGERUP, 1, 0.5f, 0.5f)});
    // Both moves and the lift fall into the second frame, so no "held" line appears and the
    // release is at the last position, 0.5,0.5 of the window.
    EXPECT_EQ(Run(3), (Frames{"press @0,0", "release @540,960", "gone"}));

    // Moves alone all land in one frame, at the last of them.
    Events({MouseMotion(0, 1919), MouseMotion(10, 1919), MouseMotion(20, 1919)});
    EXPECT_EQ(Run(1), (Frames{"hover @20.5,0.5"}));
    Events({Window(SDL_WINDOWEVENT_LEAVE)});
    EXPECT_EQ(Run(1), (Frames{"gone"}));
}

TEST_F(SdlPointerFrames, AFingerThatTouchesAgainRightAfterLiftingArrivesAgain) {
    Events({Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), Finger(SDL_FINGERUP, 1, 0.5f, 0.5f)});
    // Both events are already waiting, but this frame takes just the press; the lift is left for
    // the next one.
    engine.Frame();
    EXPECT_TRUE(input->pointerArrived());
    engine.Frame();
    EXPECT_FALSE(input->pointerArrived());
    // Touches again before the frame in which it would have shown as gone.
    Events({Finger(SDL_FINGERDOWN, 2, 0.5f, 0.5f)});
    engine.Frame();
    EXPECT_TRUE(input->pointerPressed());
    // No "gone" frame came between the two touches, so arrival cannot depend on the pointer having
    // been absent in the frame before.
    EXPECT_TRUE(input->pointerArrived());
    EXPECT_EQ(input->pointerDelta(), vec2(0.0f));
}

}  // namespace
