// Transforms: local and world pose through a hierarchy, re-parenting that keeps what the
// player sees, Euler angles in our axes, and turning to face a point.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace {

using mk::quat;
using mk::vec3;

void ExpectVec(const vec3& a, const vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
// Same rotation (q and -q are one rotation).
void ExpectRot(const quat& a, const quat& b) { EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f); }

quat Euler(float x, float y, float z) { return mk::QuatFromEuler({x, y, z}); }

class Transforms : public ::testing::Test {
protected:
    mk::Transform& Make(const std::string& name, mk::SceneObject* parent = nullptr) {
        return engine.CreateObject(name, parent)->transform();
    }
    mk::Engine engine;
};

TEST_F(Transforms, EulerAnglesFollowOurAxes) {
    struct Case {
        vec3 euler;
        vec3 forward;
        vec3 up;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},    // yaw turns forward to the right
        {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},   // pitch 90 looks down
        {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},   // roll leans up to the left
        {{90, 90, 0}, {0, -1, 0}, {1, 0, 0}},  // pitch first, then yaw
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        mk::Transform& t = Make("t");
        t.SetEulerAngles(c.euler);
        ExpectVec(t.forward(), c.forward);
        ExpectVec(t.up(), c.up);
        ExpectVec(t.right(), glm::cross(c.up, c.forward));
    }
    // Reading back gives the same rotation, in [0, 360).
    for (const vec3& e : {vec3(10, 20, 30), vec3(350, 181, 5), vec3(-30, -45, -60), vec3(0, 270, 0)}) {
        SCOPED_TRACE(::testing::Message() << e.x << "," << e.y << "," << e.z);
        mk::Transform& t = Make("t");
        t.SetLocalEulerAngles(e);
        const vec3 back = t.localEulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        ExpectRot(mk::QuatFromEuler(back), mk::QuatFromEuler(e));
    }
}

TEST_F(Transforms, WorldPoseComposesThroughTheHierarchy) {
    mk::Transform& base = Make("base");
    base.SetPosition({10, 0, 0});
    base.SetEulerAngles({0, 90, 0});
    base.SetLocalScale(vec3(2));
    mk::Transform& arm = Make("arm", &base.object());
    arm.SetLocalPosition({0, 1, 1});
    arm.SetLocalEulerAngles({0, 90, 0});
    arm.SetLocalScale(vec3(0.5f));
    mk::Transform& tip = Make("tip", &arm.object());
    tip.SetLocalPosition({0, 0, 2});

    // Local (0,1,1) scaled by 2 and turned right a quarter: (2, 2, 0) from the base.
    ExpectVec(arm.position(), {12, 2, 0});
    ExpectRot(arm.rotation(), Euler(0, 180, 0));
    ExpectVec(arm.lossyScale(), vec3(1));
    ExpectVec(tip.position(), {12, 2, -2});
    ExpectVec(tip.forward(), {0, 0, -1});
    ExpectVec(base.TransformPoint({0, 1, 1}), arm.position());
    ExpectVec(arm.InverseTransformPoint(tip.position()), tip.localPosition());
    ExpectVec(base.TransformDirection({0, 0, 1}), {1, 0, 0});

    // Setting the world pose of a child writes the matching local pose.
    tip.SetPosition({12, 5, 0});
    ExpectVec(tip.position(), {12, 5, 0});
    ExpectVec(tip.localPosition(), {0, 3, 0});
    tip.SetRotation(Euler(0, 0, 0));
    ExpectRot(tip.localRotation(), Euler(0, 180, 0));
    ExpectVec(tip.forward(), {0, 0, 1});

    // Moving the parent carries the children along.
    base.Translate({0, 0, 5});
    ExpectVec(tip.position(), {12, 5, 5});
    EXPECT_TRUE(tip.IsChildOf(&base));
    EXPECT_FALSE(base.IsChildOf(&tip));
    EXPECT_EQ(tip.root(), &base);
    EXPECT_EQ(base.Find("arm"), &arm);
    EXPECT_EQ(base.Find("tip"), nullptr);  // direct children only
}

TEST_F(Transforms, ReparentingKeepsTheWorldPose) {
    struct Pose {
        vec3 position;
        vec3 euler;
        float scale;
    };
    const Pose poses[] = {
        {{0, 0, 0}, {0, 0, 0}, 1},
        {{3, -2, 7}, {0, 90, 0}, 2},
        {{-5, 1, 0}, {30, 45, 10}, 0.5f},
        {{1, 1, 1}, {0, 180, 0}, 4},
    };
    for (const Pose& from : poses)
        for (const Pose& to : poses) {
            SCOPED_TRACE(::testing::Message() << "from " << from.position.x << " to " << to.position.x);
            mk::Transform& a = Make("a");
            a.SetPosition(from.position);
            a.SetEulerAngles(from.euler);
            a.SetLocalScale(vec3(from.scale));
            mk::Transform& b = Make("b");
            b.SetPosition(to.position);
            b.SetEulerAngles(to.euler);
            b.SetLocalScale(vec3(to.scale));
            mk::Transform& item = Make("item", &a.object());
            item.SetLocalPosition({1, 2, 3});
            item.SetLocalEulerAngles({0, 30, 0});
            item.SetLocalScale(vec3(1.5f));

            const vec3 p = item.position();
            const quat r = item.rotation();
            const vec3 s = item.lossyScale();
            item.SetParent(&b);
            EXPECT_EQ(item.parent(), &b);
            ExpectVec(item.position(), p, 1e-3f);
            ExpectRot(item.rotation(), r);
            ExpectVec(item.lossyScale(), s);
            item.SetParent(nullptr);
            ExpectVec(item.position(), p, 1e-3f);
            ExpectVec(item.localPosition(), p, 1e-3f);
            ExpectVec(item.localScale(), s);
        }
}

TEST_F(Transforms, ReparentingCanKeepTheLocalPoseAndRefusesCycles) {
    mk::Transform& a = Make("a");
    a.SetPosition({5, 0, 0});
    mk::Transform& b = Make("b");
    b.SetPosition({0, 5, 0});
    mk::Transform& item = Make("item", &a.object());
    item.SetLocalPosition({1, 0, 0});
    item.SetParent(&b, false);
    ExpectVec(item.localPosition(), {1, 0, 0});
    ExpectVec(item.position(), {1, 5, 0});
    EXPECT_EQ(a.childCount(), 0u);
    ASSERT_EQ(b.childCount(), 1u);
    EXPECT_EQ(b.GetChild(0), &item);

    // Putting a parent under its own child would loop: nothing changes.
    b.SetParent(&item);
    EXPECT_EQ(b.parent(), nullptr);
    EXPECT_EQ(item.parent(), &b);
    item.SetParent(&item);
    EXPECT_EQ(item.parent(), &b);
}

TEST_F(Transforms, LookAtFacesThePointFromWhereverTheObjectIs) {
    struct Case {
        vec3 from;
        vec3 target;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 5}}, {{0, 0, 0}, {3, 0, 0}},   {{1, 2, 3}, {-4, 2, 3}},
        {{0, 0, 0}, {1, 1, 1}}, {{0, 0, 0}, {0, 0, -2}},  {{0, 5, 0}, {0, 0, 0.001f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.target.x << "," << c.target.y << "," << c.target.z);
        // Under a turned, scaled parent, so the world rotation is what has to be right.
        mk::Transform& parent = Make("parent");
        parent.SetEulerAngles({0, 70, 20});
        parent.SetLocalScale(vec3(3));
        mk::Transform& turret = Make("turret", &parent.object());
        turret.SetPosition(c.from);
        turret.LookAt(c.target);
        ExpectVec(turret.forward(), glm::normalize(c.target - c.from));
        ExpectVec(turret.position(), c.from, 1e-3f);
        EXPECT_NEAR(turret.right().y, 0.0f, 1e-4f);  // stays level: no roll
        EXPECT_GE(turret.up().y, -1e-4f);
    }

    // Looking at its own position leaves it as it was.
    mk::Transform& t = Make("t");
    t.SetEulerAngles({0, 45, 0});
    t.LookAt(t.position());
    ExpectRot(t.rotation(), Euler(0, 45, 0));
}

// The physics layer keeps a transform's version to tell whether its object moved. Any write
// to the transform or an ancestor, re-parenting included, must give a value never seen
// before; writes elsewhere must leave it alone.
TEST_F(Transforms, VersionNeverRepeatsAndIgnoresUnrelatedWrites) {
    mk::Transform& a = Make("a");
    mk::Transform& b = Make("b");
    mk::Transform& item = Make("item", &a.object());
    mk::Transform& other = Make("other");
    // `a` written once more than `b`: a version made by adding up writes along the chain
    // comes out the same after the move from `a` to `b` below.
    a.SetPosition({5, 0, 0});
    a.SetPosition({6, 0, 0});
    b.SetPosition({0, 5, 0});
    item.SetLocalPosition({1, 0, 0});

    struct Step {
        const char* what;
        std::function<void()> write;
        bool movesItem;
    };
    const Step steps[] = {
        {"to b keeping the local pose", [&] { item.SetParent(&b, false); }, true},
        {"write an unrelated object", [&] { other.SetPosition({1, 1, 1}); }, false},
        {"move the new parent", [&] { b.SetPosition({0, 6, 0}); }, true},
        {"write the old parent", [&] { a.SetLocalScale(vec3(2)); }, false},
        {"back to a keeping the world pose", [&] { item.SetParent(&a); }, true},
        {"scale the parent", [&] { a.SetLocalScale(vec3(3)); }, true},
        {"to the root", [&] { item.SetParent(nullptr, false); }, true},
        {"turn itself", [&] { item.SetLocalEulerAngles({0, 30, 0}); }, true},
    };
    std::vector<uint64_t> seen{item.version()};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        const uint64_t stampBefore = mk::Transform::latestStamp();
        st.write();
        EXPECT_GT(mk::Transform::latestStamp(), stampBefore);
        const uint64_t v = item.version();
        if (st.movesItem) {
            EXPECT_EQ(std::count(seen.begin(), seen.end(), v), 0) << "version " << v << " seen before";
            EXPECT_GT(v, seen.back());
        } else {
            EXPECT_EQ(v, seen.back());
        }
        seen.push_back(v);
    }
    const uint64_t stamp = mk::Transform::latestStamp();
    (void)item.position();
    (void)b.lossyScale();
    EXPECT_EQ(mk::Transform::latestStamp(), stamp) << "reading writes nothing";
}

}  // namespace
