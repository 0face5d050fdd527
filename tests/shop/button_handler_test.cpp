// The hand: each button's count from the stored owned towers, picking a kind by the pointer
// entering or pressing, the picture that follows the pointer, and the two hand-wide events.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "board/board_scene.h"
#include "flow/game_data.h"

namespace mk::game {
namespace {

using testing::BoardScene;

// Rebuilds the board scene on a chosen store and then acts on the two hand buttons, either by
// calling their handlers or by moving a simulated pointer. A pick passes from the button to the
// placement and picker state and to the HUD, which remembers the carried picture and its home
// button; the release then places the tower and ends the carry. The tests follow that path through
// labels, parents, recorded sounds and two counters hooked to the hand-wide events. Those events
// are static, so they are shared by all scenes and emptied after each test.
class HandTest : public BoardScene {
protected:
    void TearDown() override {
        // The handlers added in Restart capture this fixture; left in place, they would be called
        // after it is gone.
        ButtonHandler::isPickedDelegate.Clear();
        ButtonHandler::isPlacedDelegate.Clear();
    }
    // The scene again on a store with these owned counts (-1: no key) and level number.
    void Restart(int32_t cannons, int32_t archersOwned, int32_t level = 1) {
        Build({}, [&](KeyValueStore& store) {
            store.DeleteAll();
            // A negative count leaves the key out, which is how a player who has never owned the
            // kind looks to the button.
            if (cannons >= 0) store.SetInt("Cannon", cannons);
            if (archersOwned >= 0) store.SetInt("Archers", archersOwned);
            store.SetInt("Level", level);
        });
        // Zeroed after the build, so a test counts only what its own actions raise.
        picked = placed = 0;
        ButtonHandler::isPickedDelegate.Add([this] { ++picked; });
        ButtonHandler::isPlacedDelegate.Add([this] { ++placed; });
    }
    KeyValueStore& store() { return engine->store(); }
    static std::string Label(const ButtonHandler* b) { return b->noOfTowersText->text; }

    int picked = 0;
    int placed = 0;
};

// A missing key shows 1 and writes 1 to the store, while a stored 0 stays 0. The two must not be
// confused, or a player who has run out would be given a tower again.
TEST_F(HandTest, EachButtonShowsTheStoredOwnedCountAndAFreshKindOwnsOne) {
    struct Case {
        int32_t stored;  // -1: no key yet
        int32_t shown;
        int32_t storedAfter;
    };
    for (const Case c : {Case{-1, 1, 1}, Case{0, 0, 0}, Case{4, 4, 4}}) {
        SCOPED_TRACE(c.stored);
        Restart(c.stored, 2);
        EXPECT_EQ(cannonButton->noOfTowers, c.shown);
        EXPECT_EQ(Label(cannonButton), std::to_string(c.shown));
        // The fallback of -99 matches no case, so a key that was never written cannot pass.
        EXPECT_EQ(store().GetInt("Cannon", -99), c.storedAfter);
        EXPECT_EQ(Label(archersButton), "2");
    }
}

// Two drops take the label from 3 to 1 while the store keeps 3, so towers used in one level are
// available again in the next.
TEST_F(HandTest, PlacingLowersTheButtonsCountButNotTheStoredOneAndTheNextLevelStartsFromTheStore) {
    Restart(3, 1);
    DropOnTile(cannonButton, 0, 0);
    DropOnTile(cannonButton, 0, 2);
    EXPECT_EQ(Label(cannonButton), "1");
    EXPECT_EQ(placed, 2);
    // Copied out first, because Restart wipes the store before writing the counts back.
    const int32_t stored = store().GetInt("Cannon");
    EXPECT_EQ(stored, 3);
    Restart(stored, 1);  // the next level's scene on that store
    EXPECT_EQ(Label(cannonButton), "3");
}

TEST_F(HandTest, AnEmptyButtonIgnoresThePointerAndStillShowsZero) {
    Restart(0, 1);
    // A full drag onto a tile, which would place a tower if the button had any left.
    DropOnTile(cannonButton, 1, 1);
    EXPECT_TRUE(LiveTowers().empty());
    EXPECT_FALSE(cannonButton->pickedImage->object().activeSelf());
    EXPECT_EQ(Label(cannonButton), "0");
    EXPECT_TRUE(cannonButton->object().activeInHierarchy());
    EXPECT_EQ(picked, 0);
    EXPECT_TRUE(Played().empty());
}

// Entering gives the tap sound in every level tried but raises the picked event only in levels 1
// and 2. Pressing makes the same pick with neither. The state checked first in the loop must be
// equal for both ways.
TEST_F(HandTest, EnteringAButtonPicksWithATapAndAnEventInTheFirstTwoLevelsPressingPicksSilently) {
    struct Case {
        const char* name;
        int32_t level;
        bool enter;  // by the pointer entering; else by a press
        bool sound;
        bool event;
    };
    const Case cases[] = {
        {"enter in level 1", 1, true, true, true},
        {"enter in level 2", 2, true, true, true},
        {"enter in level 3", 3, true, true, false},
        {"press in level 1", 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart(2, 2, c.level);
        if (c.enter)
            cannonButton->OnPointerEnter();
        else
            cannonButton->OnPointerPress();
        EXPECT_TRUE(placement->canPlaceTower);
        EXPECT_EQ(picker->pickedTower, 0);
        EXPECT_EQ(hud->pickedTowerImage.get(), &cannonButton->pickedImage->object());
        EXPECT_EQ(hud->pickedTowerImageParent.get(), &cannonButton->object());
        // While carried, the picture hangs under the main menu and not under its button; the HUD
        // keeps the button so that the picture can be returned.
        EXPECT_EQ(cannonButton->pickedImage->object().transform().parent(), &mainMenu->transform());
        EXPECT_EQ(Played(), c.sound ? std::vector<std::string>{"tap"} : std::vector<std::string>{});
        EXPECT_EQ(picked, c.event ? 1 : 0);
    }
}

TEST_F(HandTest, PickingASecondKindSendsTheFirstPictureHome) {
    Restart(2, 2);
    cannonButton->OnPointerPress();
    // The first pick is neither placed nor cancelled, so this second one has to clean up after it.
    archersButton->OnPointerPress();
    EXPECT_FALSE(cannonButton->pickedImage->object().activeSelf());
    EXPECT_EQ(cannonButton->pickedImage->object().transform().parent(), &cannonButton->transform());
    EXPECT_TRUE(archersButton->pickedImage->object().activeSelf());
    EXPECT_EQ(picker->pickedTower, 1);
    EXPECT_EQ(hud->pickedTowerImageParent.get(), &archersButton->object());
    pointer->Press(FingerBelowTile(1, 1)).Release();
    Play();
    // The later pick decides: an archer tower lands and only its count drops, from 2 to 1, while
    // the cannons stay at 2.
    EXPECT_EQ(KindOf(TowerOn(1, 1)), "Archers 0");
    EXPECT_EQ(Label(archersButton), "1");
    EXPECT_EQ(Label(cannonButton), "2");
}

TEST_F(HandTest, ThePickedPictureHangsAboveThePointerUntilTheRelease) {
    Restart(2, 2);
    const vec2 finger = ScreenOf({1.0f, 0.0f, -1.0f});
    pointer->Press(ButtonCentre(cannonButton)).MoveTo(finger, 5);
    Play(0);
    // The picture sits 80 pixels above the pointer, so a finger does not cover it. The offset is
    // the same after the next move, where only x changes, by 100.
    EXPECT_EQ(cannonButton->posmove, vec3(finger.x, finger.y + 80.0f, 0.0f));
    EXPECT_EQ(vec2(cannonButton->pickedImage->screenPosition()), vec2(finger.x, finger.y + 80.0f));
    pointer->MoveTo(finger + vec2(100, 0), 2);
    Play(0);
    EXPECT_EQ(vec2(cannonButton->pickedImage->screenPosition()), vec2(finger.x + 100, finger.y + 80.0f));
    pointer->Release();
    Play();
    // Home is the button's own position on screen, read after the release.
    const vec2 home = vec2(cannonButton->object().GetComponent<UIRect>()->screenPosition());
    EXPECT_EQ(vec2(cannonButton->pickedImage->screenPosition()), home);
    EXPECT_FALSE(cannonButton->pickedImage->object().activeSelf());
}

// On its way from the hand to the board a finger may slide across other buttons of the hand:
// it keeps the kind it carries. A mouse passing over with its button up picks each in turn.
TEST_F(HandTest, AFingerCarryingAPickedKindKeepsItAcrossTheOtherButtons) {
    struct Case {
        const char* name;
        // Stored as a function because the scene is rebuilt for each case, and the pointer may
        // only move once that is done.
        std::function<void()> slide;
        // Nine tiles row by row: the tower on tile (1, 1) is entry 1 * 3 + 1 = 4.
        std::vector<std::string> board;
        std::string cannonsLeft;
        std::string archersLeft;
    };
    // Plain coordinates taken from the scene built before the loop; they serve all cases because
    // each rebuild lays the hand out the same way.
    const vec2 cannonAt = ButtonCentre(cannonButton);
    const vec2 archersAt = ButtonCentre(archersButton);
    const vec2 finger = FingerBelowTile(1, 1);
    const Case cases[] = {
        {"a finger from the cannon button across the archers button",
         [&] { pointer->Press(cannonAt).MoveTo(archersAt, 3).MoveTo(finger, 5).Release(); },
         {"-", "-", "-", "-", "Cannon 0", "-", "-", "-", "-"}, "1", "2"},
        {"a finger from the archers button across the cannon button",
         [&] { pointer->Press(archersAt).MoveTo(cannonAt, 3).MoveTo(finger, 5).Release(); },
         {"-", "-", "-", "-", "Archers 0", "-", "-", "-", "-"}, "2", "1"},
        {"a mouse passing over both buttons, then clicking the board",
         [&] {
             pointer->SetLeavesOnRelease(false);
             // Nothing is held down here, so each button entered replaces the pick: first the
             // cannon, then the archers, which the click places.
             pointer->MoveTo(cannonAt).MoveTo(archersAt, 3).MoveTo(finger, 5).Press(finger).Release();
         },
         {"-", "-", "-", "-", "Archers 0", "-", "-", "-", "-"}, "2", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart(2, 2, 3);
        c.slide();
        Play();
        EXPECT_EQ(Board(), c.board);
        EXPECT_EQ(Label(cannonButton), c.cannonsLeft);
        EXPECT_EQ(Label(archersButton), c.archersLeft);
        // Once the tower is down nothing is carried any more, so a further tap on the board must
        // not place another.
        EXPECT_FALSE(placement->canPlaceTower);
    }
}

}  // namespace
}  // namespace mk::game
