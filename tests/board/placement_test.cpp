// Placing towers from the hand: where a release drops a tower, and what a refused drop leaves.
#include <gtest/gtest.h>

#include "board/raised_pointer.h"
#include "board_scene.h"
#include "platform/ui_rect.h"

namespace mk::game {
namespace {

using testing::BoardScene;

// Drives drops from the hand and reads back the board, the hand count, the sounds and the ready
// button. A drag starts on a hand button, the picked picture travels at a fixed raise above the
// finger, and the release acts on what lies under the picture. Tests therefore choose the point
// for the picture first and work out the finger from it. The later ones cover the raise on other
// screen sizes, the ready button, and the states between press, release and merge.
class PlacementTest : public BoardScene {
protected:
    // The board every release case starts from: a Cannon 0 at 1 0, an Archers 0 at 1 1 and a
    // Cannon 1 at 1 2, with three cannons left in the hand.
    void StartBoard() {
        Stand(cannon[0], 1, 0);
        Stand(archers[0], 1, 1);
        Stand(cannon[1], 1, 2);
        // Set above zero so that a refused drop, which must leave 3, differs from an accepted one,
        // which must leave 2.
        cannonButton->noOfTowers = 3;
        engine->RunFrames(3);
        audio->recorder()->ClearPlays();
    }
    bool ReadyUsable() const { return readyButton->GetComponent<UIButton>()->interactable; }
    // The picked picture is back in its button and hidden.
    void ExpectPictureHome(const ButtonHandler* button) const {
        // Shared end state of every release, accepted or not: the picture is hidden, a child of
        // its button again and exactly at the button's position, and placing is off.
        const SceneObject& picture = button->pickedImage->object();
        EXPECT_FALSE(picture.activeSelf());
        EXPECT_EQ(picture.transform().parent(), &button->transform());
        EXPECT_EQ(vec2(button->pickedImage->screenPosition()), vec2(button->object().GetComponent<UIRect>()->screenPosition()));
        EXPECT_FALSE(placement->canPlaceTower);
    }
};

struct ReleaseCase {
    const char* name;
    vec3 pictureOver;  // the world point the picture is over at the release
    std::vector<std::string> board;
    int handLeft;
    std::vector<std::string> sounds;  // after the tap of the finger coming onto the hand button
    bool readyUsable;
};

TEST_F(PlacementTest, AReleaseDropsATowerOnlyOnAFreeTileOrOntoAnEqualLevel0Tower) {
    const std::vector<std::string> untouched = {"-", "-", "-", "Cannon 0", "Archers 0", "Cannon 1", "-", "-", "-"};
    // The height of the point decides what is hit. At (-2, 0.6, 0) the picture is over the body of
    // the cannon on 1 0, which merges. At (-2.75, 0, -0.8) it is over a corner of that same tile,
    // beside the cannon, and the occupied tile refuses it. Refusals share the untouched board,
    // keep 3 in the hand and add no sound.
    const ReleaseCase cases[] = {
        {"a free tile", {0, 0, -2}, {"-", "Cannon 0", "-", "Cannon 0", "Archers 0", "Cannon 1", "-", "-", "-"}, 2,
         {"add_tower"}, true},
        {"an equal level-0 tower: the two merge", {-2, 0.6f, 0}, {"-", "-", "-", "Cannon 1", "Archers 0", "Cannon 1", "-", "-", "-"},
         2, {"merge_tower", "merge_tower"}, false},
        {"the free part of an occupied tile", {-2.75f, 0, -0.8f}, untouched, 3, {}, false},
        {"a level-0 tower of another kind", {0, 0.6f, 0}, untouched, 3, {}, false},
        {"a level-1 tower of the picked kind", {2, 0.6f, 0}, untouched, 3, {}, false},
        {"the top of another kind's tower, with a free tile behind it", {0, 1.1f, 0.5f}, untouched, 3, {}, false},
        {"nothing at all", {7, 0, 0}, untouched, 3, {}, false},
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Build({});
        StartBoard();
        // The reverse of the raise: the finger goes below the wanted point, so the picture ends on
        // it.
        const vec2 finger = ScreenOf(c.pictureOver) - vec2(0, kPickedTowerRaise);
        DropFromHand(cannonButton, finger);
        EXPECT_EQ(Board(), c.board);
        EXPECT_EQ(cannonButton->noOfTowers, c.handLeft);
        // The tap comes first in every case, since the finger reaches the button before any drop.
        std::vector<std::string> heard = {"tap"};
        heard.insert(heard.end(), c.sounds.begin(), c.sounds.end());
        EXPECT_EQ(Played(), heard);
        EXPECT_EQ(ReadyUsable(), c.readyUsable);
        ExpectPictureHome(cannonButton);
        ExpectRecordsTrue("after the release");
    }
}

TEST_F(PlacementTest, TheTowerLandsUnderThePictureNotUnderTheFinger) {
    // Tiles are 2 apart, so z -1.3 is on the front tile, whose centre is at -2, but near its edge
    // at -1. The raise carries the picture across that edge onto the middle tile.
    const vec2 finger = ScreenOf({0, 0, -1.3f});
    RaycastHit hit;
    const Ray under = camera->ScreenPointToRay(finger);
    // Proves the setup before the drop: the mask keeps the ray to the tile layer, and the finger
    // alone would choose tile 0 1. Without this the test could pass with both points on one tile.
    ASSERT_TRUE(physics->Raycast(under.origin, under.direction, hit, 100.0f, 1u << kTileLayer));
    ASSERT_EQ(hit.object, &Tile(0, 1)->object()) << "the finger must be over the front tile";

    DropFromHand(cannonButton, finger);
    EXPECT_EQ(TowerOn(1, 1) ? KindOf(TowerOn(1, 1)) : "none", "Cannon 0");
    EXPECT_EQ(TowerOn(0, 1), nullptr);
    EXPECT_EQ(placement->posmove, vec3(finger.x, finger.y + 80.0f, 0.0f));
}

TEST_F(PlacementTest, ThePictureAndTheRayKeepTheirRaiseOnAnyWindow) {
    struct Case {
        vec2 screen;
        float raise;  // screen pixels
    };
    // In these cases the raise is 80 * width / 1080: 540 gives 40 and 720 gives 53.333, though the
    // last screen keeps the full height.
    for (const Case c : {Case{{1080, 1920}, 80}, Case{{540, 960}, 40}, Case{{720, 1920}, 53.333f}}) {
        SCOPED_TRACE(c.screen.x);
        Build({});
        // Comes before any screen point is worked out, as the same world point has other pixels on
        // another screen size.
        ui->SetScreenSize(c.screen);
        const vec2 finger = ScreenOf({0, 0, -1.2f});
        pointer->Press(ButtonCentre(cannonButton)).MoveTo(finger, 4);
        Play(0);
        EXPECT_NEAR(placement->posmove.y - finger.y, c.raise, 1e-3f);
        EXPECT_NEAR(cannonButton->pickedImage->screenPosition().y - finger.y, c.raise, 1e-3f);
        EXPECT_NEAR(cannonButton->pickedImage->screenPosition().x, finger.x, 1e-3f);
        pointer->Release();
        Play();
        EXPECT_EQ(KindOf(TowerOn(1, 1)), "Cannon 0") << "the tile under the picture takes the tower";
    }
}

TEST_F(PlacementTest, OnlyTheFirstTowerOnATileMakesTheReadyButtonUsable) {
    // Exactly enough for the three drops below.
    cannonButton->noOfTowers = 3;
    Stand(cannon[0], 1, 0);
    engine->RunFrames(2);
    // The extra 30 pixels lift the picture from the tile onto the cannon's body, which turns the
    // drop into a merge.
    DropFromHand(cannonButton, FingerBelowTile(1, 0) + vec2(0, 30));  // onto the cannon: a merge-drop
    ASSERT_EQ(Board()[3], "Cannon 1");
    EXPECT_FALSE(ReadyUsable()) << "a merge-drop is not the first tower on a tile";
    DropOnTile(cannonButton, 0, 0);
    EXPECT_TRUE(ReadyUsable());
    // Switched off by hand, so that a second enabling by the next drop would be seen.
    readyButton->GetComponent<UIButton>()->interactable = false;
    DropOnTile(cannonButton, 0, 2);
    EXPECT_FALSE(ReadyUsable()) << "only the level's first tower enables it";
}

TEST_F(PlacementTest, AMergeDropWaitsUntilTheNextPress) {
    cannonButton->noOfTowers = 2;
    Stand(cannon[0], 1, 0);
    Stand(archers[0], 1, 1);
    engine->RunFrames(2);
    // Let go over the cannon, then press again before the merge: the press ends the wait.
    pointer->Press(ButtonCentre(cannonButton)).MoveTo(ScreenOf({-2, 0.6f, 0}) - vec2(0, 80), 6).Release();
    // Stops as soon as the pointer script is done, while the merge is still waiting. The guard
    // ends the loop after 100 frames if the script never finishes.
    for (int guard = 0; !pointer->idle() && guard < 100; ++guard) engine->Frame();
    EXPECT_TRUE(placement->mergingDirectly);
    pointer->Press(OffBoard()).Wait(10);
    Play(0);
    EXPECT_FALSE(placement->mergingDirectly);
    // Board() joins the names of towers sharing a tile with a plus sign. The press has ended the
    // wait, yet both cannons remain until the release.
    EXPECT_EQ(Board()[3], "Cannon 0+Cannon 0") << "no merge while the pointer is held";
    // Two towers on one tile still satisfy the record rules: both stand at its centre, and the
    // tile is occupied because a live tower names it.
    ExpectRecordsTrue("two cannons waiting on one tile");
    pointer->Release();
    Play();
    ExpectRecordsTrue("the two merged at the release");
    EXPECT_EQ(Board()[3], "Cannon 1");
}

TEST_F(PlacementTest, HoldingThePointerPlacesNothing) {
    pointer->Press(ButtonCentre(cannonButton)).MoveTo(FingerBelowTile(0, 0), 6).Wait(30);
    Play(0);
    EXPECT_TRUE(LiveTowers().empty());
    EXPECT_TRUE(placement->canPlaceTower);
    EXPECT_TRUE(cannonButton->pickedImage->object().activeInHierarchy());
    // While held, the picture hangs under the main menu instead of its button; ExpectPictureHome
    // checks the way back.
    EXPECT_EQ(cannonButton->pickedImage->object().transform().parent(), &mainMenu->transform());
}

}  // namespace
}  // namespace mk::game
