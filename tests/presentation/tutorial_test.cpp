// The tutorial on the real game scene, where the play scripts cannot reach: a hint shown by
// something else, the subscriptions following the component, and hints that move.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "platform/ui.h"
#include "presentation/tutorial_manager.h"
#include "presentation/ui_manager.h"
#include "shop/button_handler.h"
#include "support/game_fixture.h"

namespace mk::game {
namespace {

using testing::GameFixture;

class TutorialTest : public GameFixture {
protected:
    UIManager& hud() { return *UIManager::instance.get(); }
    SceneObject& hint(size_t i) { return *hud().Tutorialhand.at(i).get(); }
    TutorialManager& tutorial() {
        auto found = engine().FindObject("HUD")->GetComponentsInChildren<TutorialManager>();
        return *found.at(0);
    }
    void EnterHandButton(const char* name) { engine().FindObject(name)->GetComponent<ButtonHandler>()->OnPointerEnter(); }
};

TEST_F(TutorialTest, InLevel2APickHidesHint1AndLeavesHint0) {
    StoreProgressAt(2);
    StartLevel();
    ASSERT_GE(hud().Tutorialhand.size(), 2u);
    EXPECT_TRUE(Shown(hud().Tutorialhand[0]));
    hint(1).SetActive(true);  // as a screen of the HUD might show it

    EnterHandButton("Archers Button");
    EXPECT_FALSE(Shown(hud().Tutorialhand[1]));
    EXPECT_TRUE(Shown(hud().Tutorialhand[0]));
}

TEST_F(TutorialTest, OnlyAnEnabledTutorialHearsTheHand) {
    StartLevel();  // level 1
    tutorial().SetEnabled(false);
    ButtonHandler::isPlacedDelegate.Raise();
    EXPECT_FALSE(Shown(hud().TapReadyTutorial));
    EXPECT_FALSE(tutorial().oncePlaced());
    EnterHandButton("Archers Button");
    EXPECT_TRUE(Shown(hud().Tutorialhand[0]));

    tutorial().SetEnabled(true);
    tutorial().SetEnabled(false);
    tutorial().SetEnabled(true);  // subscribed once, not twice
    int heard = 0;
    const uint64_t listener = ButtonHandler::isPlacedDelegate.Add([&] { ++heard; });
    ButtonHandler::isPlacedDelegate.Raise();
    EXPECT_TRUE(Shown(hud().TapReadyTutorial));
    EXPECT_TRUE(tutorial().oncePlaced());
    EXPECT_EQ(ButtonHandler::isPlacedDelegate.Count(), 2u) << "the tutorial and this test";
    EXPECT_EQ(heard, 1);
    ButtonHandler::isPlacedDelegate.Remove(listener);
}

// Each hint is a picture from the content that moves while it shows.
TEST_F(TutorialTest, TheHintsArePicturesThatMove) {
    StartLevel();
    hint(1).SetActive(true);
    hud().TapReadyTutorial->SetActive(true);
    for (SceneObject* h : {&hint(0), &hint(1), hud().TapReadyTutorial.get()}) {
        SCOPED_TRACE(h->name());
        SceneObject* picture = nullptr;
        for (UIImage* image : h->GetComponentsInChildren<UIImage>())
            if (image->sprite == "sprites/hand.png") picture = &image->object();
        ASSERT_NE(picture, nullptr) << "no hand picture";
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(MK_CONTENT_DIR) / "sprites/hand.png"));
        const PixelRect before = ScreenRectOf(*picture);
        engine().RunFrames(30);
        const PixelRect after = ScreenRectOf(*picture);
        EXPECT_GT(glm::distance(before.center(), after.center()) + std::abs(before.width() - after.width()), 5.0f);
    }
}

}  // namespace
}  // namespace mk::game
