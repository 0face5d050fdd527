// The level's dressing: the camera keeps the board in view on narrow phones, and the idle
// motion of the menu (the princess breathing) gives the fight back her pose exactly as the
// level made it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "enemies/ai_spawn_manager.h"
#include "flow/game_manager.h"
#include "flow/reference_manager.h"
#include "presentation/level_framing.h"
#include "presentation/menu_idle_motion.h"
#include "support/game_fixture.h"

namespace mk::game {
namespace {

// Checks two things that must not disturb the level as designed: the camera's fitted field of view
// and the menu's idle motion. The first is a pure calculation compared across screen shapes. The
// second plays the same level twice, without and with the motion, and compares the copied poses at
// equal frame counts. The run without motion is the reference, so the level's own numbers appear
// nowhere in the test.
TEST(LevelFraming, NarrowScreensSeeAsWideAsTheReferenceAndWiderOnesKeepTheLevelsField) {
    const float reference = 9.0f / 16.0f;
    const float fov = 50.0f;
    // Half the visible width at distance 1. At 50 degrees and 9:16 it is 0.466 * 0.5625 = 0.262; a
    // 9:21 screen needs about 62.9 degrees to see as much.
    auto halfWidth = [](float verticalFov, float aspect) { return std::tan(glm::radians(verticalFov) / 2) * aspect; };
    struct Case {
        float aspect;
        bool widened;
    };
    for (const Case& c : {Case{3.0f / 4.0f, false}, Case{reference, false}, Case{9.0f / 21.0f, true},
                          Case{9.0f / 24.0f, true}}) {
        const float fitted = LevelFraming::FittedFieldOfView(fov, c.aspect, reference);
        if (c.widened) {
            EXPECT_GT(fitted, fov) << c.aspect;
            EXPECT_NEAR(halfWidth(fitted, c.aspect), halfWidth(fov, reference), 1e-4f) << c.aspect;
        } else {
            // Exact equality is meant: at the reference shape or wider the field is passed
            // through, not recomputed.
            EXPECT_EQ(fitted, fov) << c.aspect;
        }
    }
}

class MenuIdleMotionOnALevel : public testing::GameFixture {
protected:
    struct Poses {
        vec3 princessScale{0.0f};
        std::vector<quat> enemies;
    };
    // Level 2 from its first frame, with the idle motion on or off.
    void Start(bool motion) {
        NewSession(77);
        StoreProgressAt(2);
        ASSERT_TRUE(session->StartGameScene());
        // Switched off before the first frame, so the reference run never shows a breathing pose.
        if (!motion) engine().FindObject("Scenery")->GetComponent<MenuIdleMotion>()->SetEnabled(false);
        engine().Frame();
    }
    // Returns copies, so the poses outlive the session that the next Start replaces. Without a
    // princess the scale stays zero in both runs, and the breathing check then fails.
    Poses Now() {
        Poses p;
        if (SceneObject* princess = engine().FindObject("Princess")) p.princessScale = princess->transform().localScale();
        for (const Ref<SceneObject>& e : ReferenceManager::instance->aiSpawnManager->spawnedAi)
            p.enemies.push_back(e->transform().localRotation());
        return p;
    }
};

TEST_F(MenuIdleMotionOnALevel, SheBreathesInTheMenuAndTheFightStartsFromTheLevelsOwnPoses) {
    Start(false);
    engine().RunFrames(50);
    const Poses still = Now();
    GameManager::instance->GameStart();
    const Poses stillAtFight = Now();
    // Without enemies the comparison loops below would pass without comparing a thing.
    ASSERT_FALSE(still.enemies.empty());

    Start(true);
    engine().RunFrames(50);
    const Poses moving = Now();
    EXPECT_NE(moving.princessScale.y, still.princessScale.y) << "she breathes";
    for (size_t i = 0; i < moving.enemies.size(); ++i) EXPECT_EQ(moving.enemies[i], still.enemies[i]) << i;

    GameManager::instance->GameStart();
    // No frame runs in between, so GameStart itself must put the pose back.
    const Poses atFight = Now();
    EXPECT_EQ(atFight.princessScale, stillAtFight.princessScale);
    ASSERT_EQ(atFight.enemies.size(), stillAtFight.enemies.size());
    for (size_t i = 0; i < atFight.enemies.size(); ++i) EXPECT_EQ(atFight.enemies[i], stillAtFight.enemies[i]) << i;
    engine().RunFrames(30);
    EXPECT_EQ(Now().princessScale, stillAtFight.princessScale) << "no breathing in the fight";
}

}  // namespace
}  // namespace mk::game
