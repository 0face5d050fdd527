// Projectile: the ballistic launch toward its target at the authored angle, and the straight
// throw it falls back on where the arc has no solution; never a value that is not finite.
#include <gtest/gtest.h>

#include <cmath>

#include "combat/combat_scene.h"

namespace mk::game::testing {
namespace {

bool Finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const quat& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

constexpr float kG = -9.81f;

TEST(ProjectileLaunch, TheClassicFortyFiveDegreeShot) {
    for (float r : {1.0f, 10.0f, 25.0f}) {
        const quat facingX = LookRotation({1, 0, 0});
        const vec3 v = Projectile::LaunchVelocity({0, 0, 0}, {r, 0, 0}, 45.0f, kG, facingX);
        const float expected = std::sqrt(-kG * r / 2.0f);
        EXPECT_NEAR(v.x, expected, 1e-3f) << r;
        EXPECT_NEAR(v.y, expected, 1e-3f) << r;
        EXPECT_NEAR(v.z, 0.0f, 1e-4f) << r;
    }
}

struct Fallback {
    const char* what;
    vec3 from, to;
    float angle, g;
};

class ProjectileFallback : public ::testing::TestWithParam<Fallback> {};

// Where the arc cannot reach, the throw goes straight at the target.
TEST_P(ProjectileFallback, ThrowsStraightAtTheTarget) {
    const Fallback f = GetParam();
    const vec3 v = Projectile::LaunchVelocity(f.from, f.to, f.angle, f.g, quat(1, 0, 0, 0));
    ASSERT_TRUE(Finite(v)) << f.what;
    ASSERT_GT(glm::length(v), 0.0f) << f.what;
    EXPECT_GT(glm::dot(glm::normalize(v), glm::normalize(f.to - f.from)), 0.9999f) << f.what;
}

INSTANTIATE_TEST_SUITE_P(
    Unreachable, ProjectileFallback,
    ::testing::Values(Fallback{"above the launch line", {0, 0, 0}, {0, 20, 5}, 45.0f, kG},
                      Fallback{"on the launch line", {0, 0, 0}, {0, 5, 5}, 45.0f, kG},
                      Fallback{"straight above", {0, 0, 0}, {0, 8, 0}, 45.0f, kG},
                      Fallback{"straight below", {0, 8, 0}, {0, 0, 0}, 30.0f, kG},
                      Fallback{"no gravity", {0, 0, 0}, {4, 0, 4}, 45.0f, 0.0f},
                      Fallback{"vertical angle", {0, 0, 0}, {4, 0, 0}, 90.0f, kG}));

TEST(ProjectileLaunch, ATargetOnTheThrowerLeavesItAtRest) {
    EXPECT_EQ(Projectile::LaunchVelocity({1, 2, 3}, {1, 2, 3}, 45.0f, kG, quat(1, 0, 0, 0)), vec3(0.0f));
}

class ProjectileScene : public CombatScene {};

// In the world: a reachable throw lands near its target; unreachable ones fly, and nothing
// that is not finite reaches the body or the transform on any frame.
TEST_F(ProjectileScene, ThrowsInTheWorldStayFiniteAndReachableOnesLand) {
    struct Row {
        vec3 from, to;
        bool reachable;
    };
    for (Row row : {Row{{0, 0.5f, 0}, {8, 0, 0}, true}, Row{{0, 0.5f, 0}, {0, 9, 0}, false},
                    Row{{0, 0.5f, 0}, {1, 30, 1}, false}, Row{{2, 0.5f, 2}, {2, 0.5f, 2}, false}}) {
        SetUp();
        SceneObject* target = engine->CreateObject("Target");
        target->transform().SetPosition(row.to);
        SceneObject* rock = engine->CreateObject("Rock");
        rock->transform().SetPosition(row.from);
        rock->AddComponent<SphereCollider>()->radius = 0.1f;
        rock->AddComponent<Rigidbody>();
        Projectile* projectile = rock->AddComponent<Projectile>();
        projectile->LaunchAngle = 45.0f;
        projectile->SetTarget(target);
        float closest = 1e9f;
        for (int f = 0; f < 150; ++f) {
            engine->RunFrames(1);
            ASSERT_TRUE(Finite(rock->transform().position())) << f;
            ASSERT_TRUE(Finite(rock->transform().rotation())) << f;
            ASSERT_TRUE(Finite(projectile->rigid->velocity)) << f;
            closest = std::min(closest, glm::distance(rock->transform().position(), row.to));
        }
        if (row.reachable) {
            EXPECT_LT(closest, 0.75f);
        }
    }
}

}  // namespace
}  // namespace mk::game::testing
