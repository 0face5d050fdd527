#pragma once
// Components that note their lifecycle calls into one shared list, and the fixture that
// registers them: the frame loop's call order and its destructions are tested with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/reflect.h"
#include "support/call_recorder.h"
#include "support/noting_component.h"

namespace lifecycle_test {
using Calls = std::vector<std::string>;
inline mk::testing::CallRecorder g_calls;

inline Calls Take() { return g_calls.Take(); }

// Only the calls of one kind ("create", "first", "frame", ...), in the order they came.
inline Calls OnlyKind(const Calls& calls, const std::string& kind) {
    Calls out;
    const std::string suffix = ":" + kind;
    for (const auto& c : calls)
        if (c.size() > suffix.size() && c.compare(c.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(c.substr(0, c.size() - suffix.size()));
    return out;
}

using LcBase = mk::testing::NotingComponent<g_calls>;

class LcFirst : public LcBase {
    MK_TYPE(LcFirst)
};
class LcMiddle : public LcBase {
    MK_TYPE(LcMiddle)
};
class LcLast : public LcBase {
    MK_TYPE(LcLast)
};

// Clones `prefab` during its first frame.
class LcSpawner : public LcBase {
    MK_TYPE(LcSpawner)
public:
    mk::Ref<mk::SceneObject> prefab;
    void OnFirstFrame() override {
        LcBase::OnFirstFrame();
        if (prefab) engine().Clone(*prefab);
    }
};

// During its first frame, switches `off` off and `on` on (both components of other objects).
class LcSwitcher : public LcBase {
    MK_TYPE(LcSwitcher)
public:
    mk::Component* off = nullptr;
    mk::Component* on = nullptr;
    void OnFirstFrame() override {
        LcBase::OnFirstFrame();
        if (off) off->SetEnabled(false);
        if (on) on->SetEnabled(true);
    }
};

// Destroys `victim` during its frame call and notes whether the victim can still be found.
class LcKiller : public LcBase {
    MK_TYPE(LcKiller)
public:
    mk::Ref<mk::SceneObject> victim;
    void OnFrame() override {
        LcBase::OnFrame();
        if (!victim) return;
        const std::string name = victim->name();
        engine().Destroy(victim.get());
        g_calls.Note(engine().FindObject(name) ? "victim still there" : "victim gone");
        victim = nullptr;
    }
};

// Destroys itself at once when it is disabled, and adds a component to its object when
// destroyed: both happen while the engine is in the middle of destroying it.
class LcSelfDestroyer : public LcBase {
    MK_TYPE(LcSelfDestroyer)
public:
    void OnDisable() override {
        LcBase::OnDisable();
        engine().DestroyImmediate(this);
    }
    void OnDestroy() override {
        LcBase::OnDestroy();
        object().AddComponent<LcLast>();
    }
};

// During its frame call switches `flicker` off and on again, destroys `victims` at once, and
// itself too when told.
class LcFrameMeddler : public LcBase {
    MK_TYPE(LcFrameMeddler)
public:
    mk::Component* flicker = nullptr;
    std::vector<mk::Ref<mk::SceneObject>> victims;
    bool destroySelf = false;
    void OnFrame() override {
        LcBase::OnFrame();
        if (flicker) {
            flicker->SetEnabled(false);
            flicker->SetEnabled(true);
            flicker = nullptr;
        }
        for (const auto& v : victims)
            if (v) engine().DestroyImmediate(v.get());
        victims.clear();
        if (destroySelf) engine().DestroyImmediate(this);
    }
};

// No per-frame work: the engine stops calling it after its first frame call.
class LcIdle : public mk::Component {
    MK_TYPE(LcIdle)
};

inline void LcSelfDestroyer::Reflect(mk::TypeBuilder<LcSelfDestroyer>&) {}
inline void LcFrameMeddler::Reflect(mk::TypeBuilder<LcFrameMeddler>&) {}
inline void LcIdle::Reflect(mk::TypeBuilder<LcIdle>&) {}
inline void LcFirst::Reflect(mk::TypeBuilder<LcFirst>&) {}
inline void LcMiddle::Reflect(mk::TypeBuilder<LcMiddle>&) {}
inline void LcLast::Reflect(mk::TypeBuilder<LcLast>&) {}
inline void LcSpawner::Reflect(mk::TypeBuilder<LcSpawner>& b) { b.Field("prefab", &LcSpawner::prefab); }
inline void LcKiller::Reflect(mk::TypeBuilder<LcKiller>& b) { b.Field("victim", &LcKiller::victim); }
inline void LcSwitcher::Reflect(mk::TypeBuilder<LcSwitcher>&) {}

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        mk::RegisterComponent<LcFirst>(-10);
        mk::RegisterComponent<LcMiddle>(0);
        mk::RegisterComponent<LcLast>(10);
        mk::RegisterComponent<LcSpawner>(0);
        mk::RegisterComponent<LcKiller>(-20);
        mk::RegisterComponent<LcSelfDestroyer>(0);
        mk::RegisterComponent<LcSwitcher>(0);
        mk::RegisterComponent<LcFrameMeddler>(-20);
        mk::RegisterComponent<LcIdle>(0);
        g_calls.clear();
    }
    void TearDown() override { g_calls.clear(); }
    mk::Engine engine;
};

}  // namespace lifecycle_test
