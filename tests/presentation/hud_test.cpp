// The HUD and the coin reward animation on the real game scene.
#include <gtest/gtest.h>

#include <algorithm>

#include "flow/game_currency_handler.h"
#include "flow/game_manager.h"
#include "flow/level_manager.h"
#include "platform/mesh_renderer.h"
#include "platform/physics.h"
#include "presentation/being_apple.h"
#include "presentation/currency_animation_handler.h"
#include "presentation/enemies_left_counter.h"
#include "presentation/ui_manager.h"
#include "support/game_fixture.h"

namespace mk::game {
namespace {

using testing::GameFixture;

// Drives the HUD, the coin reward animation and the collectible on the real scene, reading results
// from scene objects after whole frames. Each test calls StartLevel before it touches a singleton,
// and writes any stored progress before that call. Timing checks count frames of a sixtieth of a
// second, so the number of frames run between two checks is part of what is tested. The tests
// cover panel anchors, which screens show, the enemies label, the level number slide, the coin
// flight and the collectible's drop and glide.
class HudTest : public GameFixture {
protected:
    // Looked up on each call instead of being kept, because the anchor test starts a new session
    // for every case.
    UIManager& hud() { return *UIManager::instance.get(); }
};

TEST_F(HudTest, HandPanelAnchorsFollowTheUnlockedKindCount) {
    struct Case {
        int32_t unlocked;  // -1: key absent
        vec2 anchor, position, pivot;
    };
    // The switch lies between 4 and 5: up to 4 the panel stays centred, from 5 on it hangs from
    // the left edge. The absent key must give the same result as a small count.
    const Case cases[] = {
        {-1, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}},
        {4, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}},
        {5, {0.0f, 0.5f}, {0.0f, 0.0f}, {0.0f, 0.5f}},
        {9, {0.0f, 0.5f}, {0.0f, 0.0f}, {0.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unlocked);
        NewSession();
        // Written before StartLevel, since the panel is checked straight after it without running
        // a frame.
        if (c.unlocked >= 0) store().SetInt("TotalTowersUnlocked", c.unlocked);
        StartLevel();
        const UIRect& panel = *hud().towersContainerPanel.get();
        EXPECT_EQ(panel.anchorMin, c.anchor);
        EXPECT_EQ(panel.anchorMax, c.anchor);
        EXPECT_EQ(panel.anchoredPosition, c.position);
        EXPECT_EQ(panel.pivot, c.pivot);
    }
}

TEST_F(HudTest, ScreensFollowTheFightAndTheLevelNumberIsShown) {
    store().SetInt("GameVersion1", 1);
    store().SetInt("Level", 12);
    StartLevel();
    EXPECT_EQ(hud().GamePlayLevelNumberText->text, "Level 12");
    EXPECT_TRUE(Shown(hud().MainMenuDialogue));
    EXPECT_FALSE(Shown(hud().GamePlayDialogue));
    for (const auto& hidden : {hud().LevelCompleteDialogue, hud().GameOverDialogue, hud().TowerPurchaseDialog,
                               hud().NotEnoughCoins, hud().TapReadyTutorial})
        EXPECT_FALSE(Shown(hidden)) << hidden->name();

    UIButton* ready = hud().readyButton->GetComponent<UIButton>();
    ASSERT_NE(ready, nullptr);
    EXPECT_FALSE(ready->interactable);
    // The button starts out not interactable, so this has to come before the click below.
    hud().ReadyButtonEnable();
    EXPECT_TRUE(ready->interactable);
    ready->Click();  // wired to GameStart
    EXPECT_TRUE(GameManager::instance->isGameStart);
    EXPECT_FALSE(Shown(hud().MainMenuDialogue));
    EXPECT_TRUE(Shown(hud().GamePlayDialogue));

    hud().NotEnoughCoinsPrompt(true);
    EXPECT_TRUE(Shown(hud().NotEnoughCoins));
    // Closes the prompt through the button's own wiring, not through NotEnoughCoinsPrompt(false),
    // so a lost connection fails here.
    hud().NotEnoughCoins->transform().Find("CloseButton")->object().GetComponent<UIButton>()->Click();
    EXPECT_FALSE(Shown(hud().NotEnoughCoins));

    hud().SetGameOverUI();
    hud().SetGameResetUI();
    EXPECT_TRUE(Shown(hud().MainMenuDialogue));
    EXPECT_FALSE(Shown(hud().GamePlayDialogue) || Shown(hud().GameOverDialogue) || Shown(hud().TowerPurchaseDialog));
}

TEST_F(HudTest, TheEnemiesLeftLabelFollowsKillsAndIsPutRightAfterAnyOtherWrite) {
    StartLevel();
    GameManager::instance->GameStart();  // the counter shows in the fight
    engine().Frame();
    EnemiesLeftCounter* counter = engine().FindComponent<EnemiesLeftCounter>();
    ASSERT_NE(counter, nullptr);
    UIText* label = counter->label.get();
    ASSERT_NE(label, nullptr);
    LevelManager& levels = *LevelManager::instance.get();
    struct Step {
        int32_t total, killed;
        const char* overwrite;  // written to the label before the frame (null: nothing)
        const char* shown;
    };
    // Repeated counts matter here: in the fourth step the total and kills stay at 5 and 0 while
    // the label is overwritten with a 4. A counter that compared only its numbers, and not the
    // label's text, would leave the wrong 4 standing.
    const Step steps[] = {
        {5, 0, nullptr, "Enemies left: 5"},  {5, 0, nullptr, "Enemies left: 5"},
        {5, 0, "", "Enemies left: 5"},       {5, 0, "Enemies left: 4", "Enemies left: 5"},
        {5, 2, nullptr, "Enemies left: 3"},  {5, 2, "something else", "Enemies left: 3"},
        {5, 4, "", "Enemies left: 1"},       {12, 4, nullptr, "Enemies left: 8"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.shown);
        levels.totalEnemies = step.total;
        levels.killedEnemies = step.killed;
        if (step.overwrite) label->text = step.overwrite;
        engine().Frame();
        EXPECT_EQ(label->text, step.shown);
        EXPECT_EQ(counter->left, std::max(step.total - step.killed, 0));
        EXPECT_TRUE(counter->isActiveAndEnabled());
    }
}

TEST_F(HudTest, ASecondLevelNumberSlidePausesTheFirstWhereItStands) {
    StartLevel();
    UIRect& parent = *hud().GamePlayLevelNumberParent.get();
    // A start at 0 makes the halfway point of the linear slide to 1000 equal 500 after 30 of its
    // 60 frames. One frame covers about 17 units, which the tolerance of 20 allows for.
    parent.anchoredPosition.y = 0.0f;
    hud().AnimateGamePlayLevelNumber(1000.0f, 1.0f, Ease::Linear);
    engine().RunFrames(30);
    const float halfway = parent.anchoredPosition.y;
    EXPECT_NEAR(halfway, 500.0f, 20.0f);
    hud().AnimateGamePlayLevelNumber(-250.0f, 1.0f, Ease::Linear);
    engine().RunFrames(30);
    // The second slide starts where the first was stopped: from about 500 to -250, half the time
    // gives about 125. A first slide still running would pull the value away from that.
    EXPECT_NEAR(parent.anchoredPosition.y, (halfway + -250.0f) / 2.0f, 20.0f);
    // 30 + 40 frames outlast the one-second slide, so the end value must be met exactly.
    engine().RunFrames(40);
    EXPECT_FLOAT_EQ(parent.anchoredPosition.y, -250.0f);
}

TEST_F(HudTest, CoinsLeaveInTurnHideOnArrivalAndTheCounterFollows) {
    StartLevel();
    CurrencyAnimationHandler& coins = *CurrencyAnimationHandler::instance.get();
    ASSERT_EQ(coins.coins().size(), 4u);
    for (const auto& c : coins.coins()) EXPECT_FALSE(c->activeSelf());
    int refreshes = 0;
    GameCurrencyHandler::instance->Update_.Add([&] { ++refreshes; });
    const vec3 target = coins.CoinTarget->transform().position();

    coins.RunGemAnimation(vec3(0.0f), vec3(0.0f), vec3(1.0f), vec3(1.0f));
    for (const auto& c : coins.coins()) {
        EXPECT_TRUE(c->activeSelf());
        EXPECT_EQ(c->transform().parent(), &coins.CoinTarget->transform());
    }
    // Frame by frame: coin i leaves at i * 0.04 s and is hidden one second later.
    int frame = 0;
    // Takes seconds since the launch, not a duration, because the frame count carries over between
    // calls. The small addend keeps a product such as 1.15 * 60 from being cut to 68 when rounding
    // leaves it just under 69.
    auto runTo = [&](double seconds) {
        for (; frame < static_cast<int>(seconds * 60.0 + 1e-6); ++frame) engine().Frame();
    };
    runTo(0.5);
    EXPECT_GT(glm::distance(coins.coins()[3]->transform().position(), target), 1.0f);
    runTo(1.0);
    EXPECT_FALSE(coins.coins()[0]->activeSelf());
    EXPECT_TRUE(coins.coins()[3]->activeSelf());
    // Coin 3 leaves at 0.12 s and is hidden at 1.12 s, so it is gone by frame 69, while the
    // counter refreshes only on frame 70, once for all four coins.
    runTo(1.15);
    EXPECT_FALSE(coins.coins()[3]->activeSelf());
    EXPECT_NEAR(glm::distance(coins.coins()[3]->transform().position(), target), 0.0f, 1e-3f);
    EXPECT_EQ(refreshes, 0);
    runTo(1.1667);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(HudTest, ACollectibleDropsThenGlidesToTheCounterOnce) {
    StartLevel();
    SceneObject* appleObject = engine().CreateObject("Apple");
    appleObject->transform().SetPosition(GameManager::instance->mainCamera->transform().position() +
                                         GameManager::instance->mainCamera->transform().forward() * 10.0f);
    auto* body = appleObject->AddComponent<Rigidbody>();
    // Kinematic at first, so the frame below does not let it fall before startY is read.
    body->isKinematic = true;
    auto* collider = appleObject->AddComponent<SphereCollider>();
    auto* look = appleObject->AddComponent<MeshRenderer>();
    auto* apple = appleObject->AddComponent<BeingApple>();
    apple->Prefb = CurrencyAnimationHandler::instance->CoinPrefab;
    engine().Frame();
    const float startY = appleObject->transform().position().y;

    apple->ActivateApple();
    // The second call while the first is still under way must not start another drop or icon.
    apple->ActivateApple();
    EXPECT_FALSE(body->isKinematic);
    // Stops one frame short of a full second: the icon must be absent after frame 59 and present
    // after frame 60.
    engine().RunFrames(59);
    EXPECT_LT(appleObject->transform().position().y, startY - 1.0f);  // falling
    EXPECT_EQ(apple->icon(), nullptr);
    engine().Frame();
    SceneObject* icon = apple->icon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->transform().parent(), &hud().CoinTextParent->object().transform());
    EXPECT_FALSE(look->enabled());
    EXPECT_FALSE(collider->enabled());
    EXPECT_TRUE(apple->moving());

    // Each frame covers 5 x frame time of what is left of the way.
    const vec3 goal = CurrencyAnimationHandler::instance->CoinTarget->transform().localPosition();
    const vec3 before = icon->transform().localPosition();
    engine().Frame();
    // At 60 frames a second the step is 5/60, a twelfth of the remaining way.
    const vec3 expected = before + (goal - before) * (5.0f / 60.0f);
    EXPECT_NEAR(glm::distance(icon->transform().localPosition(), expected), 0.0f, 1e-3f);
    // Each step leaves 11/12 of the way, so after 101 steps about 0.015% would remain; the glide
    // must have ended by then.
    engine().RunFrames(100);
    EXPECT_FALSE(apple->moving());
    apple->ActivateApple();
    // Twice the 60 frames a first activation needs to make its icon, so a restarted one would show
    // up as a different icon.
    engine().RunFrames(120);
    EXPECT_EQ(apple->icon(), icon);
    EXPECT_EQ(engine().FindComponents<BeingApple>().size(), 1u);
}

}  // namespace
}  // namespace mk::game
