// The fight's health bars on a real GL context (SDL's offscreen driver): they are drawn over
// what they follow, all of them in the draw call of one batch, however many there are.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/camera.h"
#include "platform/renderer.h"
#include "platform/window.h"
#include "presentation/health_bars.h"
#include "support/game_scene.h"

namespace mk::game {
namespace {

constexpr int kWidth = 270;
constexpr int kHeight = 480;

class HealthBarsDrawn : public testing::GameScene {
protected:
    void SetUp() override {
        WindowOptions wo;
        wo.width = kWidth;
        wo.height = kHeight;
        wo.hidden = true;
        wo.vsync = false;
        std::string why;
        window = Window::Open(wo, why);
        ASSERT_NE(window, nullptr) << "no window with a GL context: " << why;
        GameScene::SetUp();
        RendererOptions ro;
        ro.samples = 0;
        ro.shadows = false;
        auto r = Renderer::Create(ro, why);
        ASSERT_NE(r, nullptr) << why;
        renderer = &engine->AddModule(std::move(r));
        renderer->SetTargetSize(kWidth, kHeight);
        AddUi(*engine);

        SceneObject* eye = engine->CreateObject("Camera");
        eye->transform().SetPosition({0, 14, -30});
        eye->transform().SetEulerAngles({25, 0, 0});
        camera = eye->AddComponent<Camera>();
        SetGameScreenSize(*engine, {kWidth, kHeight});
        game->mainCamera = camera;
        game->isGameStart = true;
        game->SetGamePlayState();

        SceneObject* holder = engine->CreateObject("HealthBars", &coinLabel->object().transform().parent()->object());
        holder->AddComponent<UIRect>()->Stretch();
        bars = holder->AddComponent<HealthBars>();
        bars->raise = 0.0f;  // the bars sit on the point they follow
    }

    void TearDown() override {
        engine.reset();  // its renderer lets go of its GL resources while the context lives
        window.reset();
    }

    // Enemies in a row across the view, each hurt to `health` of its starting 10.
    void Enemies(int count, float health) {
        for (int i = 0; i < count; ++i) {
            SceneObject* e = MakeEnemy({-6.0f + 12.0f * static_cast<float>(i) / std::max(count - 1, 1), 0, 0}, 0);
            spawner->spawnedAi.emplace_back(e);
            engine->Frame();  // seen at full health first
            e->GetComponent<AiInfo>()->Health = health;
        }
    }

    std::unique_ptr<Window> window;
    Renderer* renderer = nullptr;
    Camera* camera = nullptr;
    HealthBars* bars = nullptr;
};

TEST_F(HealthBarsDrawn, EveryBarIsDrawnInOneBatchWhateverTheirNumber) {
    Enemies(1, 5.0f);
    engine->Frame();
    ASSERT_EQ(bars->shown().size(), 1u);
    const int fewCalls = renderer->stats().uiDrawCalls;

    Enemies(29, 5.0f);
    engine->Frame();
    ASSERT_EQ(bars->shown().size(), 30u);
    EXPECT_EQ(renderer->stats().uiDrawCalls, fewCalls);
}

TEST_F(HealthBarsDrawn, ABarShowsItsFillOverTheEnemyAndItsBackBeyondIt) {
    Enemies(1, 5.0f);
    engine->Frame();
    const Image image = renderer->ReadPixels();
    const vec3 at = camera->WorldToScreenPoint(spawner->spawnedAi[0]->transform().position());
    // The bar is centred on the point, its lower edge there: the left half is filled.
    const float scale = static_cast<float>(kWidth) / 1080.0f;
    const int y = static_cast<int>(at.y + bars->barSize.y * 0.5f * scale);
    const vec4 filled = image.PixelAt(static_cast<int>(at.x - bars->barSize.x * 0.25f * scale), y);
    const vec4 empty = image.PixelAt(static_cast<int>(at.x + bars->barSize.x * 0.25f * scale), y);
    EXPECT_NEAR(filled.r, bars->enemyColor.r, 0.05f);
    EXPECT_NEAR(filled.g, bars->enemyColor.g, 0.05f);
    EXPECT_LT(empty.r, 0.3f);  // the dark back

    spawner->spawnedAi[0]->GetComponent<AiInfo>()->isAlive = false;
    engine->Frame();
    EXPECT_TRUE(bars->shown().empty());
}

}  // namespace
}  // namespace mk::game
