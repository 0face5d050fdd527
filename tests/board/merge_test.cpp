// Merging towers: which pairs merge into what, where the new tower stands, what a refusal
// leaves, and the show of a new tower.
#include <gtest/gtest.h>

#include "board_scene.h"

namespace mk::game {
namespace {

using testing::BoardScene;

// Checks merging through the real pointer path: towers are stood on tiles, a few frames run, the
// pointer drags or taps, and the board, log lines and sounds are read afterwards. The release is
// the moment of decision, so several tests stop while the pointer is still held to show that
// nothing has merged yet. Others change the timing, the distance or the partner to find where a
// merge must not happen. The last test leaves the board aside and follows the effect on a cloned
// tower.
class MergeTest : public BoardScene {
protected:
    std::array<SceneObject*, 3>& Kind(const std::string& kind) { return kind == "Cannon" ? cannon : archers; }
};

// One drag from 0 0 onto 1 1. Kind and level are kept apart so that a pair can differ in just one
// of them.
struct PairCase {
    const char* name;
    const char* draggedKind;
    int draggedLevel;
    const char* targetKind;
    int targetLevel;
    const char* result;  // on the target's tile afterwards
    int merged;          // "Merged Tower" lines
    int refused;         // "Can not Merged Tower" lines
};

TEST_F(MergeTest, ADraggedTowerMergesWithAnEqualOneBelowTheTopLevelAndIsRefusedOtherwise) {
    // A merge needs the same kind, the same level and a level below 2, and gives the next level
    // up: 0 and 0 make 1, 1 and 1 make 2. The last three rows each break one of these conditions.
    const PairCase cases[] = {
        {"two level-0 cannons", "Cannon", 0, "Cannon", 0, "Cannon 1", 1, 0},
        {"two level-1 cannons", "Cannon", 1, "Cannon", 1, "Cannon 2", 1, 0},
        {"two level-1 archers", "Archers", 1, "Archers", 1, "Archers 2", 1, 0},
        {"two level-2 cannons", "Cannon", 2, "Cannon", 2, "Cannon 2", 0, 2},
        {"two kinds", "Cannon", 0, "Archers", 0, "Archers 0", 0, 2},
        {"two levels", "Cannon", 0, "Cannon", 1, "Cannon 1", 0, 2},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The log counts below are totals for one case, so each case needs its own scene.
        Build({});
        Stand(Kind(c.draggedKind)[static_cast<size_t>(c.draggedLevel)], 0, 0);
        TowerInfo* target = Stand(Kind(c.targetKind)[static_cast<size_t>(c.targetLevel)], 1, 1);
        // Only the target is turned, so a result that took its rotation from the dragged tower
        // would miss the 30 degrees.
        target->transform().SetEulerAngles({0, 30, 0});
        engine->RunFrames(3);
        // Drops the sounds heard so far; Played() is compared as a whole list below.
        audio->recorder()->ClearPlays();

        DragTile(0, 0, 1, 1);
        const bool refused = c.refused > 0;
        EXPECT_EQ(Board()[4], c.result);
        EXPECT_EQ(Board()[0], refused ? std::string(c.draggedKind) + " " + std::to_string(c.draggedLevel) : "-")
            << "a refused tower goes back to where it was taken";
        // A refused pair expects 0 here and 2 on the next line, so this count must not take in the
        // refusal lines, whose text contains the same words.
        EXPECT_EQ(LogCount("Merged Tower"), c.merged);
        EXPECT_EQ(LogCount("Can not Merged Tower"), c.refused);
        EXPECT_EQ(Played(), refused ? std::vector<std::string>{} : std::vector<std::string>{"merge_tower"});
        if (!refused) {
            const TowerInfo* made = TowerOn(1, 1);
            ASSERT_NE(made, nullptr);
            EXPECT_NEAR(made->transform().eulerAngles().y, 30.0f, 1e-3f) << "the new tower turns like the target";
        }
        ExpectRecordsTrue("after the release");
    }
}

TEST_F(MergeTest, MergingUpTwiceLeavesOneTopLevelTowerAndFreesEveryOtherTile) {
    // The four corners, indexes 0, 2, 6 and 8. The first drag makes a level-1 cannon at 2, the
    // second one at 8, and the third joins them into level 2 at 8: three merges in all.
    for (auto [r, col] : {std::pair{0, 0}, {0, 2}, {2, 0}, {2, 2}}) Stand(cannon[0], r, col);
    engine->RunFrames(3);
    DragTile(0, 0, 0, 2);
    DragTile(2, 0, 2, 2);
    ExpectRecordsTrue("two level-1 cannons");
    DragTile(0, 2, 2, 2);
    EXPECT_EQ(Board(), (std::vector<std::string>{"-", "-", "-", "-", "-", "-", "-", "-", "Cannon 2"}));
    EXPECT_EQ(LogCount("Merged Tower"), 3);
    ExpectRecordsTrue("one level-2 cannon");
}

TEST_F(MergeTest, TouchingTowersMergeAtAReleaseAnywhereOnlyWhenCloserThanTheMergeDistance) {
    struct Case {
        float apart;
        bool merges;
    };
    // The two distances bracket the limit, which lies between 0.7 and 0.8.
    for (const Case c : {Case{0.7f, true}, Case{0.8f, false}}) {
        SCOPED_TRACE(c.apart);
        Build({});
        Stand(cannon[0], 1, 1);
        TowerInfo* beside = Stand(cannon[0], 1, 1);
        // Both towers name tile 1 1, but this one now stands off its centre. The record check is
        // left out of this test because it demands a tower within 0.001 of the centre.
        beside->transform().Translate({c.apart, 0, 0});
        engine->RunFrames(4);
        // Pressing off the board takes hold of no tower, so only the towers' nearness can cause
        // the merge.
        pointer->Press(OffBoard()).Wait(20);
        Play(0);
        EXPECT_EQ(LogCount("Merged Tower"), 0) << "no merge while the pointer is held";
        pointer->Release();
        Play();
        EXPECT_EQ(LogCount("Merged Tower"), c.merges ? 1 : 0);
        EXPECT_EQ(LiveTowers().size(), c.merges ? 1u : 2u);
    }
}

TEST_F(MergeTest, AHeldTowerOverAnEqualOneMergesOnlyAtTheRelease) {
    Stand(cannon[0], 0, 0);
    Stand(cannon[0], 1, 1);
    engine->RunFrames(3);
    // The long wait gives the towers plenty of frames in contact; a merge set off by touch alone
    // would show in the checks before the release.
    pointer->Press(ScreenOfTowerOn(0, 0)).MoveTo(ScreenOfTile(1, 1), 8).Wait(30);
    Play(0);
    EXPECT_EQ(LogCount("Merged Tower"), 0);
    EXPECT_EQ(LiveTowers().size(), 2u);
    pointer->Release();
    Play();
    EXPECT_EQ(Board()[4], "Cannon 1");
    EXPECT_EQ(LogCount("Merged Tower"), 1);
}

// A flick: the tower reaches the other one in the last held frame. Some frames run no physics
// step, so the triggers may not have been reported touching by the release; every phase of the
// step clock must still merge (or refuse) at that release, never leave two towers on a tile.
TEST_F(MergeTest, AQuickDragDecidesAtItsReleaseInEveryPhaseOfThePhysicsClock) {
    for (int phase = 0; phase < 6; ++phase) {
        SCOPED_TRACE("phase " + std::to_string(phase));
        for (const bool equal : {true, false}) {
            Build({});
            Stand(cannon[0], 0, 0);
            Stand(equal ? cannon[0] : archers[0], 1, 1);
            // Running 3 to 8 frames first shifts the press against the physics clock.
            engine->RunFrames(3 + phase);
            pointer->Press(ScreenOfTowerOn(0, 0)).MoveTo(ScreenOfTile(1, 1), 1).Release();
            Play();
            EXPECT_EQ(Board()[4], equal ? "Cannon 1" : "Archers 0");
            EXPECT_EQ(Board()[0], equal ? "-" : "Cannon 0");
            ExpectRecordsTrue(equal ? "merged" : "refused");
        }
    }
}

TEST_F(MergeTest, ATowerWhoseMergePartnerLeftTheBoardMergesWithNothing) {
    Stand(cannon[0], 1, 1);
    TowerInfo* partner = Stand(cannon[0], 1, 1);
    engine->RunFrames(4);
    partner->object().SetActive(false);  // gone without a leave of its trigger
    // Supplies the release at which a merge would be decided. If the remaining tower still counted
    // the inactive one as its partner, a merge line would appear or the cannon would change.
    TapAt(OffBoard());
    EXPECT_EQ(LogCount("Merged Tower"), 0);
    EXPECT_EQ(Board()[4], "Cannon 0");
}

TEST_F(MergeTest, ANewTowerBurstsWhereItStandsAndItsScaleSwingsBackToTheTemplateScale) {
    SceneObject* shown = engine->CreateTemplateObject("Shown");
    // A scale other than 1 shows that the swing returns to the template's own scale and not to a
    // fixed 1.
    shown->transform().SetLocalScale({1.5f, 1.5f, 1.5f});
    SceneObject* particles = engine->CreateTemplateObject("Particles", shown);
    particles->transform().SetLocalPosition({0, 1, 0});
    particles->SetActive(false);
    shown->AddComponent<MergeEffect>()->mergeParticles = particles;

    SceneObject* tower = engine->Clone(*shown, {2, 0, 2}, quat(1, 0, 0, 0));
    // Fetched before the first frame, while the burst is still hidden; the frame then activates it
    // and takes it out of the tower.
    SceneObject* burst = tower->GetComponent<MergeEffect>()->mergeParticles.get();
    ASSERT_NE(burst, nullptr);
    EXPECT_FALSE(burst->activeSelf());
    engine->Frame();
    EXPECT_TRUE(burst->activeInHierarchy());
    EXPECT_EQ(burst->transform().parent(), nullptr);
    // The local height of 1 is scaled by 1.5, so above a tower at (2, 0, 2) the burst belongs at
    // (2, 1.5, 2).
    EXPECT_LT(glm::distance(burst->transform().position(), vec3(2, 1.5f, 2)), 1e-4f);

    tower->transform().SetPosition({-2, 0, 0});
    EXPECT_LT(glm::distance(burst->transform().position(), vec3(2, 1.5f, 2)), 1e-4f) << "the burst stays put";
    // The scale is sampled twice: 0.2 seconds on it must differ from 1.5, and after 0.35 more it
    // must be back.
    engine->RunSeconds(0.2);
    EXPECT_NE(tower->transform().localScale(), vec3(1.5f)) << "the scale swings";
    engine->RunSeconds(0.35);
    EXPECT_LT(glm::distance(tower->transform().localScale(), vec3(1.5f)), 1e-4f);
}

}  // namespace
}  // namespace mk::game
