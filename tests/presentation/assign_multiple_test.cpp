// The cascades of the outcome screens and the shop: elements slide or grow one after another
// when their screen is shown, start over from their start values each time, and hold while it
// is hidden.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/game_types.h"
#include "platform/content.h"
#include "platform/content_rules.h"
#include "platform/engine.h"
#include "platform/ui_rect.h"
#include "presentation/assign_multiple_position.h"
#include "presentation/assign_multiple_scale_on_start.h"

namespace mk::game {
namespace {

// A screen with three lines that slide in from the left: starts (-1000, 0, -100, -200 in y),
// ends at x 0; half a second each, the first after 0.2 s, each next one 0.1 s later.
class SlideInTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameTypes();
        screen = engine.CreateObject("screen");
        screen->SetActive(false);
        slides = screen->AddComponent<AssignMultiplePosition>();
        for (int i = 0; i < 3; ++i) {
            SceneObject* line = engine.CreateObject("line " + std::to_string(i), screen);
            lines.push_back(line->AddComponent<UIRect>());
            slides->ObjToPosition.emplace_back(lines.back());
            const float y = -100.0f * static_cast<float>(i);
            slides->PositionsStart.push_back({-1000, y, 0});
            slides->PositionsEnd.push_back({0, y, 0});
        }
        slides->speed = 0.5f;
        slides->OnEnableBool = true;
        slides->DelayFactor = 0.1f;
        slides->initialDelay = 0.2f;
    }
    std::vector<float> Xs() const {
        std::vector<float> xs;
        for (const UIRect* r : lines) xs.push_back(r->anchoredPosition.x);
        return xs;
    }
    void ExpectXs(const std::vector<float>& expected) {
        const std::vector<float> xs = Xs();
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(xs[i], expected[i], 0.01f) << "line " << i;
    }

    Engine engine;  // 60 frames a second
    SceneObject* screen = nullptr;
    AssignMultiplePosition* slides = nullptr;
    std::vector<UIRect*> lines;
};

TEST_F(SlideInTest, EachLineStartsDelayFactorAfterTheOneBefore) {
    screen->SetActive(true);
    ExpectXs({-1000, -1000, -1000});  // at their starts at once
    engine.RunFrames(24);              // 0.4 s: the third line's start
    ExpectXs({-600, -800, -1000});
    engine.RunFrames(1);
    EXPECT_NEAR(lines[2]->anchoredPosition.x, -1000.0f + 2000.0f / 60.0f, 0.01f);
    engine.RunFrames(30);  // 0.9 s: all three have arrived
    ExpectXs({0, 0, 0});
    EXPECT_EQ(lines[2]->anchoredPosition, vec2(0, -200));
}

TEST_F(SlideInTest, ShowingAgainStartsTheCascadeOverFromTheStarts) {
    screen->SetActive(true);
    engine.RunFrames(30);  // 0.5 s: under way
    ExpectXs({-400, -600, -800});

    screen->SetActive(false);  // hidden: everything holds
    engine.RunFrames(60);
    ExpectXs({-400, -600, -800});

    screen->SetActive(true);  // back to the starts, and the same cascade again
    ExpectXs({-1000, -1000, -1000});
    engine.RunFrames(24);
    ExpectXs({-600, -800, -1000});
    engine.RunFrames(60);
    ExpectXs({0, 0, 0});
    engine.RunFrames(60);  // the slides paused by the hiding stay paused
    ExpectXs({0, 0, 0});
}

TEST_F(SlideInTest, CalledTwiceWhileShownTheSlidesRestartWithoutFighting) {
    screen->SetActive(true);
    engine.RunFrames(30);
    slides->AssignPosition();
    ExpectXs({-1000, -1000, -1000});
    engine.RunFrames(24 + 30);
    ExpectXs({0, 0, 0});
}

TEST_F(SlideInTest, WithoutOnEnableBoolShowingLeavesTheLinesAndCloseEverythingSlidesBack) {
    slides->OnEnableBool = false;
    for (UIRect* r : lines) r->anchoredPosition.x = 50;
    screen->SetActive(true);
    engine.RunFrames(60);
    ExpectXs({50, 50, 50});

    slides->CloseEverything();  // from where they stand, no jump
    ExpectXs({50, 50, 50});
    engine.RunFrames(12 + 15);  // 0.45 s: the first is halfway back
    ExpectXs({-475, -1000 * 0.3f + 50 * 0.7f, -1000 * 0.1f + 50 * 0.9f});
    engine.RunFrames(60);
    ExpectXs({-1000, -1000, -1000});
}

// The shop's cards: three copies of one button under the shop's row, each growing its own card;
// a bought one (hidden) is skipped, so the shown ones still follow one another.
class ScaleInTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameTypes();
        shop = engine.CreateObject("shop");
        shop->SetActive(false);
        for (int i = 0; i < 4; ++i) {
            SceneObject* button = engine.CreateObject("button " + std::to_string(i), shop);
            SceneObject* card = engine.CreateObject("card", button);
            auto* grow = button->AddComponent<AssignMultipleScaleOnStart>();
            grow->ObjToScale.emplace_back(card);
            grow->ScaleStart = vec3(0.0f);
            grow->ScaleEnd = vec3(1.0f);
            grow->speed = 0.5f;
            grow->OnEnableBool = true;
            grow->DelayFactor = 0.25f;
            grow->initialDelay = 0.1f;
            cards.push_back(card);
            grows.push_back(grow);
        }
    }
    float ScaleOf(int i) const { return cards[static_cast<size_t>(i)]->transform().localScale().x; }

    Engine engine;
    SceneObject* shop = nullptr;
    std::vector<SceneObject*> cards;
    std::vector<AssignMultipleScaleOnStart*> grows;
};

TEST_F(ScaleInTest, ObjectsJumpToTheStartScaleAndGrowOneAfterAnother) {
    // One list of three on the first button: 0.1, 0.35 and 0.6 s.
    for (int i = 1; i < 4; ++i) {
        grows[0]->ObjToScale.emplace_back(cards[static_cast<size_t>(i)]);
        grows[static_cast<size_t>(i)]->OnEnableBool = false;
    }
    grows[0]->SpeedType = Ease::Linear;
    shop->SetActive(true);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ScaleOf(i), 0.0f);
    engine.RunFrames(21);  // 0.35 s
    EXPECT_NEAR(ScaleOf(0), 0.5f, 1e-3f);
    EXPECT_NEAR(ScaleOf(1), 0.0f, 1e-3f);  // not begun
    engine.RunFrames(15);  // 0.6 s
    EXPECT_NEAR(ScaleOf(1), 0.5f, 1e-3f);
    EXPECT_NEAR(ScaleOf(2), 0.0f, 1e-3f);  // not begun
    engine.RunFrames(60);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(ScaleOf(i), 1.0f) << i;

    shop->SetActive(false);  // hidden and shown again: from the start scale once more
    shop->SetActive(true);
    EXPECT_EQ(ScaleOf(0), 0.0f);
    EXPECT_EQ(ScaleOf(3), 0.0f);
}

TEST_F(ScaleInTest, CopiesShownTogetherTakeTurnsWhenTheyCascadeWithTheirSiblings) {
    for (AssignMultipleScaleOnStart* g : grows) {
        g->cascadeWithSiblings = true;
        g->SpeedType = Ease::Linear;
    }
    cards[1]->transform().parent()->object().SetActive(false);  // bought: it waits for nobody
    shop->SetActive(true);
    engine.RunFrames(6 + 15);  // 0.35 s: the first is halfway, the third not begun
    EXPECT_NEAR(ScaleOf(0), 0.5f, 1e-3f);
    EXPECT_NEAR(ScaleOf(2), 0.0f, 1e-3f);  // not begun
    engine.RunFrames(15);  // 0.6 s: the third (second shown) halfway
    EXPECT_NEAR(ScaleOf(2), 0.5f, 1e-3f);
    EXPECT_NEAR(ScaleOf(3), 0.0f, 1e-3f);  // not begun
    engine.RunFrames(15);  // 0.85 s: the fourth (third shown) halfway
    EXPECT_NEAR(ScaleOf(3), 0.5f, 1e-3f);
}

TEST_F(ScaleInTest, HidingHoldsTheGrowth) {
    grows[0]->SpeedType = Ease::Linear;
    shop->SetActive(true);
    engine.RunFrames(21);
    shop->SetActive(false);
    engine.RunFrames(60);
    EXPECT_NEAR(ScaleOf(0), 0.5f, 1e-3f);
}

TEST(AssignMultiplePositionRule, EveryElementNeedsAStartAndAnEnd) {
    RegisterGameTypes();
    Engine engine;
    std::vector<ContentProblem> problems;
    const std::string scene = R"({"scene": "S", "objects": [
        {"id": "a", "components": [{"type": "UIRect"}]},
        {"id": "b", "components": [{"type": "UIRect"}]},
        {"components": [{"type": "AssignMultiplePosition", "ObjToPosition": ["#a", "#b"],
                         "PositionsStart": [[0, 0, 0]], "PositionsEnd": [[0, 0, 0], [1, 1, 0]]}]}]})";
    auto content = ContentLibrary::LoadFiles(engine, {{"s.json", scene}}, problems);
    ASSERT_TRUE(problems.empty()) << problems[0].ToString();
    CheckContentRules(*content, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].ToString(),
              "s.json:/objects/2/components/0/PositionsStart: has 1 positions for 2 elements; each element needs its "
              "start");
}

}  // namespace
}  // namespace mk::game
