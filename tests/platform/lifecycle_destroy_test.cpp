// The component lifecycle as the frame loop drives it: when objects and components go away, and
// what their going ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lifecycle_fixture.h"
#include "platform/sequence.h"

namespace lifecycle_test {
namespace {


TEST_F(Lifecycle, DestroyWaitsForTheEndOfTheFrame) {
    mk::SceneObject* victim = engine.CreateObject("victim");
    mk::SceneObject* child = engine.CreateObject("child", victim);
    victim->AddComponent<LcLast>();
    child->AddComponent<LcMiddle>();
    mk::Ref<mk::SceneObject> victimRef(victim), childRef(child);
    auto* killer = engine.CreateObject("killer")->AddComponent<LcKiller>();
    engine.Frame();
    Take();
    killer->victim = victim;

    engine.Frame();
    const Calls calls = Take();
    // The killer runs first; the victim is still findable and still gets its frame call.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "killer.LcKiller:frame");
    EXPECT_EQ(calls[1], "victim still there");
    EXPECT_EQ(OnlyKind(calls, "frame"), (Calls{"killer.LcKiller", "child.LcMiddle", "victim.LcLast"}));
    EXPECT_EQ(OnlyKind(calls, "disable").size(), 2u);
    EXPECT_EQ(OnlyKind(calls, "destroy").size(), 2u);
    // Every disable comes before any destroy.
    size_t lastDisable = 0, firstDestroy = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].ends_with(":disable")) lastDisable = i;
        if (calls[i].ends_with(":destroy") && firstDestroy == calls.size()) firstDestroy = i;
    }
    EXPECT_LT(lastDisable, firstDestroy);

    EXPECT_FALSE(victimRef);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(engine.FindObject("victim"), nullptr);
    EXPECT_EQ(engine.FindObject("child"), nullptr);
    EXPECT_EQ(engine.ObjectCount(), 1u);
}

TEST_F(Lifecycle, DestroyWithADelayWaitsThatMuchGameTime) {
    struct Case {
        float delay;
        int frames;  // the frame at whose end it goes
    };
    for (const Case& c : {Case{0.5f, 30}, Case{1.0f, 60}, Case{0.1f, 6}, Case{0.11f, 7}}) {
        SCOPED_TRACE(c.delay);
        mk::Engine e;
        mk::SceneObject* o = e.CreateObject("o");
        mk::Ref<mk::Component> comp(o->AddComponent<LcMiddle>());
        mk::SceneObject* holder = e.CreateObject("holder");
        mk::Ref<mk::Component> lone(holder->AddComponent<LcFirst>());
        mk::Ref<mk::SceneObject> ref(o);
        e.Destroy(o, c.delay);
        e.Destroy(lone.get(), c.delay);
        e.RunFrames(c.frames - 1);
        EXPECT_TRUE(ref);
        EXPECT_TRUE(lone);
        e.Frame();
        EXPECT_FALSE(ref);
        EXPECT_FALSE(comp);
        EXPECT_FALSE(lone);
        EXPECT_NE(e.FindObject("holder"), nullptr);  // a component alone goes; its object stays
        EXPECT_EQ(holder->GetComponent<LcFirst>(), nullptr);
    }
    g_calls.clear();
}

// Delays issued in any order, some from later frames with earlier ends, one of them for an
// object already gone: each goes at the end of its own frame, and the world's look-ups and
// root order stay right while objects go one by one.
TEST_F(Lifecycle, DelayedDestructionsIssuedInAnyOrderEachGoOnTime) {
    struct Order {
        const char* name;
        int issuedAtFrame;  // after that frame
        float delay;
        int goneAfterFrame;
    };
    const Order orders[] = {
        {"o0", 0, 1.0f, 60}, {"o1", 0, 0.5f, 30}, {"o2", 10, 0.1f, 16},
        {"o3", 10, 2.0f, 130}, {"o4", 20, 0.05f, 23}, {"o5", 20, 0.5f, 50},
    };
    std::vector<mk::Ref<mk::SceneObject>> objects;
    for (const Order& o : orders) objects.emplace_back(engine.CreateObject(o.name));
    mk::Ref<mk::SceneObject> early(engine.CreateObject("early"));
    engine.Destroy(early.get(), 0.3f);
    engine.DestroyImmediate(early.get());  // its delayed destruction finds nothing left

    for (int frame = 0; frame <= 140; ++frame) {
        if (frame > 0) engine.Frame();
        for (size_t i = 0; i < std::size(orders); ++i)
            if (orders[i].issuedAtFrame == frame) engine.Destroy(objects[i].get(), orders[i].delay);
        std::vector<std::string> expected;
        for (size_t i = 0; i < std::size(orders); ++i) {
            SCOPED_TRACE(::testing::Message() << orders[i].name << " after frame " << frame);
            const bool gone = frame >= orders[i].goneAfterFrame;
            EXPECT_EQ(static_cast<bool>(objects[i]), !gone);
            EXPECT_EQ(engine.FindObject(orders[i].name) != nullptr, !gone);
            if (!gone) expected.push_back(orders[i].name);
        }
        std::vector<std::string> roots;
        for (mk::SceneObject* r : engine.RootObjects()) roots.push_back(r->name());
        ASSERT_EQ(roots, expected) << "after frame " << frame;
        ASSERT_EQ(engine.ObjectCount(), expected.size());
    }
}

TEST_F(Lifecycle, DestroyingAComponentAloneLeavesItsObject) {
    mk::SceneObject* a = engine.CreateObject("a");
    auto* keep = a->AddComponent<LcFirst>();
    auto* gone = a->AddComponent<LcLast>();
    engine.Frame();
    Take();
    engine.Destroy(gone);
    EXPECT_EQ(a->GetComponent<LcLast>(), gone);  // until the end of the frame
    engine.Frame();
    EXPECT_EQ(Take(), (Calls{"a.LcFirst:frame", "a.LcLast:frame", "a.LcLast:disable", "a.LcLast:destroy"}));
    EXPECT_EQ(a->GetComponent<LcLast>(), nullptr);
    EXPECT_EQ(a->GetComponent<LcFirst>(), keep);
    engine.Frame();
    EXPECT_EQ(Take(), (Calls{"a.LcFirst:frame"}));
}

TEST_F(Lifecycle, AComponentDestroyingItselfWhileBeingDestroyedIsDestroyedOnce) {
    for (bool wholeObject : {false, true}) {
        SCOPED_TRACE(wholeObject ? "its object destroyed" : "the component destroyed");
        mk::SceneObject* a = engine.CreateObject(wholeObject ? "whole" : "part");
        auto* c = a->AddComponent<LcSelfDestroyer>();
        engine.Frame();
        Take();
        if (wholeObject)
            engine.DestroyImmediate(a);
        else
            engine.DestroyImmediate(c);
        const std::string me = std::string(wholeObject ? "whole" : "part") + ".LcSelfDestroyer:";
        const Calls calls = Take();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), me + "disable"), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), me + "destroy"), 1);
        engine.Frame();
    }
}

TEST_F(Lifecycle, OnDestroyComesOnlyAfterOnCreate) {
    // Never active: no call at all, not even on destruction.
    mk::SceneObject* never = engine.CreateObject("never");
    never->SetActive(false);
    never->AddComponent<LcMiddle>();
    mk::SceneObject* prefab = engine.CreateTemplateObject("prefab");
    prefab->SetActive(false);
    prefab->AddComponent<LcLast>();
    mk::SceneObject* copy = engine.Clone(*prefab);
    // Created but disabled: destroyed without a disable call.
    mk::SceneObject* off = engine.CreateObject("off");
    off->AddComponent<LcFirst>()->SetEnabled(false);
    EXPECT_EQ(Take(), (Calls{"off.LcFirst:create", "off.LcFirst:enable", "off.LcFirst:disable"}));

    engine.Destroy(never);
    engine.Destroy(copy);
    engine.Destroy(off);
    engine.Frame();
    EXPECT_EQ(Take(), (Calls{"off.LcFirst:destroy"}));
    EXPECT_EQ(engine.ObjectCount(), 0u);
}

mk::Sequence Forever(int* ticks) {
    for (;;) {
        ++*ticks;
        co_await mk::NextFrame();
    }
}

// A component that was never enabled can still run a timed sequence while its object is
// active; destroying the object (or an ancestor) ends it like any other.
TEST_F(Lifecycle, DestructionEndsSequencesOfComponentsThatWereNeverEnabled) {
    mk::SceneObject* prefab = engine.CreateTemplateObject("unit");
    prefab->AddComponent<LcMiddle>()->SetEnabled(false);
    engine.CreateTemplateObject("arm", prefab)->AddComponent<LcLast>()->SetEnabled(false);
    for (bool destroyRoot : {false, true}) {
        SCOPED_TRACE(destroyRoot ? "destroying the root" : "destroying the child");
        mk::SceneObject* unit = engine.Clone(*prefab);
        mk::SceneObject* arm = &unit->transform().children().at(0)->object();
        int ticks = 0;
        const mk::SequenceHandle h = arm->GetComponent<LcLast>()->StartSequence(Forever(&ticks), "forever");
        ASSERT_TRUE(engine.IsRunning(h));
        engine.Frame();
        engine.Destroy(destroyRoot ? unit : arm);
        engine.Frame();
        const int before = ticks;
        engine.RunFrames(3);
        EXPECT_EQ(ticks, before);
        EXPECT_FALSE(engine.IsRunning(h));
        if (!destroyRoot) engine.DestroyImmediate(unit);
    }
    EXPECT_EQ(engine.RunningSequenceCount(), 0u);
}

}  // namespace
}  // namespace lifecycle_test
