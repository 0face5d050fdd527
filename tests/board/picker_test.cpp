// Moving placed towers with the picker: what a drag does to the tower while it is held, and
// where the release leaves it.
#include <gtest/gtest.h>

#include "board_scene.h"

namespace mk::game {
namespace {

using testing::BoardScene;

class PickerTest : public BoardScene {
protected:
    // A Cannon 0 at 1 0 and an Archers 0 at 1 2.
    void StartBoard() {
        Stand(cannon[0], 1, 0);
        Stand(archers[0], 1, 2);
        engine->RunFrames(3);
    }
    TowerInfo* Cannon() const {
        for (TowerInfo* t : LiveTowers())
            if (KindOf(t) == "Cannon 0") return t;
        return nullptr;
    }
    // Press on the cannon and move the pointer to `to`, still held.
    void HoldCannonAt(const vec2& to) {
        pointer->Press(ScreenOfTowerOn(1, 0)).MoveTo(to, 8);
        Play(0);
    }
};

TEST_F(PickerTest, AHeldTowerFollowsTheTilesAtGroundHeightAndStaysWhereTheyEnd) {
    StartBoard();
    const vec3 over = {0.4f, 0.0f, 0.3f};  // on the middle tile, off its centre
    HoldCannonAt(ScreenOf(over));
    TowerInfo* tower = Cannon();
    ASSERT_NE(tower, nullptr);
    EXPECT_TRUE(picker->drag);
    EXPECT_TRUE(tower->ispicked);
    EXPECT_FALSE(placement->canPlaceTower);
    EXPECT_LT(glm::distance(tower->transform().position(), vec3(over.x, 0.0f, over.z)), 0.05f);
    EXPECT_EQ(tower->connectedTile.get(), Tile(1, 0)) << "its record moves only at the drop";

    // Off the board the ray meets no tile: the tower waits where the last one was met.
    const vec3 last = tower->transform().position();
    pointer->MoveTo(OffBoard(), 6);
    Play(0);
    EXPECT_GT(glm::distance(last, tower->transform().position()), 0.0f) << "it moved on while over tiles";
    EXPECT_LT(tower->transform().position().x, 3.0f) << "the tower stays over the board";
    pointer->Release();
    Play();
}

struct DropCase {
    const char* name;
    vec3 releaseOver;
    std::vector<std::string> board;
};

TEST_F(PickerTest, TheReleaseOfADragPutsTheTowerOnATileOrBackWhereItWasTaken) {
    const DropCase cases[] = {
        {"a free tile", {0.3f, 0, 0.2f}, {"-", "-", "-", "-", "Cannon 0", "Archers 0", "-", "-", "-"}},
        {"its own tile", {-2.3f, 0, 0.4f}, {"-", "-", "-", "Cannon 0", "-", "Archers 0", "-", "-", "-"}},
        {"a free tile in another row", {-2, 0, 2}, {"-", "-", "-", "-", "-", "Archers 0", "Cannon 0", "-", "-"}},
        // Let go off the board, the tower goes back to its tile rather than hanging beside it.
        {"off the board", {7, 0, 0}, {"-", "-", "-", "Cannon 0", "-", "Archers 0", "-", "-", "-"}},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        Build({});
        StartBoard();
        Drag(ScreenOfTowerOn(1, 0), ScreenOf(c.releaseOver));
        EXPECT_EQ(Board(), c.board);
        EXPECT_FALSE(picker->drag);
        ExpectRecordsTrue("after the drop");
    }
}

TEST_F(PickerTest, OnlyTheReleaseOfADragMovesATower) {
    struct Case {
        const char* name;
        vec3 tapOver;
    };
    for (const Case c : {Case{"a free tile", {0, 0, -2}}, Case{"a tile with another kind's tower", {2, 0, 0}},
                         Case{"its old tile", {-2, 0, 0}}}) {
        SCOPED_TRACE(c.name);
        Build({});
        StartBoard();
        DragTile(1, 0, 1, 1);
        const std::vector<std::string> moved = Board();
        ASSERT_EQ(moved[4], "Cannon 0");
        TapAt(ScreenOf(c.tapOver));
        EXPECT_EQ(Board(), moved) << "a tap that took hold of nothing moved the tower dragged before";
        ExpectRecordsTrue("after the tap");
    }
}

TEST_F(PickerTest, APressWhileAKindIsPickedInTheHandIsLeftToTheHand) {
    StartBoard();
    pointer->SetLeavesOnRelease(false);
    // A mouse passing over a hand button picks its kind without a press.
    pointer->MoveTo(ButtonCentre(archersButton)).MoveTo(ScreenOfTowerOn(1, 0), 4).Press(ScreenOfTowerOn(1, 0));
    pointer->MoveTo(ScreenOfTile(1, 1), 6);
    Play(0);
    EXPECT_FALSE(picker->drag);
    EXPECT_EQ(Board()[3], "Cannon 0");
    EXPECT_LT(glm::distance(Cannon()->transform().position(), TilePosition(1, 0)), 1e-4f);
    pointer->Release();
    Play();
    ExpectRecordsTrue("after the hand's release");
}

TEST_F(PickerTest, PickingAKindInTheMiddleOfADragSendsTheTowerBack) {
    StartBoard();
    HoldCannonAt(ScreenOfTile(1, 1));
    // Still holding, the finger comes onto a hand button: the hand takes over.
    pointer->MoveTo(ButtonCentre(archersButton), 4).MoveTo(FingerBelowTile(0, 0), 6).Release();
    Play();
    EXPECT_EQ(Board(), (std::vector<std::string>{"Archers 0", "-", "-", "Cannon 0", "-", "Archers 0", "-", "-", "-"}));
    ExpectRecordsTrue("after the hand's drop");
}

TEST_F(PickerTest, TheFightSwitchesThePickerOffAndAHeldTowerGoesBack) {
    StartBoard();
    HoldCannonAt(ScreenOfTile(1, 1));
    ASSERT_TRUE(picker->drag);
    game->GameStart();
    EXPECT_FALSE(picker->object().activeSelf());
    EXPECT_EQ(game->gamestate, GameManager::GameState::GamePlay);
    pointer->Release();
    Play();
    ExpectRecordsTrue("after the fight started");
    EXPECT_EQ(Board()[3], "Cannon 0");

    DragTile(1, 0, 0, 0);
    EXPECT_EQ(Board()[3], "Cannon 0") << "towers stay put during the fight";
}

}  // namespace
}  // namespace mk::game
