// The component lifecycle as the frame loop drives it: which calls come, and in which order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "lifecycle_fixture.h"

namespace lifecycle_test {
namespace {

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

}  // namespace
}  // namespace lifecycle_test
