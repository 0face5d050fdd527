// What the engine does when components misbehave or restructure the world at awkward moments:
// destroying from inside a destruction, throwing from any call, types that were never
// registered or whose names clash, and scene loads that overtake each other.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "support/call_recorder.h"
#include "platform/reflect.h"

namespace {

mk::testing::CallRecorder g_notes;

// Destroys `victim` (a component or an object) at once from its OnDestroy.
class EsDestroyer : public mk::Component {
    MK_TYPE(EsDestroyer)
public:
    mk::Ref<mk::Component> victimComponent;
    mk::Ref<mk::SceneObject> victimObject;
    void OnDestroy() override {
        g_notes.Note(object().name() + ":destroyer-destroy");
        if (victimComponent) engine().DestroyImmediate(victimComponent.get());
        if (victimObject) {
            engine().DestroyImmediate(victimObject.get());
            // The victim waits for the end of this destruction: it is still whole here.
            g_notes.Note(victimObject ? "victim still here" : "victim gone");
        }
    }
};

class EsVictim : public mk::Component {
    MK_TYPE(EsVictim)
public:
    int32_t hits = 0;
    void OnDestroy() override { g_notes.Note(object().name() + ":victim-destroy"); }
};

// Tries to switch scenes at once from its first frame.
class EsSceneSwitcher : public mk::Component {
    MK_TYPE(EsSceneSwitcher)
public:
    bool switched = true;
    void OnFirstFrame() override { switched = engine().LoadSceneNow("Other"); }
};

// Throws from the call named in `throwIn`; counts its frames otherwise.
class EsThrower : public mk::Component {
    MK_TYPE(EsThrower)
public:
    std::string throwIn;
    void OnCreate() override { Maybe("OnCreate"); }
    void OnEnable() override { Maybe("OnEnable"); }
    void OnFirstFrame() override { Maybe("OnFirstFrame"); }
    void OnFrame() override { Maybe("OnFrame"); }
    void OnDisable() override { Maybe("OnDisable"); }
    void OnDestroy() override { Maybe("OnDestroy"); }
    void OnTriggerEnter(mk::Collider&) override { Maybe("OnTriggerEnter"); }
    void Poke() { Maybe("Poke"); }

private:
    void Maybe(const char* call) {
        if (throwIn == call) throw std::runtime_error("boom in " + std::string(call));
    }
};

class EsCounter : public mk::Component {
    MK_TYPE(EsCounter)
public:
    int32_t frames = 0;
    void OnFrame() override { ++frames; }
};

class EsUnregistered : public mk::Component {
    MK_TYPE(EsUnregistered)
};

// Two C++ types that claim one reflected name.
class EsTwin : public mk::Component {
    MK_TYPE(EsTwin)
public:
    int32_t a = 0;
};
class EsImpostor : public mk::Component {
public:
    static const char* StaticTypeName() { return "EsTwin"; }
    const mk::TypeInfo& type() const override { return mk::TypeOf<EsImpostor>(); }
    static void Reflect(mk::TypeBuilder<EsImpostor>& b) { b.Field("a", &EsImpostor::a).Field("b", &EsImpostor::b); }
    int32_t a = 0;
    std::string b;
};

void EsDestroyer::Reflect(mk::TypeBuilder<EsDestroyer>& b) {
    b.Field("victimComponent", &EsDestroyer::victimComponent).Field("victimObject", &EsDestroyer::victimObject);
}
void EsVictim::Reflect(mk::TypeBuilder<EsVictim>& b) { b.Field("hits", &EsVictim::hits); }
void EsSceneSwitcher::Reflect(mk::TypeBuilder<EsSceneSwitcher>&) {}
void EsThrower::Reflect(mk::TypeBuilder<EsThrower>& b) {
    b.Field("throwIn", &EsThrower::throwIn).Method("Poke", &EsThrower::Poke);
}
void EsCounter::Reflect(mk::TypeBuilder<EsCounter>& b) { b.Field("frames", &EsCounter::frames); }
void EsTwin::Reflect(mk::TypeBuilder<EsTwin>& b) { b.Field("a", &EsTwin::a); }

class EngineSafety : public ::testing::Test {
protected:
    void SetUp() override {
        mk::RegisterComponent<EsDestroyer>();
        mk::RegisterComponent<EsVictim>();
        mk::RegisterComponent<EsSceneSwitcher>();
        mk::RegisterComponent<EsThrower>();
        mk::RegisterComponent<EsCounter>();
        mk::RegisterComponent<EsTwin>();
        g_notes.clear();
    }
    void TearDown() override { g_notes.clear(); }
    mk::Engine engine;
};

// An OnDestroy that destroys a sibling component or another object at once: the sibling's
// own OnDestroy runs exactly once, the other object goes when the first destruction is over.
TEST_F(EngineSafety, DestroyingAtOnceFromOnDestroyWaitsForTheDestructionToEnd) {
    for (const bool endOfFrame : {false, true}) {
        SCOPED_TRACE(endOfFrame ? "destroyed at the end of a frame" : "destroyed at once");
        g_notes.clear();
        mk::SceneObject* doomed = engine.CreateObject("doomed");
        mk::SceneObject* bystander = engine.CreateObject("bystander");
        bystander->AddComponent<EsVictim>();
        auto* destroyer = doomed->AddComponent<EsDestroyer>();
        destroyer->victimComponent = doomed->AddComponent<EsVictim>();
        destroyer->victimObject = bystander;
        mk::Ref<mk::SceneObject> bystanderRef(bystander);
        engine.Frame();
        if (endOfFrame) {
            engine.Destroy(doomed);
            engine.Frame();
        } else {
            engine.DestroyImmediate(doomed);
        }
        EXPECT_EQ(g_notes.seen(), (std::vector<std::string>{"doomed:destroyer-destroy", "victim still here",
                                                             "doomed:victim-destroy", "bystander:victim-destroy"}));
        EXPECT_FALSE(bystanderRef);
        EXPECT_EQ(engine.ObjectCount(), 0u);
    }
}

TEST_F(EngineSafety, ASceneSwitchAtOnceIsRefusedDuringTheFirstFrameCalls) {
    mk::SceneObject* other = engine.CreateTemplateObject("scene Other");
    engine.CreateTemplateObject("other-root", other);
    engine.RegisterScene("Other", other);
    auto* switcher = engine.CreateObject("switcher")->AddComponent<EsSceneSwitcher>();
    engine.Frame();
    EXPECT_FALSE(switcher->switched);
    EXPECT_TRUE(engine.log().Contains("use LoadScene", mk::LogLevel::Error));
    EXPECT_EQ(engine.FindObject("other-root"), nullptr);
    EXPECT_NE(engine.FindObject("switcher"), nullptr);
}

// A throw from any call into a component is one error line naming the type, the object and
// the call; the rest of the world goes on.
TEST_F(EngineSafety, AThrowFromAnyCallIsLoggedAndTheGameGoesOn) {
    const std::vector<std::string> calls = {"OnCreate",  "OnEnable",  "OnFirstFrame",   "OnFrame",
                                            "OnDisable", "OnDestroy", "OnTriggerEnter", "Poke"};
    for (const std::string& call : calls) {
        SCOPED_TRACE(call);
        mk::Engine e;
        mk::AddPhysics(e);
        auto* counter = e.CreateObject("counter")->AddComponent<EsCounter>();
        mk::SceneObject* zone = e.CreateObject("zone");
        zone->AddComponent<mk::BoxCollider>()->isTrigger = true;
        // Made inactive so that its creation sees `throwIn` already set.
        mk::SceneObject* thrower = e.CreateObject("thrower");
        thrower->SetActive(false);
        thrower->AddComponent<mk::Rigidbody>()->isKinematic = true;
        thrower->AddComponent<mk::SphereCollider>();
        thrower->AddComponent<EsThrower>()->throwIn = call;
        thrower->SetActive(true);
        e.RunFrames(3);
        if (call == "Poke") {
            EXPECT_EQ(e.CallOnObject(*thrower, "Poke"), 0);
        }
        if (call == "OnDisable") thrower->SetActive(false);
        if (call == "OnDestroy") e.DestroyImmediate(thrower);
        e.RunFrames(2);
        const std::string line = "'EsThrower' on 'thrower' threw in " + call + ": boom in " + call;
        size_t errors = 0, matching = 0;
        for (const auto& l : e.log().Lines()) {
            if (l.level != mk::LogLevel::Error) continue;
            ++errors;
            matching += l.text == line ? 1 : 0;
        }
        // Per-frame calls throw every frame; every other call once.
        EXPECT_EQ(matching, call == "OnFrame" ? 5u : 1u);
        EXPECT_EQ(errors, matching);
        EXPECT_EQ(counter->frames, 5);
    }
}

TEST_F(EngineSafety, AnUnregisteredTypeStopsWithItsName) {
    mk::SceneObject* o = engine.CreateObject("host");
    try {
        o->AddComponent<EsUnregistered>();
        FAIL() << "adding an unregistered type went through";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("type 'EsUnregistered' is not registered"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(o->components().empty());
}

TEST_F(EngineSafety, ANameHeldByAnotherTypeOrOrderIsRefused) {
    EXPECT_THROW(mk::RegisterComponent<EsImpostor>(), std::logic_error);
    EXPECT_THROW(mk::RegisterComponent<EsTwin>(5), std::logic_error);
    EXPECT_NO_THROW(mk::RegisterComponent<EsTwin>());  // the same registration again is fine
    // The record stays the first type's: cloning copies its fields and nothing else.
    mk::SceneObject* o = engine.CreateObject("twin");
    o->AddComponent<EsTwin>()->a = 7;
    mk::SceneObject* copy = engine.Clone(*o);
    ASSERT_NE(copy->GetComponent<EsTwin>(), nullptr);
    EXPECT_EQ(copy->GetComponent<EsTwin>()->a, 7);
    EXPECT_EQ(mk::TypeRegistry::Get().Find("EsTwin")->fields.size(), 1u);
}

// A second asynchronous load cancels the first, which reports done and cancelled; a plain
// load does the same to a pending asynchronous one.
TEST_F(EngineSafety, ANewerSceneLoadCancelsAPendingAsynchronousOne) {
    for (const char* name : {"A", "B"}) {
        mk::SceneObject* scene = engine.CreateTemplateObject(std::string("scene ") + name);
        engine.CreateTemplateObject(std::string(name) + "-root", scene);
        engine.RegisterScene(name, scene);
    }
    auto first = engine.LoadSceneAsync("A");
    engine.Frame();
    auto second = engine.LoadSceneAsync("B");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->isDone());
    EXPECT_TRUE(first->isCancelled());
    engine.RunFrames(4);
    EXPECT_TRUE(second->isDone());
    EXPECT_FALSE(second->isCancelled());
    EXPECT_EQ(engine.sceneName(), "B");
    EXPECT_EQ(engine.FindObject("A-root"), nullptr);

    auto third = engine.LoadSceneAsync("A");
    ASSERT_TRUE(engine.LoadScene("B"));
    engine.RunFrames(4);
    EXPECT_TRUE(third->isCancelled());
    EXPECT_EQ(engine.sceneName(), "B");
}

}  // namespace
