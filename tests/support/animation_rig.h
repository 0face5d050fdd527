#pragma once
// The animation tests' rig: one engine with the animation module and a controller loaded from
// content, probe components that note the animation events they receive with their frame, and
// the frame a clip time is reached in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace mk::testing {

inline constexpr double kFrame = 1.0 / 60.0;

// The frame (counted from 1) in whose animation step the clip time `t` is reached, for a
// machine that started its clip in frame 1.
inline uint64_t FrameOf(double t) { return std::max<uint64_t>(1, static_cast<uint64_t>(std::lround(t / kFrame))); }

struct Call {
    std::string method;
    std::string object;
    uint64_t frame;
    bool operator==(const Call&) const = default;
};

inline void PrintTo(const Call& c, std::ostream* os) { *os << c.method << " on " << c.object << " in frame " << c.frame; }

// Receives animation events and writes them to `calls` with the frame they came in.
class AnimProbe : public Component {
    MK_TYPE(AnimProbe)
public:
    std::vector<Call>* calls = nullptr;
    void Hit() { Note("Hit"); }
    void Release() { Note("Release"); }
    // What a figure does when the game is over: freezes its own machine.
    void Freeze() {
        Note("Freeze");
        object().GetComponent<Animator>()->SetEnabled(false);
    }

private:
    void Note(const char* m) {
        if (calls) calls->push_back({m, object().name(), engine().frameCount()});
    }
};

inline void AnimProbe::Reflect(TypeBuilder<AnimProbe>& b) {
    b.Method("Hit", &AnimProbe::Hit).Method("Release", &AnimProbe::Release).Method("Freeze", &AnimProbe::Freeze);
}

// A second receiver type: every component that has the method is called.
class AnimOtherProbe : public Component {
    MK_TYPE(AnimOtherProbe)
public:
    int releases = 0;
    void Release() { ++releases; }
};

inline void AnimOtherProbe::Reflect(TypeBuilder<AnimOtherProbe>& b) { b.Method("Release", &AnimOtherProbe::Release); }

// One engine with the animation module and a controller loaded from content.
struct Rig {
    Engine engine;
    AnimatorController* controller = nullptr;
    std::vector<Call> calls;

    // Problems of loading the controller fail the test unless `problemsOut` takes them.
    explicit Rig(const std::string& controllerFields, std::vector<ContentProblem>* problemsOut = nullptr) {
        RegisterComponent<AnimProbe>();
        RegisterComponent<AnimOtherProbe>();
        engine.log().SetEcho(false);
        AddAnimation(engine);
        std::vector<ContentProblem> problems;
        auto lib = ContentLibrary::LoadFiles(
            engine, {{"anim/test.json", R"({"asset": "AnimatorController", "fields": )" + controllerFields + "}"}},
            problems);
        if (problemsOut) *problemsOut = problems;
        else
            for (const auto& p : problems) ADD_FAILURE() << p.ToString();
        controller = lib->AssetAs<AnimatorController>("anim/test.json");
        engine.SetContent(std::move(lib));
    }

    // An object with an animator running the controller and a probe beside it.
    Animator* Figure(const std::string& name, SceneObject* parent = nullptr) {
        SceneObject* o = engine.CreateObject(name, parent);
        o->AddComponent<AnimProbe>()->calls = &calls;
        Animator* a = o->AddComponent<Animator>();
        a->controller = controller;
        return a;
    }

    std::vector<std::string> Methods() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.method);
        return out;
    }
};

}  // namespace mk::testing
