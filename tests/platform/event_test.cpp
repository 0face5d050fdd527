// The game's multicast events: who is called, in which order, and what a callback may do to
// the list while it is being raised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/event.h"
#include "support/call_recorder.h"
#include "platform/reflect.h"

namespace {

// Callbacks of three kinds (component methods, methods of an untracked struct and lambdas) each
// write their own name and the raised number into this one recorder. A test subscribes some of
// them, raises the event, and compares the whole recorded list, so a wrong order, a missing call
// and an extra call all fail alike. The fixture empties the recorder around each test, and a test
// that checks more than one raise empties it between checks, since lines pile up otherwise.
mk::testing::CallRecorder g_heard;

class EvListener : public mk::Component {
    MK_TYPE(EvListener)
public:
    void Hear(int n) { g_heard.Note(object().name() + " " + std::to_string(n)); }
    void Shout(int n) { g_heard.Note(object().name() + " SHOUT " + std::to_string(n)); }
};
void EvListener::Reflect(mk::TypeBuilder<EvListener>&) {}

// Not an engine object: subscribed by member function, never tracked for liveness.
struct Plain {
    std::string name;
    void Hear(int n) { g_heard.Note(name + " " + std::to_string(n)); }
};

class Events : public ::testing::Test {
protected:
    void SetUp() override {
        // AddComponent throws for an unregistered type, so this has to come before the first
        // Listener call. Registering the same type again for every test is accepted.
        mk::RegisterComponent<EvListener>();
        g_heard.clear();
    }
    void TearDown() override { g_heard.clear(); }
    EvListener* Listener(const std::string& name) { return engine.CreateObject(name)->AddComponent<EvListener>(); }
    // Returns the id from Add, which is the handle for removing a lambda later. The name is
    // captured by value because `who` often refers to a temporary that is gone once this returns.
    uint64_t Say(mk::Event<int>& ev, const std::string& who) {
        return ev.Add([who](int n) { g_heard.Note(who + " " + std::to_string(n)); });
    }
    mk::Engine engine;
    // Declared after the engine, so it is destroyed first, while the components it was given still
    // exist.
    mk::Event<int> changed;
};

TEST_F(Events, SubscribersAreCalledInSubscriptionOrderWithTheArguments) {
    EvListener* a = Listener("a");
    // Subscribed by address below, so it must outlive every raise that can reach it.
    Plain p{"plain"};
    Say(changed, "lambda");
    changed.Add(a, &EvListener::Hear);
    changed.Add(&p, &Plain::Hear);
    changed.Add(a, &EvListener::Shout);
    changed.Raise(4);
    EXPECT_EQ(g_heard.seen(), (std::vector<std::string>{"lambda 4", "a 4", "plain 4", "a SHOUT 4"}));
}

TEST_F(Events, RemovalIsByTheSameTargetAndMethod) {
    EvListener* a = Listener("a");
    EvListener* b = Listener("b");
    Plain p{"plain"};
    changed.Add(a, &EvListener::Hear);
    changed.Add(b, &EvListener::Hear);
    changed.Add(a, &EvListener::Shout);
    changed.Add(&p, &Plain::Hear);
    const uint64_t lambda = Say(changed, "lambda");
    Say(changed, "other lambda");

    changed.Remove(a, &EvListener::Hear);  // not b's Hear, not a's Shout
    changed.Remove(&p, &Plain::Hear);
    changed.Remove(lambda);
    changed.Remove(b, &EvListener::Shout);  // never added: nothing happens
    changed.Raise(1);
    // Six were added and three removed; the survivors keep their relative order.
    EXPECT_EQ(g_heard.seen(), (std::vector<std::string>{"b 1", "a SHOUT 1", "other lambda 1"}));

    // Added twice, removed once: one call is left.
    g_heard.clear();
    // Drops the survivors of the first half, which would otherwise be heard in the next raise too.
    changed.Clear();
    changed.Add(a, &EvListener::Hear);
    changed.Add(a, &EvListener::Hear);
    changed.Remove(a, &EvListener::Hear);
    changed.Raise(2);
    EXPECT_EQ(g_heard.seen(), (std::vector<std::string>{"a 2"}));
}

TEST_F(Events, CallbacksMayChangeTheListWhileItIsRaised) {
    struct Case {
        const char* name;
        std::vector<std::string> first;  // heard in the raise where the change happens
        std::vector<std::string> second;
    };
    const Case cases[] = {
        {"removes a later one", {"one 1", "changer 1", "three 1"}, {"one 2", "changer 2", "three 2"}},
        {"removes an earlier one", {"one 1", "changer 1", "two 1", "three 1"}, {"changer 2", "two 2", "three 2"}},
        {"removes itself", {"one 1", "changer 1", "two 1", "three 1"}, {"one 2", "two 2", "three 2"}},
        {"adds one", {"one 1", "changer 1", "two 1", "three 1"},
         {"one 2", "changer 2", "two 2", "three 2", "new 2"}},
        {"clears all", {"one 1", "changer 1"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_heard.clear();
        mk::Event<int> ev;
        const uint64_t one = Say(ev, "one");
        uint64_t self = 0, two = 0;
        bool done = false;
        // A std::string, so that the comparisons below compare text and not pointers.
        const std::string what = c.name;
        // Captures by reference because `self` and `two` receive their ids only after this lambda
        // has been built; it reads them when raised.
        self = ev.Add([&](int n) {
            g_heard.Note("changer " + std::to_string(n));
            // The change is made in the first raise alone, so the second raise shows just its
            // lasting effect.
            if (done) return;
            done = true;
            if (what == "removes a later one") ev.Remove(two);
            if (what == "removes an earlier one") ev.Remove(one);
            // The checks that follow still read the captures, so the event must keep a removed
            // callback alive until it returns.
            if (what == "removes itself") ev.Remove(self);
            if (what == "adds one") Say(ev, "new");
            if (what == "clears all") ev.Clear();
        });
        two = Say(ev, "two");
        Say(ev, "three");
        ev.Raise(1);
        // An addition waits for the next raise: "new" is missing here and comes last in the second
        // list. A removal counts at once, so "two" is already skipped here.
        EXPECT_EQ(g_heard.seen(), c.first);
        g_heard.clear();
        ev.Raise(2);
        EXPECT_EQ(g_heard.seen(), c.second);
    }
}

// A callback that raises the same event again: the inner raise sees the list as it is then,
// and what it removes stays uncalled for the rest of the outer raise.
TEST_F(Events, ARaiseInsideARaiseSeesTheListAsItIsThen) {
    mk::Event<int> ev;
    uint64_t late = 0, victim = 0;
    ev.Add([&](int n) {
        g_heard.Note("outer " + std::to_string(n));
        // Only the raise with 1 goes deeper; without this the inner raise would recurse without
        // end.
        if (n != 1) return;
        late = Say(ev, "late");
        ev.Raise(2);
    });
    victim = ev.Add([&](int n) {
        g_heard.Note("victim " + std::to_string(n));
        ev.Remove(victim);
    });
    Say(ev, "last");
    ev.Raise(1);
    // The inner raise with 2 runs to its end first and includes "late", added just before it. Back
    // in the outer raise, "victim" has been removed and "late" is too new, so only "last 1"
    // remains.
    EXPECT_EQ(g_heard.seen(), (std::vector<std::string>{"outer 1", "outer 2", "victim 2", "last 2", "late 2", "last 1"}));
    EXPECT_EQ(ev.Count(), 3u);
    g_heard.clear();
    ev.Remove(late);
    ev.Raise(3);
    EXPECT_EQ(g_heard.seen(), (std::vector<std::string>{"outer 3", "last 3"}));
    EXPECT_EQ(ev.Count(), 2u);
}

TEST_F(Events, SubscribersWhoseObjectIsDestroyedAreDropped) {
    EvListener* a = Listener("a");
    EvListener* b = Listener("b");
    EvListener* c = Listener("c");
    changed.Add(a, &EvListener::Hear);
    changed.Add(b, &EvListener::Hear);
    changed.Add(c, &EvListener::Hear);
    // A second subscription for b, so that both entries have to go with its object.
    changed.Add(b, &EvListener::Shout);

    engine.Destroy(&b->object());
    changed.Raise(1);  // destruction waits for the end of the frame
    EXPECT_EQ(g_heard.seen(), (std::vector<std::string>{"a 1", "b 1", "c 1", "b SHOUT 1"}));
    engine.Frame();
    g_heard.clear();
    changed.Raise(2);
    EXPECT_EQ(g_heard.seen(), (std::vector<std::string>{"a 2", "c 2"}));
    EXPECT_EQ(changed.Count(), 2u);

    // Destroyed by an earlier subscriber in the middle of a raise: the later one is skipped.
    g_heard.clear();
    mk::Event<int> ev;
    // Unlike Destroy, this takes effect inside the raise, before c's turn comes. It records
    // nothing itself, so only a is heard.
    ev.Add([&](int) { engine.DestroyImmediate(&c->object()); });
    ev.Add(c, &EvListener::Hear);
    ev.Add(a, &EvListener::Hear);
    ev.Raise(3);
    EXPECT_EQ(g_heard.seen(), (std::vector<std::string>{"a 3"}));
}

TEST_F(Events, RaisingAnEmptyEventDoesNothing) {
    mk::Event<> none;
    EXPECT_TRUE(none.Empty());
    none.Raise();
    const uint64_t id = none.Add([] { g_heard.Note("heard"); });
    // Takes the event back to empty after use, so the second raise covers an emptied list and the
    // first a never-filled one.
    none.Remove(id);
    none.Raise();
    EXPECT_TRUE(none.Empty());
    EXPECT_TRUE(g_heard.empty());
}

}  // namespace
