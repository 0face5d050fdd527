// Look-ups on a scene object and its hierarchy: its own components, its parents' and its
// children's, by the component's own type, a base or an interface it implements.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/reflect.h"
#include "support/call_recorder.h"
#include "support/noting_component.h"

namespace {

using Calls = std::vector<std::string>;
// The recorder is the template argument of NotingComponent, so it has to live at namespace scope
// rather than inside the fixture. One object therefore collects the calls of every test here, and
// the fixture empties it before and after each one.
mk::testing::CallRecorder g_calls;

Calls Take() { return g_calls.Take(); }

using LkBase = mk::testing::NotingComponent<g_calls>;

// The three Lk classes are siblings under LkBase. A search by LkBase can match any of them, while
// a search by one of them must pass over the other two.
class LkFirst : public LkBase {
    MK_TYPE(LkFirst)
};
class LkMiddle : public LkBase {
    MK_TYPE(LkMiddle)
};
class LkLast : public LkBase {
    MK_TYPE(LkLast)
};
void LkFirst::Reflect(mk::TypeBuilder<LkFirst>&) {}
void LkMiddle::Reflect(mk::TypeBuilder<LkMiddle>&) {}
void LkLast::Reflect(mk::TypeBuilder<LkLast>&) {}

class Lookups : public ::testing::Test {
protected:
    // Runs again before each test, so the same types are registered repeatedly with the same
    // numbers. Clearing the calls comes last, so a test starts with an empty record.
    void SetUp() override {
        mk::RegisterComponent<LkFirst>(-10);
        mk::RegisterComponent<LkMiddle>(0);
        mk::RegisterComponent<LkLast>(10);
        g_calls.clear();
    }
    void TearDown() override { g_calls.clear(); }
    // GoogleTest builds a new fixture for each test, so the engine starts without objects from an
    // earlier one. It is destroyed after TearDown has run; whatever the components note at that
    // point is wiped by the next SetUp.
    mk::Engine engine;
};


// Puts the same types at several depths, so that most look-ups have a wrong candidate close to the
// right one. The expected pointers depend on the order in which objects and components are
// created.
TEST_F(Lookups, OnTheObjectItsParentsAndItsChildren) {
    // root(First, Middle) -> hidden(inactive: Last) -> hiddenLeaf(Middle)
    //                     -> mid(Middle)           -> leaf(Last)
    mk::SceneObject* root = engine.CreateObject("root");
    mk::SceneObject* hidden = engine.CreateObject("hidden", root);
    mk::SceneObject* hiddenLeaf = engine.CreateObject("hiddenLeaf", hidden);
    // Created after hidden, so a depth-first walk from root goes through hidden's whole branch
    // before it reaches mid. The expected results with inactive objects rely on that order.
    mk::SceneObject* mid = engine.CreateObject("mid", root);
    mk::SceneObject* leaf = engine.CreateObject("leaf", mid);
    auto* rootFirst = root->AddComponent<LkFirst>();
    auto* rootMiddle = root->AddComponent<LkMiddle>();
    auto* hiddenLast = hidden->AddComponent<LkLast>();
    auto* hiddenLeafMiddle = hiddenLeaf->AddComponent<LkMiddle>();
    auto* midMiddle = mid->AddComponent<LkMiddle>();
    auto* leafLast = leaf->AddComponent<LkLast>();
    // Switches off only hidden. hiddenLeaf keeps its own active flag and is inactive just through
    // its parent, the case that the look-ups starting from hiddenLeaf examine.
    hidden->SetActive(false);

    // On the object itself, by exact type and by base.
    EXPECT_EQ(root->GetComponent<LkMiddle>(), rootMiddle);
    EXPECT_EQ(root->GetComponent<LkLast>(), nullptr);
    // Both components of root derive from LkBase; the single form gives the one added first, and
    // the list form keeps the order of adding.
    EXPECT_EQ(root->GetComponent<LkBase>(), rootFirst);
    EXPECT_EQ(root->GetComponents<LkBase>(), (std::vector<LkBase*>{rootFirst, rootMiddle}));
    EXPECT_EQ(root->FindComponentByTypeName("LkMiddle"), rootMiddle);
    EXPECT_EQ(root->FindComponentByTypeName("LkLast"), nullptr);

    // Parents: the object itself first, then the nearest ancestor.
    EXPECT_EQ(leaf->GetComponentInParent<LkLast>(), leafLast);
    // leaf has no LkMiddle, while both mid and root have one. The nearer ancestor has to win.
    EXPECT_EQ(leaf->GetComponentInParent<LkMiddle>(), midMiddle);
    EXPECT_EQ(leaf->GetComponentInParent<LkFirst>(), rootFirst);
    // The search only climbs: the LkLast on leaf lies below mid, and the one on hidden belongs to
    // a sibling branch, so neither counts.
    EXPECT_EQ(mid->GetComponentInParent<LkLast>(), nullptr);

    // Children: depth first, inactive objects only when asked.
    EXPECT_EQ(root->GetComponentInChildren<LkMiddle>(), rootMiddle);
    // hiddenLast comes earlier in the depth-first order but is inactive, so the search moves on to
    // leaf. With inactive objects included, the next check gets hiddenLast instead.
    EXPECT_EQ(root->GetComponentInChildren<LkLast>(), leafLast);
    EXPECT_EQ(root->GetComponentInChildren<LkLast>(true), hiddenLast);
    // The starting object gets no exception: hidden carries an LkLast itself, yet it is found only
    // when inactive objects are asked for.
    EXPECT_EQ(hidden->GetComponentInChildren<LkLast>(), nullptr);
    EXPECT_EQ(hidden->GetComponentInChildren<LkLast>(true), hiddenLast);
    EXPECT_EQ(hiddenLeaf->GetComponentInChildren<LkMiddle>(), nullptr);  // active itself, parent not
    EXPECT_EQ(root->GetComponentsInChildren<LkMiddle>(), (std::vector<LkMiddle*>{rootMiddle, midMiddle}));
    EXPECT_EQ(root->GetComponentsInChildren<LkMiddle>(true),
              (std::vector<LkMiddle*>{rootMiddle, hiddenLeafMiddle, midMiddle}));
    // The single and the list form follow one rule: under an inactive parent neither finds
    // anything unless asked for inactive ones.
    for (mk::SceneObject* from : {root, hidden, hiddenLeaf, mid, leaf}) {
        SCOPED_TRACE(from->name());
        for (bool includeInactive : {false, true}) {
            const auto all = from->GetComponentsInChildren<LkBase>(includeInactive);
            // The list form serves as the reference for the single form. From root with inactive
            // objects included, the list has six entries and its front is rootFirst; from hidden
            // without them it is empty, so the single form must give null.
            EXPECT_EQ(from->GetComponentInChildren<LkBase>(includeInactive), all.empty() ? nullptr : all.front());
        }
    }
    EXPECT_EQ(hiddenLeaf->GetComponentsInChildren<LkMiddle>(), std::vector<LkMiddle*>{});
    EXPECT_EQ(hiddenLeaf->GetComponentsInChildren<LkMiddle>(true), std::vector<LkMiddle*>{hiddenLeafMiddle});

    // Engine-wide searches see active objects only.
    EXPECT_EQ(engine.FindObject("leaf"), leaf);
    EXPECT_EQ(engine.FindObject("hidden"), nullptr);
    EXPECT_EQ(engine.FindObject("hiddenLeaf"), nullptr);
    EXPECT_EQ(engine.FindComponents<LkLast>(), (std::vector<LkLast*>{leafLast}));
    EXPECT_EQ(engine.FindComponent<LkMiddle>(), rootMiddle);
}

TEST_F(Lookups, TemplatesAreSearchableButNotPartOfTheWorld) {
    mk::SceneObject* prefab = engine.CreateTemplateObject("prefab");
    mk::SceneObject* part = engine.CreateTemplateObject("part", prefab);
    auto* partLast = part->AddComponent<LkLast>();
    // A template object is not active in the hierarchy, as checked below, yet this search finds
    // its component without asking for inactive ones. That differs from the hidden branch in the
    // test above.
    EXPECT_EQ(prefab->GetComponentInChildren<LkLast>(), partLast);
    EXPECT_EQ(prefab->GetComponentsInChildren<LkLast>(), std::vector<LkLast*>{partLast});
    EXPECT_FALSE(part->activeInHierarchy());
    EXPECT_EQ(engine.FindObject("part"), nullptr);
    EXPECT_EQ(engine.FindComponent<LkLast>(), nullptr);
    EXPECT_EQ(engine.ObjectCount(), 0u);
    EXPECT_TRUE(engine.RootObjects().empty());
    // Two frames give lifecycle calls a chance to happen, so the empty record afterwards also
    // covers the frame loop and not just the creation of the objects.
    engine.RunFrames(2);
    EXPECT_EQ(Take(), Calls{});  // templates get no lifecycle calls
}

// An interface that is no component type, which some components also implement.
class LkCounted {
public:
    virtual ~LkCounted() = default;
    virtual int number() const = 0;
};
// Each N makes a separate class, which gives many component types from one definition. With two
// base classes, the LkCounted part of an object is not at the address of its LkBase part, so a
// look-up by interface has to return an adjusted pointer.
template <int N>
class LkNumbered : public LkBase, public LkCounted {
public:
    // The string is static so that the returned pointer stays valid after the call. Each N has its
    // own copy; N = 7 gives "LkNumbered7".
    static const char* StaticTypeName() {
        static const std::string name = "LkNumbered" + std::to_string(N);
        return name.c_str();
    }
    const mk::TypeInfo& type() const override { return mk::TypeOf<LkNumbered>(); }
    static void Reflect(mk::TypeBuilder<LkNumbered>&) {}
    int number() const override { return N; }
};

// Expects the type on the holder, from the child by way of its parent, and not on the child
// itself. The found pointer is converted to LkBase for the comparison with `added`.
template <int N>
void CheckNumbered(const mk::SceneObject& holder, const mk::SceneObject& child, const LkBase* added) {
    SCOPED_TRACE(N);
    EXPECT_EQ(holder.GetComponent<LkNumbered<N>>(), added);
    EXPECT_EQ(child.GetComponentInParent<LkNumbered<N>>(), added);
    EXPECT_EQ(child.GetComponent<LkNumbered<N>>(), nullptr);
}

// Forty component types on one object, more than the look-ups keep answers for at once, so
// types share the kept answers: every look-up, asked twice, finds exactly what the class tree says.
TEST_F(Lookups, ManyTypesEachFoundByItsOwnTypeItsBaseAndAnInterface) {
    constexpr int kTypes = 40;
    mk::SceneObject* o = engine.CreateObject("many");
    mk::SceneObject* child = engine.CreateObject("child", o);
    std::vector<LkBase*> added;
    std::vector<LkCounted*> counted;
    // The comma folds run from left to right, so added[N] is the component of type N and
    // counted[N] is the same object seen as LkCounted. LkBase and LkCounted are unrelated, so the
    // pointer goes down to LkNumbered<N> before it is converted to the interface.
    auto addAll = [&]<int... N>(std::integer_sequence<int, N...>) {
        (mk::RegisterComponent<LkNumbered<N>>(0), ...);
        ((added.push_back(o->AddComponent<LkNumbered<N>>()), counted.push_back(static_cast<LkNumbered<N>*>(added.back()))), ...);
    };
    addAll(std::make_integer_sequence<int, kTypes>{});
    auto* middle = child->AddComponent<LkMiddle>();
    auto checkAll = [&]<int... N>(std::integer_sequence<int, N...>) {
        (CheckNumbered<N>(*o, *child, added[N]), ...);
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        checkAll(std::make_integer_sequence<int, kTypes>{});
        EXPECT_EQ(o->GetComponent<LkBase>(), added.front());
        EXPECT_EQ(o->GetComponents<LkBase>(), added);
        EXPECT_EQ(o->GetComponent<LkMiddle>(), nullptr);
        EXPECT_EQ(o->GetComponentInChildren<LkMiddle>(), middle);
        EXPECT_EQ(o->GetComponents<LkCounted>(), counted);
        ASSERT_NE(o->GetComponent<LkCounted>(), nullptr);
        // Calls through the interface pointer, which works only if the look-up adjusted it to the
        // LkCounted part. The first component added has N = 0.
        EXPECT_EQ(o->GetComponent<LkCounted>()->number(), 0);
        EXPECT_EQ(child->GetComponent<LkCounted>(), nullptr);
        // Every component derives from mk::Component, so the count is the 40 on the object plus
        // the LkMiddle on its child, 41.
        EXPECT_EQ(o->GetComponentsInChildren<mk::Component>().size(), static_cast<size_t>(kTypes + 1));
    }
}

}  // namespace
