// Cloning templates and live objects: what is copied, where references end up, and when the
// copy's components get their lifecycle calls.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "support/call_recorder.h"
#include "platform/reflect.h"

namespace {

// Global because the components write to it from their lifecycle calls without knowing the
// fixture. It outlives the single test, so the fixture has to clear it.
mk::testing::CallRecorder g_calls;

// A plain record, not a component: it puts a reference one level deeper, inside a struct inside a
// list, where the clone must still find and redirect it.
struct ClLink {
    static const char* StaticTypeName() { return "ClLink"; }
    static void Reflect(mk::TypeBuilder<ClLink>& b);
    mk::Ref<mk::SceneObject> node;
    int32_t weight = 0;
};
void ClLink::Reflect(mk::TypeBuilder<ClLink>& b) { b.Field("node", &ClLink::node).Field("weight", &ClLink::weight); }

// Holds plain values next to references in several shapes: single, in a list and in a list of
// records, to objects as well as components. Its lifecycle calls go to g_calls.
class ClHolder : public mk::Component {
    MK_TYPE(ClHolder)
public:
    int32_t count = 0;
    float speed = 0;
    std::string label;
    std::vector<int32_t> numbers;
    mk::Ref<mk::SceneObject> target;
    mk::Ref<ClHolder> peer;
    std::vector<mk::Ref<mk::SceneObject>> targets;
    std::vector<mk::Ref<ClHolder>> peers;
    std::vector<ClLink> links;

    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnFirstFrame() override { Note("first"); }
    void OnDisable() override { Note("disable"); }

private:
    // Writes entries such as "Live:create". A copy keeps its original's name, so the entry cannot
    // tell the two apart; tests that start from a live object clear the recorder before cloning.
    void Note(const char* what) { g_calls.Note(object().name() + ":" + what); }
};
// Cloning works from the fields listed here. A new member that should be carried over to copies
// has to be added to this list as well.
void ClHolder::Reflect(mk::TypeBuilder<ClHolder>& b) {
    b.Field("count", &ClHolder::count)
        .Field("speed", &ClHolder::speed)
        .Field("label", &ClHolder::label)
        .Field("numbers", &ClHolder::numbers)
        .Field("target", &ClHolder::target)
        .Field("peer", &ClHolder::peer)
        .Field("targets", &ClHolder::targets)
        .Field("peers", &ClHolder::peers)
        .Field("links", &ClHolder::links);
}

// Clones `spawn` from its OnEnable, once: a clone made while another clone is being switched on.
class ClSpawner : public mk::Component {
    MK_TYPE(ClSpawner)
public:
    // Refers to a template outside the spawner's own hierarchy, so copies of the spawner keep
    // pointing at that same template.
    mk::Ref<mk::SceneObject> spawn;
    mk::SceneObject* spawned = nullptr;  // not reflected: each copy starts without one

    void OnEnable() override {
        // The check on `spawned` keeps a later disable and enable from making a second clone.
        if (spawn && !spawned) spawned = engine().Clone(*spawn);
    }
};
void ClSpawner::Reflect(mk::TypeBuilder<ClSpawner>& b) { b.Field("spawn", &ClSpawner::spawn); }

class Clone : public ::testing::Test {
protected:
    void SetUp() override {
        mk::RegisterComponent<ClHolder>();
        mk::RegisterComponent<ClSpawner>();
        // Drops whatever was noted after the last TearDown: the engine is a fixture member and is
        // destroyed only after TearDown has run.
        g_calls.clear();
    }
    void TearDown() override { g_calls.clear(); }
    mk::Engine engine;
};

// Compares component by component, so Euler angles must come back in the same form they were set,
// not as another triple for the same rotation.
void ExpectVec(const mk::vec3& a, const mk::vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(Clone, CopiesObjectsAndFieldsDeeply) {
    mk::SceneObject* prefab = engine.CreateTemplateObject("Tower");
    prefab->SetTag("Turret");
    prefab->SetLayer(7);
    prefab->SetContentId("tower");
    prefab->transform().SetLocalPosition({1, 2, 3});
    prefab->transform().SetLocalEulerAngles({0, 90, 0});
    prefab->transform().SetLocalScale({2, 2, 2});
    mk::SceneObject* barrel = engine.CreateTemplateObject("Barrel", prefab);
    // The inactive child and the disabled component on it check that both switches are copied as
    // they are, not reset to on.
    barrel->SetActive(false);
    auto* h = prefab->AddComponent<ClHolder>();
    h->count = 5;
    h->speed = 2.5f;
    h->label = "cannon";
    h->numbers = {3, 1, 4};
    auto* off = barrel->AddComponent<ClHolder>();
    off->SetEnabled(false);

    mk::SceneObject* copy = engine.Clone(*prefab);
    ASSERT_NE(copy, nullptr);
    // A different object is required before the values are compared; if Clone returned the
    // template itself, most of the checks below would pass.
    ASSERT_NE(copy, prefab);
    EXPECT_FALSE(copy->isTemplate());
    EXPECT_TRUE(prefab->isTemplate());
    EXPECT_EQ(copy->name(), "Tower");
    EXPECT_EQ(copy->tag(), "Turret");
    EXPECT_EQ(copy->layer(), 7);
    EXPECT_EQ(copy->contentId(), "tower");
    ExpectVec(copy->transform().localPosition(), {1, 2, 3});
    ExpectVec(copy->transform().localEulerAngles(), {0, 90, 0});
    ExpectVec(copy->transform().localScale(), {2, 2, 2});
    ASSERT_EQ(copy->transform().childCount(), 1u);
    mk::SceneObject& barrelCopy = copy->transform().GetChild(0)->object();
    EXPECT_EQ(barrelCopy.name(), "Barrel");
    EXPECT_FALSE(barrelCopy.activeSelf());
    // The template still has one child, so the copied barrel was attached to the copy and not to
    // the original.
    EXPECT_EQ(prefab->transform().childCount(), 1u);

    auto* hc = copy->GetComponent<ClHolder>();
    ASSERT_NE(hc, nullptr);
    ASSERT_NE(hc, h);
    EXPECT_EQ(hc->count, 5);
    EXPECT_EQ(hc->speed, 2.5f);
    EXPECT_EQ(hc->label, "cannon");
    EXPECT_EQ(hc->numbers, (std::vector<int32_t>{3, 1, 4}));
    // Changes the copy's list and text and then reads the original's, which would show the change
    // if the two shared storage.
    hc->numbers.push_back(9);
    hc->label += "!";
    EXPECT_EQ(h->numbers, (std::vector<int32_t>{3, 1, 4}));
    EXPECT_EQ(h->label, "cannon");
    auto* offCopy = barrelCopy.GetComponent<ClHolder>();
    ASSERT_NE(offCopy, nullptr);
    EXPECT_FALSE(offCopy->enabled());

    EXPECT_EQ(engine.ObjectCount(), 2u);  // the copy and its child; the template is not counted
}

TEST_F(Clone, ReferencesIntoTheCopiedHierarchyFollowTheCopy) {
    // Template R with child C; O lives outside the template.
    mk::SceneObject* r = engine.CreateTemplateObject("R");
    mk::SceneObject* c = engine.CreateTemplateObject("C", r);
    mk::SceneObject* o = engine.CreateObject("O");
    auto* hr = r->AddComponent<ClHolder>();
    auto* hc = c->AddComponent<ClHolder>();
    auto* ho = o->AddComponent<ClHolder>();
    hr->target = c;
    hr->peer = hc;
    // One entry for each outcome: a child and the root itself must be redirected, the outside
    // object kept, and the null left null. The checks below read the list by index, so the order
    // matters.
    hr->targets = {c, o, r, nullptr};
    hr->peers = {hc, ho, hr};
    hr->links = {{c, 1}, {o, 2}};
    // References also run upwards, from child to root, so redirecting them needs the copies of
    // both objects, whichever was made first.
    hc->target = r;
    hc->peer = ho;

    mk::SceneObject* r2 = engine.Clone(*r);
    ASSERT_EQ(r2->transform().childCount(), 1u);
    mk::SceneObject* c2 = &r2->transform().GetChild(0)->object();
    auto* hr2 = r2->GetComponent<ClHolder>();
    auto* hc2 = c2->GetComponent<ClHolder>();
    // Stops here if a component is missing, since the table below dereferences both pointers while
    // it is being built.
    ASSERT_TRUE(hr2 && hc2);

    // Uses the common base Object so that references to scene objects and to components fit in one
    // table. The comparison is by address, so an equal but different object fails.
    struct Check {
        const char* what;
        const mk::Object* actual;
        const mk::Object* expected;
    };
    const std::vector<Check> checks{
        {"object ref inside", hr2->target.get(), c2},
        {"component ref inside", hr2->peer.get(), hc2},
        {"list: child", hr2->targets.at(0).get(), c2},
        {"list: outside object", hr2->targets.at(1).get(), o},
        {"list: the root itself", hr2->targets.at(2).get(), r2},
        {"list: empty stays empty", hr2->targets.at(3).get(), nullptr},
        {"component list: inside", hr2->peers.at(0).get(), hc2},
        {"component list: outside", hr2->peers.at(1).get(), ho},
        {"component list: itself", hr2->peers.at(2).get(), hr2},
        {"record in list: inside", hr2->links.at(0).node.get(), c2},
        {"record in list: outside", hr2->links.at(1).node.get(), o},
        {"child back to the root", hc2->target.get(), r2},
        {"child to outside component", hc2->peer.get(), ho},
        // The template keeps its own references.
        {"template ref", hr->target.get(), c},
        {"template component ref", hr->peer.get(), hc},
        {"template list", hr->targets.at(2).get(), r},
        {"template child ref", hc->target.get(), r},
    };
    for (const Check& ch : checks) EXPECT_EQ(ch.actual, ch.expected) << ch.what;
    EXPECT_EQ(hr2->links.at(0).weight, 1);
    EXPECT_EQ(hr2->links.at(1).weight, 2);
}

TEST_F(Clone, ALiveObjectIsCopiedWithItsCurrentValues) {
    mk::SceneObject* live = engine.CreateObject("Live");
    mk::SceneObject* part = engine.CreateObject("Part", live);
    auto* h = live->AddComponent<ClHolder>();
    // Lets the original go through its first frame, so that the clone is made from an object that
    // is already running.
    engine.Frame();
    h->count = 42;
    h->target = part;
    // A component that refers to itself must end up referring to its own copy, not to the
    // original.
    h->peer = h;
    // Removes the original's own calls, which carry the same name as the copy's would.
    g_calls.clear();

    mk::SceneObject* copy = engine.Clone(*live);
    auto* hc = copy->GetComponent<ClHolder>();
    ASSERT_NE(hc, nullptr);
    EXPECT_EQ(hc->count, 42);
    EXPECT_EQ(hc->target.get(), &copy->transform().GetChild(0)->object());
    EXPECT_EQ(hc->peer.get(), hc);
    EXPECT_EQ(h->target.get(), part);
    // An active original gives an active copy, created and enabled at once.
    EXPECT_TRUE(copy->activeInHierarchy());
    // No "first" entry yet: that call waits for a frame, and none has run since the clone. Part
    // has no holder and so adds nothing.
    EXPECT_EQ(g_calls.seen(), (std::vector<std::string>{"Live:create", "Live:enable"}));
    EXPECT_EQ(copy->transform().parent(), nullptr);
}

TEST_F(Clone, AnInactiveTemplateGivesAnInactiveCopyWithNoCallsUntilActivated) {
    mk::SceneObject* prefab = engine.CreateTemplateObject("Sleepy");
    prefab->SetActive(false);
    prefab->AddComponent<ClHolder>();
    mk::SceneObject* awake = engine.CreateTemplateObject("Awake");
    // The second case: an inactive child under an active root, where the copy wakes only in part.
    mk::SceneObject* napping = engine.CreateTemplateObject("Napping", awake);
    napping->SetActive(false);
    awake->AddComponent<ClHolder>();
    napping->AddComponent<ClHolder>();

    mk::SceneObject* copy = engine.Clone(*prefab);
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_FALSE(copy->activeInHierarchy());
    // Three frames show that the calls are held back until activation, not merely until the next
    // frame.
    engine.RunFrames(3);
    EXPECT_TRUE(g_calls.empty());

    copy->SetActive(true);
    // Activation makes both calls at once, create before enable, without waiting for a frame; the
    // first-frame call follows in the frame below.
    EXPECT_EQ(g_calls.seen(), (std::vector<std::string>{"Sleepy:create", "Sleepy:enable"}));
    engine.Frame();
    EXPECT_EQ(g_calls.seen().back(), "Sleepy:first");
    g_calls.clear();

    mk::SceneObject* copy2 = engine.Clone(*awake);
    EXPECT_EQ(g_calls.seen(), (std::vector<std::string>{"Awake:create", "Awake:enable"}));
    mk::SceneObject& napCopy = copy2->transform().GetChild(0)->object();
    EXPECT_FALSE(napCopy.activeInHierarchy());
    g_calls.clear();
    // No frame has run since the clone, so the list shows just the child's create and enable, and
    // the root's are not repeated.
    napCopy.SetActive(true);
    EXPECT_EQ(g_calls.seen(), (std::vector<std::string>{"Napping:create", "Napping:enable"}));
}

TEST_F(Clone, PlacedCloneUnderAParentGetsTheWorldPoseAsked) {
    mk::SceneObject* prefab = engine.CreateTemplateObject("Shot");
    prefab->transform().SetLocalPosition({9, 9, 9});
    mk::SceneObject* parent = engine.CreateObject("Board");
    // The parent is moved, turned and scaled, so a world pose mistaken for a local one gives a
    // different result. For a world yaw of 45 under a parent yaw of 90, the copy's local yaw has
    // to be -45.
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetEulerAngles({0, 90, 0});
    parent->transform().SetLocalScale({2, 2, 2});

    const mk::quat want = mk::QuatFromEuler({0, 45, 0});
    mk::SceneObject* copy = engine.Clone(*prefab, {1, 2, 3}, want, parent);
    EXPECT_EQ(copy->transform().parent(), &parent->transform());
    ExpectVec(copy->transform().position(), {1, 2, 3});
    // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1;
    // the absolute value accepts both.
    EXPECT_NEAR(std::abs(glm::dot(copy->transform().rotation(), want)), 1.0f, 1e-5f);
    EXPECT_TRUE(copy->activeInHierarchy());
    ExpectVec(prefab->transform().localPosition(), {9, 9, 9});

    // This overload takes no pose, so the template's position counts as local and the copy's world
    // position depends on the parent.
    mk::SceneObject* plain = engine.Clone(*prefab, parent);
    ExpectVec(plain->transform().localPosition(), {9, 9, 9});  // local pose kept under the parent
}

// Every copy's references lead into that copy: the second clone of a template, and a clone
// made from an OnEnable while the outer copy is being switched on, never point at another copy.
TEST_F(Clone, ReferencesLeadIntoTheirOwnCopyInRepeatedAndNestedClones) {
    mk::SceneObject* inner = engine.CreateTemplateObject("Inner");
    mk::SceneObject* innerPart = engine.CreateTemplateObject("InnerPart", inner);
    inner->AddComponent<ClHolder>()->target = innerPart;
    mk::SceneObject* outer = engine.CreateTemplateObject("Outer");
    mk::SceneObject* outerPart = engine.CreateTemplateObject("OuterPart", outer);
    // Inner is not a child of Outer, so cloning Outer does not copy it directly; a copy appears
    // through the spawner's OnEnable, in the middle of the outer clone.
    outer->AddComponent<ClSpawner>()->spawn = inner;
    auto* partHolder = outerPart->AddComponent<ClHolder>();
    partHolder->target = outer;
    partHolder->peer = partHolder;

    struct Copy {
        mk::SceneObject* outer;
        mk::SceneObject* inner;
    };
    std::vector<Copy> copies;
    for (int i = 0; i < 3; ++i) {
        mk::SceneObject* o = engine.Clone(*outer);
        // `spawned` is already set here because OnEnable runs before Clone returns.
        copies.push_back({o, o->GetComponent<ClSpawner>()->spawned});
    }
    for (size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE("copy " + std::to_string(i));
        const Copy& c = copies[i];
        ASSERT_NE(c.inner, nullptr);
        EXPECT_NE(c.inner, inner);
        // Comparing with the earlier copies covers every pair once: copy 2 against 0 and 1, copy 1
        // against 0.
        for (size_t j = 0; j < i; ++j) EXPECT_NE(c.inner, copies[j].inner);
        EXPECT_EQ(c.outer->GetComponent<ClSpawner>()->spawn.get(), inner);  // outside the copy: kept
        mk::SceneObject& part = c.outer->transform().GetChild(0)->object();
        auto* holder = part.GetComponent<ClHolder>();
        // These would fail if the bookkeeping of the nested clone, or of an earlier round, leaked
        // into this one.
        EXPECT_EQ(holder->target.get(), c.outer);
        EXPECT_EQ(holder->peer.get(), holder);
        EXPECT_EQ(c.inner->GetComponent<ClHolder>()->target.get(), &c.inner->transform().GetChild(0)->object());
        EXPECT_TRUE(c.inner->activeInHierarchy());
    }
    // After three rounds the templates still refer to their own parts, so no clone has written
    // back into its source.
    EXPECT_EQ(partHolder->target.get(), outer);
    EXPECT_EQ(inner->GetComponent<ClHolder>()->target.get(), innerPart);
}

}  // namespace
