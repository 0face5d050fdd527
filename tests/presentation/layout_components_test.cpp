// The two small layout helpers: anchors set once on the first frame, and the calls a screen
// makes when it is shown and hidden (the ready hint makes the READY button pulse with them).
#include <gtest/gtest.h>

#include "flow/game_types.h"
#include "platform/callbacks.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui_rect.h"
#include "presentation/ancor_set_script.h"
#include "presentation/on_enable_disable.h"
#include "presentation/tween_animation_system.h"

namespace mk::game {
namespace {

TEST(AncorSetScriptTest, SetsPositionAnchorsAndPivotOnItsFirstFrame) {
    RegisterGameTypes();
    Engine engine;
    SceneObject* panel = engine.CreateObject("panel");
    panel->AddComponent<UIRect>()->sizeDelta = {1000, 400};
    SceneObject* corner = engine.CreateObject("corner", panel);
    auto* rect = corner->AddComponent<UIRect>();
    rect->sizeDelta = {100, 50};
    auto* anchors = corner->AddComponent<AncorSetScript>();
    anchors->x = 20;
    anchors->y = -10;
    anchors->aminx = 1;
    anchors->aminy = 1;
    anchors->amaxx = 1;
    anchors->amaxy = 1;
    anchors->apivotx = 1;
    anchors->apivoty = 1;
    EXPECT_EQ(rect->anchorMin, vec2(0.5f));  // nothing before the first frame

    engine.Frame();
    EXPECT_EQ(rect->anchoredPosition, vec2(20, -10));
    EXPECT_EQ(rect->anchorMin, vec2(1, 1));
    EXPECT_EQ(rect->anchorMax, vec2(1, 1));
    EXPECT_EQ(rect->pivot, vec2(1, 1));
    // Hung from the parent's top-right corner, moved out by 20 and down by 10.
    const PixelRect parentRect = PixelRect::FromMinSize({0, 0}, {1000, 400});
    EXPECT_EQ(rect->RectIn(parentRect), PixelRect::FromMinSize({920, 340}, {100, 50}));

    rect->anchorMin = vec2(0.0f);  // once only
    engine.RunFrames(3);
    EXPECT_EQ(rect->anchorMin, vec2(0.0f));
}

TEST(OnEnableDisableTest, ShowingAndHidingRunTheirOwnCallLists) {
    RegisterGameTypes();
    Engine engine;
    SceneObject* button = engine.CreateObject("button");
    auto* pulse = button->AddComponent<TweenAnimationSystem>();
    pulse->playOnEnable = false;
    pulse->enableScaleAnimation = true;
    pulse->Scale = vec3(2.0f);
    pulse->scaleLoop = -1;
    SceneObject* hint = engine.CreateObject("hint");
    hint->SetActive(false);
    auto* calls = hint->AddComponent<OnEnableDisable>();
    calls->OnEnableAction.entries.push_back({button, "TweenAnimationSystem", "PlayAnimation", {}});
    calls->OnDisableAction.entries.push_back({button, "TweenAnimationSystem", "StopAnimation", {}});
    engine.RunFrames(30);
    EXPECT_FALSE(engine.tweens().IsTweening(*button));

    hint->SetActive(true);  // the button starts to pulse
    engine.RunFrames(30);
    EXPECT_NEAR(button->transform().localScale().x, 1.5f, 1e-3f);

    hint->SetActive(false);  // and holds
    engine.RunFrames(30);
    EXPECT_NEAR(button->transform().localScale().x, 1.5f, 1e-3f);
    for (const LogLine& line : engine.log().Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

}  // namespace
}  // namespace mk::game
