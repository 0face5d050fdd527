// The component lifecycle as the frame loop drives it: which calls come, in which order, and
// when objects go away.
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/sequence.h"
#include "support/call_recorder.h"
#include "support/noting_component.h"
#include "platform/reflect.h"

namespace {

using Calls = std::vector<std::string>;
mk::testing::CallRecorder g_calls;

Calls Take() { return g_calls.Take(); }

// Only the calls of one kind ("create", "first", "frame", ...), in the order they came.
Calls OnlyKind(const Calls& calls, const std::string& kind) {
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

void LcSelfDestroyer::Reflect(mk::TypeBuilder<LcSelfDestroyer>&) {}
void LcFrameMeddler::Reflect(mk::TypeBuilder<LcFrameMeddler>&) {}
void LcIdle::Reflect(mk::TypeBuilder<LcIdle>&) {}
void LcFirst::Reflect(mk::TypeBuilder<LcFirst>&) {}
void LcMiddle::Reflect(mk::TypeBuilder<LcMiddle>&) {}
void LcLast::Reflect(mk::TypeBuilder<LcLast>&) {}
void LcSpawner::Reflect(mk::TypeBuilder<LcSpawner>& b) { b.Field("prefab", &LcSpawner::prefab); }
void LcKiller::Reflect(mk::TypeBuilder<LcKiller>& b) { b.Field("victim", &LcKiller::victim); }
void LcSwitcher::Reflect(mk::TypeBuilder<LcSwitcher>&) {}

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

TEST_F(Lifecycle, OneComponentSeesEveryCallInOrder) {
    mk::SceneObject* a = engine.CreateObject("a");
    a->AddComponent<LcMiddle>();
    EXPECT_EQ(Take(), (Calls{"a.LcMiddle:create", "a.LcMiddle:enable"}));

    engine.Frame();
    EXPECT_EQ(Take(), (Calls{"a.LcMiddle:first", "a.LcMiddle:frame"}));
    engine.Frame();
    EXPECT_EQ(Take(), (Calls{"a.LcMiddle:frame"}));

    a->SetActive(false);
    EXPECT_EQ(Take(), (Calls{"a.LcMiddle:disable"}));
    engine.RunFrames(3);
    EXPECT_EQ(Take(), Calls{});

    a->SetActive(true);  // no second creation, no second first frame
    EXPECT_EQ(Take(), (Calls{"a.LcMiddle:enable"}));
    engine.Frame();
    EXPECT_EQ(Take(), (Calls{"a.LcMiddle:frame"}));

    engine.Destroy(a);
    EXPECT_EQ(Take(), Calls{});
    engine.Frame();
    EXPECT_EQ(Take(), (Calls{"a.LcMiddle:frame", "a.LcMiddle:disable", "a.LcMiddle:destroy"}));
    engine.RunFrames(2);
    EXPECT_EQ(Take(), Calls{});
}

TEST_F(Lifecycle, CallsRunByTypeOrderThenCreationSequence) {
    // Built under an inactive root so that everything is created in one activation.
    mk::SceneObject* root = engine.CreateObject("root");
    root->SetActive(false);
    mk::SceneObject* p = engine.CreateObject("p", root);
    mk::SceneObject* q = engine.CreateObject("q", root);
    mk::SceneObject* r = engine.CreateObject("r", root);
    p->AddComponent<LcLast>();
    p->AddComponent<LcFirst>();
    q->AddComponent<LcMiddle>();
    q->AddComponent<LcLast>();
    r->AddComponent<LcFirst>();
    r->AddComponent<LcMiddle>();
    EXPECT_EQ(Take(), Calls{});

    const Calls sorted{"p.LcFirst", "r.LcFirst", "q.LcMiddle", "r.LcMiddle", "p.LcLast", "q.LcLast"};
    root->SetActive(true);
    const Calls activation = Take();
    EXPECT_EQ(OnlyKind(activation, "create"), sorted);
    EXPECT_EQ(OnlyKind(activation, "enable"), sorted);

    engine.Frame();
    const Calls frame1 = Take();
    EXPECT_EQ(OnlyKind(frame1, "first"), sorted);
    EXPECT_EQ(OnlyKind(frame1, "frame"), sorted);
    ASSERT_EQ(frame1.size(), 12u);
    EXPECT_EQ(frame1[5], "q.LcLast:first");  // every first frame comes before any frame call
    engine.Frame();
    EXPECT_EQ(OnlyKind(Take(), "frame"), sorted);
}

TEST_F(Lifecycle, FirstFrameAndFrameCallsAreSortedEvenWhenCreationWasNot) {
    // Added to active objects, each component is created on the spot, in the order added.
    mk::SceneObject* x = engine.CreateObject("x");
    mk::SceneObject* y = engine.CreateObject("y");
    y->AddComponent<LcLast>();
    x->AddComponent<LcMiddle>();
    y->AddComponent<LcFirst>();
    x->AddComponent<LcLast>();
    EXPECT_EQ(OnlyKind(Take(), "create"), (Calls{"y.LcLast", "x.LcMiddle", "y.LcFirst", "x.LcLast"}));

    engine.Frame();
    const Calls frame = Take();
    const Calls sorted{"y.LcFirst", "x.LcMiddle", "y.LcLast", "x.LcLast"};
    EXPECT_EQ(OnlyKind(frame, "first"), sorted);
    EXPECT_EQ(OnlyKind(frame, "frame"), sorted);
}

// Enemies arrive, switch off and on, and die every few frames; the frame calls stay in
// (type order, creation sequence) order throughout.
TEST_F(Lifecycle, FrameOrderHoldsWhileComponentsComeAndGoFrameByFrame) {
    struct Live {
        int order;
        int made;
        LcBase* c;
        std::string name;
        bool on = true;
    };
    std::vector<Live> live;
    int made = 0;
    auto spawn = [&](int kind) {
        mk::SceneObject* o = engine.CreateObject("o" + std::to_string(made));
        LcBase* c = kind == 0 ? static_cast<LcBase*>(o->AddComponent<LcFirst>())
                    : kind == 1 ? static_cast<LcBase*>(o->AddComponent<LcMiddle>())
                                : static_cast<LcBase*>(o->AddComponent<LcLast>());
        live.push_back({c->order(), made++, c, o->name() + "." + c->type().name});
    };
    for (int i = 0; i < 6; ++i) spawn(i % 3);
    engine.Frame();
    for (int frame = 0; frame < 12; ++frame) {
        spawn((frame * 2 + 1) % 3);
        if (frame % 2 == 0) spawn(frame % 3);
        Live& toggled = live[static_cast<size_t>(frame * 5) % live.size()];
        toggled.on = !toggled.on;
        toggled.c->SetEnabled(toggled.on);
        if (frame % 3 == 2) {
            const size_t victim = static_cast<size_t>(frame * 7) % live.size();
            engine.DestroyImmediate(&live[victim].c->object());
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(victim));
        }
        Take();
        engine.Frame();
        std::vector<Live> expected;
        for (const Live& l : live)
            if (l.on) expected.push_back(l);
        std::sort(expected.begin(), expected.end(),
                  [](const Live& a, const Live& b) { return std::tie(a.order, a.made) < std::tie(b.order, b.made); });
        Calls names;
        for (const Live& l : expected) names.push_back(l.name);
        ASSERT_EQ(OnlyKind(Take(), "frame"), names) << "frame " << frame;
    }
}

// Frame calls that destroy components at once (later ones, an idle one listed twice, the
// caller itself): what is gone is never called again and the rest keep their order. Under the
// address sanitizer this also shows that nothing reads a destroyed component.
TEST_F(Lifecycle, ComponentsDestroyedAtOnceDuringFrameCallsAreNeverCalledAgain) {
    auto* meddler = engine.CreateObject("m")->AddComponent<LcFrameMeddler>();
    mk::SceneObject* idle = engine.CreateObject("idle");
    mk::Component* idleComponent = idle->AddComponent<LcIdle>();
    mk::SceneObject* a = engine.CreateObject("a");
    a->AddComponent<LcMiddle>();
    mk::SceneObject* b = engine.CreateObject("b");
    b->AddComponent<LcLast>();
    engine.CreateObject("c")->AddComponent<LcLast>();
    struct Step {
        std::function<void()> before;
        Calls frameCalls;
    };
    const std::vector<Step> steps{
        // The idle one is switched off and on before its only call: it is listed twice.
        {[&] {
             meddler->flicker = idleComponent;
             meddler->victims = {b};
         },
         {"m.LcFrameMeddler", "a.LcMiddle", "c.LcLast"}},
        {[&] {
             engine.DestroyImmediate(idle);
             meddler->victims = {a};
             meddler->destroySelf = true;
         },
         {"m.LcFrameMeddler", "c.LcLast"}},
        {[] {}, {"c.LcLast"}},
        {[] {}, {"c.LcLast"}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        steps[i].before();
        Take();
        engine.Frame();
        EXPECT_EQ(OnlyKind(Take(), "frame"), steps[i].frameCalls);
    }
}

TEST_F(Lifecycle, ComponentsMadeDuringFirstFrameCallsGetTheirFirstFrameInTheSamePass) {
    mk::SceneObject* prefab = engine.CreateTemplateObject("turret");
    prefab->AddComponent<LcLast>();
    prefab->AddComponent<LcFirst>();
    engine.CreateObject("old")->AddComponent<LcLast>();
    engine.CreateObject("spawner")->AddComponent<LcSpawner>()->prefab = prefab;
    Take();

    engine.Frame();
    EXPECT_EQ(Take(), (Calls{
                          "spawner.LcSpawner:first",
                          "turret.LcFirst:create", "turret.LcFirst:enable",
                          "turret.LcLast:create", "turret.LcLast:enable",
                          "turret.LcFirst:first", "old.LcLast:first", "turret.LcLast:first",
                          "turret.LcFirst:frame", "spawner.LcSpawner:frame", "old.LcLast:frame",
                          "turret.LcLast:frame",
                      }));
    EXPECT_EQ(engine.frameCount(), 1u);
}

// A long queue (far more than an object's few components) leaves in (type order, creation
// sequence) order; a component switched off by an earlier first-frame call loses its turn
// until it is on again, and one switched on there joins the same pass at its own place, which
// is next when its type comes earlier than the calls still waiting.
TEST_F(Lifecycle, FirstFrameQueueKeepsItsOrderWhileItsCallsSwitchComponents) {
    constexpr int kObjects = 60;
    std::vector<mk::Component*> made;
    for (int i = 0; i < kObjects; ++i) {
        mk::SceneObject* o = engine.CreateObject("o" + std::to_string(i));
        made.push_back(i % 3 == 0   ? static_cast<mk::Component*>(o->AddComponent<LcLast>())
                       : i % 3 == 1 ? static_cast<mk::Component*>(o->AddComponent<LcMiddle>())
                                    : static_cast<mk::Component*>(o->AddComponent<LcFirst>()));
    }
    mk::Component* late = engine.CreateObject("late")->AddComponent<LcFirst>();
    late->SetEnabled(false);
    auto* switcher = engine.CreateObject("switcher")->AddComponent<LcSwitcher>();
    switcher->off = made[kObjects - 3];  // an LcLast, still waiting when the switcher runs
    switcher->on = late;
    Take();

    engine.Frame();
    Calls expected;
    for (int kind : {2, 1}) {
        for (int i = 0; i < kObjects; ++i)
            if (i % 3 == kind) expected.push_back("o" + std::to_string(i) + "." + made[i]->type().name);
    }
    expected.push_back("switcher.LcSwitcher");
    expected.push_back("late.LcFirst");  // an earlier type than the LcLast still waiting: next
    for (int i = 0; i < kObjects; i += 3)
        if (i != kObjects - 3) expected.push_back("o" + std::to_string(i) + ".LcLast");
    EXPECT_EQ(OnlyKind(Take(), "first"), expected);

    made[kObjects - 3]->SetEnabled(true);
    engine.Frame();
    EXPECT_EQ(OnlyKind(Take(), "first"), Calls{"o57.LcLast"});
}

TEST_F(Lifecycle, DeactivatingAParentDisablesOnlyWhatWasActiveAndCreationRunsOnce) {
    mk::SceneObject* root = engine.CreateObject("root");
    mk::SceneObject* kid = engine.CreateObject("kid", root);
    mk::SceneObject* sleeper = engine.CreateObject("sleeper", root);
    mk::SceneObject* grandkid = engine.CreateObject("grandkid", kid);
    kid->AddComponent<LcMiddle>();
    kid->AddComponent<LcLast>()->SetEnabled(false);
    grandkid->AddComponent<LcFirst>();
    sleeper->SetActive(false);
    sleeper->AddComponent<LcMiddle>();
    EXPECT_EQ(OnlyKind(Take(), "create"), (Calls{"kid.LcMiddle", "kid.LcLast", "grandkid.LcFirst"}));
    engine.Frame();
    Take();

    root->SetActive(false);
    EXPECT_FALSE(kid->activeInHierarchy());
    EXPECT_TRUE(kid->activeSelf());
    EXPECT_EQ(Take(), (Calls{"kid.LcMiddle:disable", "grandkid.LcFirst:disable"}));
    engine.Frame();
    EXPECT_EQ(Take(), Calls{});

    root->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"grandkid.LcFirst:enable", "kid.LcMiddle:enable"}));
    EXPECT_FALSE(sleeper->activeInHierarchy());

    sleeper->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"sleeper.LcMiddle:create", "sleeper.LcMiddle:enable"}));
    sleeper->SetActive(false);
    sleeper->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"sleeper.LcMiddle:disable", "sleeper.LcMiddle:enable"}));

    // Moving under an inactive parent counts as deactivation too.
    mk::SceneObject* shelf = engine.CreateObject("shelf");
    shelf->SetActive(false);
    grandkid->transform().SetParent(&shelf->transform());
    EXPECT_EQ(Take(), (Calls{"grandkid.LcFirst:disable"}));
    shelf->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"grandkid.LcFirst:enable"}));
}

TEST_F(Lifecycle, EnablingAndDisablingOneComponent) {
    mk::SceneObject* a = engine.CreateObject("a");
    auto* c = a->AddComponent<LcMiddle>();
    c->SetEnabled(false);
    EXPECT_EQ(Take(), (Calls{"a.LcMiddle:create", "a.LcMiddle:enable", "a.LcMiddle:disable"}));
    EXPECT_FALSE(c->isActiveAndEnabled());

    engine.RunFrames(2);  // no first frame while disabled
    EXPECT_EQ(Take(), Calls{});

    c->SetEnabled(true);
    EXPECT_TRUE(c->isActiveAndEnabled());
    engine.Frame();
    EXPECT_EQ(Take(), (Calls{"a.LcMiddle:enable", "a.LcMiddle:first", "a.LcMiddle:frame"}));

    a->SetActive(false);
    c->SetEnabled(false);  // on an inactive object: nothing to call
    c->SetEnabled(true);
    EXPECT_EQ(Take(), (Calls{"a.LcMiddle:disable"}));
    a->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"a.LcMiddle:enable"}));
}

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
