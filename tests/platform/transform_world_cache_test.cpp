// World matrices, their inverses and world rotations are kept between reads: every write to
// an object, to an ancestor, or to the hierarchy shows in the next read.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/engine.h"

namespace mk {
namespace {

// Multiplied as translation, rotation, scale, so a point is scaled first, then turned, then moved.
// It reads only the local pose, which is what lets Composed serve as an independent answer to
// compare the kept matrices with.
glm::mat4 LocalMatrix(const Transform& t) {
    return glm::translate(glm::mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
           glm::scale(glm::mat4(1), t.localScale());
}

// The world matrix composed from the local poses up the chain, with no help from any cache.
glm::mat4 Composed(const Transform& t) { return t.parent() ? Composed(*t.parent()) * LocalMatrix(t) : LocalMatrix(t); }

// Indexing is column first, then row, as glm stores matrices, so a failure prints the entry in
// that order. The tolerance is absolute and applies to each entry.
void ExpectMatrix(const glm::mat4& actual, const glm::mat4& expected) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(actual[c][r], expected[c][r], 1e-4f) << "[" << c << "][" << r << "]";
}

struct Chain {
    Engine engine;
    SceneObject* root = engine.CreateObject("root");
    SceneObject* middle = engine.CreateObject("middle", root);
    SceneObject* leaf = engine.CreateObject("leaf", middle);
    SceneObject* other = engine.CreateObject("other");
    Chain() {
        root->transform().SetPosition({1, 2, 3});
        middle->transform().SetLocalPosition({0, 1, 0});
        middle->transform().SetLocalRotation(glm::angleAxis(0.5f, vec3(0, 1, 0)));
        leaf->transform().SetLocalPosition({2, 0, 0});
        other->transform().SetPosition({-4, 0, 0});
        other->transform().SetRotation(glm::angleAxis(1.0f, vec3(1, 0, 0)));
    }
};

// The name becomes the end of the test's name, so it must be unique and hold only letters, digits
// or underscores.
struct WriteCase {
    const char* name;
    std::function<void(Chain&)> write;
};

class TransformWorldCache : public ::testing::TestWithParam<WriteCase> {};

TEST_P(TransformWorldCache, AReadAfterAWriteSeesIt) {
    Chain c;
    const Transform& leaf = c.leaf->transform();
    // Read everything once, so there is something kept to go stale.
    (void)leaf.LocalToWorld();
    (void)leaf.WorldToLocal();
    (void)leaf.rotation();
    (void)leaf.position();
    // Held by value, so the write below cannot change it.
    const glm::mat4 before = leaf.LocalToWorld();

    GetParam().write(c);

    const glm::mat4 expected = Composed(leaf);
    // Guards the case itself: a write that left the leaf in place would let a stale matrix pass
    // the checks below.
    EXPECT_NE(before, expected) << "the write should move the leaf";
    ExpectMatrix(leaf.LocalToWorld(), expected);
    ExpectMatrix(leaf.WorldToLocal(), glm::inverse(expected));
    const vec3 p = leaf.position();
    EXPECT_NEAR(glm::distance(p, vec3(expected[3])), 0.0f, 1e-4f);
    glm::mat3 turn(expected);  // the rotation part, scale taken out
    for (int axis = 0; axis < 3; ++axis) turn[axis] = glm::normalize(turn[axis]);
    // A quaternion and its negative are the same rotation, hence the absolute value of the dot
    // product.
    EXPECT_NEAR(std::abs(glm::dot(leaf.rotation(), glm::normalize(glm::quat_cast(turn)))), 1.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(leaf.InverseTransformPoint(p), vec3(0.0f)), 0.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    , TransformWorldCache,
    ::testing::Values(
        WriteCase{"ItsOwnPosition", [](Chain& c) { c.leaf->transform().SetLocalPosition({0, 0, 5}); }},
        WriteCase{"ItsOwnRotation", [](Chain& c) { c.leaf->transform().SetRotation(glm::angleAxis(2.0f, vec3(0, 0, 1))); }},
        WriteCase{"TheParentsRotation",
                  [](Chain& c) { c.middle->transform().SetLocalRotation(glm::angleAxis(-1.0f, vec3(0, 1, 0))); }},
        WriteCase{"TheRootsPosition", [](Chain& c) { c.root->transform().SetPosition({7, 0, -2}); }},
        WriteCase{"TheRootsScale", [](Chain& c) { c.root->transform().SetLocalScale({2, 2, 2}); }},
        WriteCase{"ANewParentKeepingTheLocalPose", [](Chain& c) { c.leaf->transform().SetParent(&c.other->transform(), false); }},
        WriteCase{"TheOldParentMovedAfterTheLeafLeftIt",
                  [](Chain& c) {
                      // The leaf stays under the middle object, so its chain now runs through
                      // `other`. The read that follows stores a matrix for this new chain, and the
                      // last write then has to reach the leaf from two levels up.
                      c.middle->transform().SetParent(&c.other->transform(), false);
                      (void)c.leaf->transform().LocalToWorld();
                      c.other->transform().SetPosition({0, -3, 0});
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mk
