// One trigger stay's delivery while its first receiver changes the receivers that come after it:
// switched off, destroyed at once, added, or the other side's collider dropped. The steps are
// run straight through the physics module, outside the engine's frame, so that an immediate
// destruction frees what it destroys in the middle of the delivery.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "physics_fixture.h"

namespace physics_test {
namespace {

// Writes its name into a shared list at every stay it hears, and runs `once` at the first one
// after it was set.
class NamedStay : public mk::Component {
    MK_TYPE(NamedStay)
public:
    std::string name;
    std::vector<std::string>* heard = nullptr;
    std::function<void()> once;
    void OnTriggerStay(mk::Collider&) override {
        heard->push_back(name);
        if (!once) return;
        auto run = std::move(once);
        once = nullptr;
        run();
    }
};
void NamedStay::Reflect(mk::TypeBuilder<NamedStay>&) {}

// Hears enters and leaves only: it has no handler for stays.
class EntersOnly : public mk::Component {
    MK_TYPE(EntersOnly)
public:
    void OnTriggerEnter(mk::Collider&) override {}
};
void EntersOnly::Reflect(mk::TypeBuilder<EntersOnly>&) {}

using Names = std::vector<std::string>;

class StayDelivery : public PhysicsTest {
protected:
    StayDelivery() {
        mk::RegisterComponent<NamedStay>();
        mk::RegisterComponent<EntersOnly>();
        zone = Make("Zone", Shape::Box, vec3(0), 2.0f, true);  // made first: its side hears first
        mover = Make("Mover", Shape::Sphere, vec3(0), 1.0f, false, Body::Kinematic);
        Hearer(zone, "zone");
    }
    NamedStay* Hearer(mk::SceneObject* o, const std::string& name) {
        auto* h = o->AddComponent<NamedStay>();
        h->name = name;
        h->heard = &heard;
        return h;
    }
    // One physics step with its delivery; what was heard in it.
    Names Step() {
        heard.clear();
        physics->FixedStep(engine, kStep);
        return heard;
    }

    mk::SceneObject* zone = nullptr;
    mk::SceneObject* mover = nullptr;
    Names heard;
};

struct MidStayCase {
    const char* name;
    // What the mover's first receiver does in its stay: to the receiver after it, the mover,
    // the zone.
    std::function<void(mk::Engine&, NamedStay& victim, mk::SceneObject& mover, mk::SceneObject& zone)> act;
    Names during, after;
};

class MidStay : public StayDelivery, public ::testing::WithParamInterface<MidStayCase> {};

// The receivers of each side are those the event started with, whatever happens to either
// collider meanwhile; one destroyed before its turn is passed over, and once either object is
// destroyed nobody else hears the event. The next step sees the change.
TEST_P(MidStay, LaterReceiversHearWhatTheEventStartedWith) {
    const MidStayCase& c = GetParam();
    NamedStay* actor = Hearer(mover, "actor");
    NamedStay* victim = Hearer(mover, "victim");
    Hearer(mover, "tail");
    engine.RunFrames(2);  // enter, then a stay: every list is made
    const Names all{"zone", "actor", "victim", "tail"};
    ASSERT_EQ(Step(), all);

    actor->once = [&] { c.act(engine, *victim, *mover, *zone); };
    EXPECT_EQ(Step(), c.during);
    EXPECT_EQ(Step(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, MidStay,
    ::testing::Values(
        MidStayCase{"NextSwitchedOff", [](mk::Engine&, NamedStay& v, mk::SceneObject&, mk::SceneObject&) { v.SetEnabled(false); },
                    {"zone", "actor", "victim", "tail"}, {"zone", "actor", "tail"}},
        MidStayCase{"NextDestroyedAtOnce", [](mk::Engine& e, NamedStay& v, mk::SceneObject&, mk::SceneObject&) { e.DestroyImmediate(&v); },
                    {"zone", "actor", "tail"}, {"zone", "actor", "tail"}},
        MidStayCase{"OneAdded",
                    [](mk::Engine&, NamedStay& v, mk::SceneObject& mover, mk::SceneObject&) {
                        auto* late = mover.AddComponent<NamedStay>();
                        late->name = "late";
                        late->heard = v.heard;
                    },
                    {"zone", "actor", "victim", "tail"}, {"zone", "actor", "victim", "tail", "late"}},
        MidStayCase{"ItselfDestroyedAtOnce",
                    [](mk::Engine& e, NamedStay& v, mk::SceneObject& mover, mk::SceneObject&) {
                        // The actor is the mover's first NamedStay; the victim comes right after.
                        for (const auto& comp : mover.components())
                            if (auto* h = dynamic_cast<NamedStay*>(comp.get()); h && h != &v) {
                                e.DestroyImmediate(h);
                                break;
                            }
                    },
                    {"zone", "actor", "victim", "tail"}, {"zone", "victim", "tail"}},
        MidStayCase{"OtherSideSwitchedOff",
                    [](mk::Engine&, NamedStay&, mk::SceneObject&, mk::SceneObject& zone) {
                        zone.GetComponent<mk::Collider>()->SetEnabled(false);
                    },
                    {"zone", "actor", "victim", "tail"}, {}},
        MidStayCase{"OtherSideDestroyedAtOnce",
                    [](mk::Engine& e, NamedStay&, mk::SceneObject&, mk::SceneObject& zone) { e.DestroyImmediate(&zone); },
                    {"zone", "actor"}, {}},
        MidStayCase{"OwnSideDestroyedAtOnce",
                    [](mk::Engine& e, NamedStay&, mk::SceneObject& mover, mk::SceneObject&) { e.DestroyImmediate(&mover); },
                    {"zone", "actor"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// More receivers than fit the delivery's mask of those that take stays: every one that has a
// handler hears every stay, in the object's order, and the ones without are left out.
TEST_F(StayDelivery, AnObjectWithManyReceiversHearsInItsOrder) {
    Names expected{"zone"};
    for (int i = 0; i < 70; ++i) {
        if (i % 9 == 4) {
            mover->AddComponent<EntersOnly>();
            continue;
        }
        const std::string name = "r" + std::to_string(i);
        Hearer(mover, name);
        expected.push_back(name);
    }
    engine.RunFrames(2);
    EXPECT_EQ(Step(), expected);
    EXPECT_EQ(Step(), expected);
}

// A crowd inside a trigger that changes now and then: between steps where nothing changes
// (when the step's pairs come out as the step before's), and steps where a collider goes, a new
// one comes (maybe in the memory the old one had) and one walks out, each step's events are
// that step's, in the order of the pairs.
TEST_F(StayDelivery, EachStepsEventsFollowTheCrowdInPairOrder) {
    mover->transform().SetPosition(vec3(20, 0, 0));  // the fixture's mover keeps out of it
    auto make = [&](const char* name) { return Make(name, Shape::Sphere, vec3(0.3f, 0, 0), 0.5f, false, Body::Kinematic); };
    mk::SceneObject* m1 = make("m1");
    mk::SceneObject* m2 = make("m2");
    make("m3");
    ContactLog* zoneLog = Log(zone);
    const std::vector<std::pair<std::function<void()>, Names>> steps{
        {[] {}, {"enter m1", "enter m2", "enter m3"}},
        {[] {}, {"stay m1", "stay m2", "stay m3"}},
        {[] {}, {"stay m1", "stay m2", "stay m3"}},
        {[&] {
             engine.DestroyImmediate(m2);
             make("m4");
         },
         {"stay m1", "stay m3", "enter m4"}},
        {[] {}, {"stay m1", "stay m3", "stay m4"}},
        {[&] { m1->transform().SetPosition(vec3(8, 0, 0)); }, {"leave m1", "stay m3", "stay m4"}},
        {[] {}, {"stay m3", "stay m4"}},
        {[] {}, {"stay m3", "stay m4"}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].first();
        engine.Frame();
        EXPECT_EQ(zoneLog->Take(), steps[i].second) << "step " << i;
    }
}

}  // namespace
}  // namespace physics_test
