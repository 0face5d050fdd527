// The fight's health bars without a renderer: where each bar sits on the screen, frame after
// frame while the camera, the bars' holder and the enemies move; the list of shown bars as
// names change and enemies die; each bar reads its own enemy's record as the spawner's list
// changes order and an enemy's record is replaced; a bar that lost a part is made again; the
// frame's projection puts points where the camera's own does, to the bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "presentation/health_bars.h"
#include "support/game_scene.h"

namespace mk::game {
namespace {

class HealthBarsTest : public testing::GameScene {
protected:
    void SetUp() override {
        GameScene::SetUp();
        AddUi(*engine);
        SceneObject* eye = engine->CreateObject("Camera");
        eye->transform().SetPosition({0, 14, -30});
        eye->transform().SetEulerAngles({25, 0, 0});
        camera = eye->AddComponent<Camera>();
        engine->module<UiModule>()->SetScreenSize({540, 960});
        game->mainCamera = camera;
        game->isGameStart = true;
        game->SetGamePlayState();

        holder = engine->CreateObject("HealthBars", &coinLabel->object().transform().parent()->object());
        holderRect = holder->AddComponent<UIRect>();
        holderRect->Stretch();
        bars = holder->AddComponent<HealthBars>();
        for (int i = 0; i < 3; ++i) {
            SceneObject* e = MakeEnemy({-4.0f + 4.0f * static_cast<float>(i), 0, 0}, 0);
            spawner->spawnedAi.emplace_back(e);
            enemies.push_back(e);
        }
        engine->Frame();  // seen at full health
        for (SceneObject* e : enemies) e->GetComponent<AiInfo>()->Health = 5.0f;
    }

    // The bars under the holder that are on, by the object each follows (the shown list's order).
    std::vector<SceneObject*> ActiveBars() const {
        std::vector<SceneObject*> out;
        for (Transform* t : holder->transform().children())
            if (t->object().activeSelf()) out.push_back(&t->object());
        return out;
    }

    // Every shown bar's lower edge is centred on the screen point above what it follows (to
    // half a pixel: the enemies settle on the ground by a hair after the bars are placed).
    void ExpectBarsOnTheirSubjects() {
        const std::vector<SceneObject*> shown = ActiveBars();
        ASSERT_EQ(shown.size(), enemies.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(i);
            const vec3 at = camera->WorldToScreenPoint(enemies[i]->transform().position() + vec3(0, bars->raise, 0));
            const PixelRect r = ScreenRectOf(*shown[i]);
            EXPECT_NEAR((r.min.x + r.max.x) * 0.5f, at.x, 0.5f);
            EXPECT_NEAR(r.min.y, at.y, 0.5f);
        }
    }

    std::vector<std::string> ShownNames() const {
        std::vector<std::string> out;
        for (const HealthBars::Shown& s : bars->shown()) out.push_back(s.name);
        return out;
    }

    Camera* camera = nullptr;
    SceneObject* holder = nullptr;
    UIRect* holderRect = nullptr;
    HealthBars* bars = nullptr;
    std::vector<SceneObject*> enemies;
};

TEST_F(HealthBarsTest, BarsSitOnWhatTheyFollowWhileTheCameraTheirHolderAndTheEnemiesMove) {
    engine->Frame();
    ExpectBarsOnTheirSubjects();

    camera->transform().SetPosition({2, 12, -26});
    holderRect->anchoredPosition = {60, -40};  // the bars' layout space moves on the canvas
    enemies[1]->transform().SetPosition({1, 0, 3});
    engine->Frame();
    ExpectBarsOnTheirSubjects();

    holder->transform().SetLocalScale({0.5f, 0.75f, 1});  // and is scaled about its pivot
    engine->Frame();
    ExpectBarsOnTheirSubjects();
}

TEST_F(HealthBarsTest, TheShownListFollowsNamesAndDeaths) {
    engine->Frame();
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Enemy", "Enemy", "Enemy"}));

    enemies[1]->SetName("Enemy with a name too long for a short string");
    enemies[2]->GetComponent<AiInfo>()->Health = 2.5f;
    engine->Frame();
    EXPECT_EQ(ShownNames(),
              (std::vector<std::string>{"Enemy", "Enemy with a name too long for a short string", "Enemy"}));
    EXPECT_FLOAT_EQ(bars->shown()[2].fill, 0.25f);

    enemies[0]->GetComponent<AiInfo>()->isAlive = false;
    engine->Frame();
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Enemy with a name too long for a short string", "Enemy"}));
    EXPECT_EQ(ActiveBars().size(), 2u);

    enemies[0]->GetComponent<AiInfo>()->isAlive = true;
    enemies[1]->SetName("Short");
    engine->Frame();
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Enemy", "Short", "Enemy"}));
    EXPECT_EQ(ActiveBars().size(), 3u);
}

TEST_F(HealthBarsTest, EachBarReadsItsOwnEnemysRecordAsTheListAndTheRecordsChange) {
    auto spawned = [&](std::initializer_list<int> order) {
        spawner->spawnedAi.clear();
        for (int i : order) spawner->spawnedAi.emplace_back(enemies[static_cast<size_t>(i)]);
    };
    auto fills = [&] {
        std::vector<float> out;
        for (const HealthBars::Shown& s : bars->shown()) out.push_back(s.fill);
        return out;
    };
    enemies[2]->GetComponent<AiInfo>()->Health = 2.5f;
    engine->Frame();
    EXPECT_EQ(fills(), (std::vector<float>{0.5f, 0.5f, 0.25f}));

    // The spawner's list in another order, one enemy left out: the bars follow the list.
    spawned({2, 0});
    engine->Frame();
    EXPECT_EQ(fills(), (std::vector<float>{0.25f, 0.5f}));

    // An enemy's record replaced by a new one: its bar reads the new one, against the most
    // health the enemy was seen with.
    spawned({0, 1, 2});
    engine->DestroyImmediate(enemies[1]->GetComponent<AiInfo>());
    auto* fresh = enemies[1]->AddComponent<AiInfo>();
    fresh->Health = 7.5f;
    engine->Frame();
    EXPECT_EQ(fills(), (std::vector<float>{0.5f, 0.75f, 0.25f}));
    fresh->isAlive = false;
    engine->Frame();
    EXPECT_EQ(fills(), (std::vector<float>{0.5f, 0.25f}));
}

TEST_F(HealthBarsTest, TheFramesProjectionIsTheCamerasToTheBit) {
    std::mt19937 random(3);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    for (int pose = 0; pose < 50; ++pose) {
        camera->transform().SetPosition({uniform(-20, 20), uniform(2, 30), uniform(-40, 0)});
        camera->transform().SetEulerAngles({uniform(-10, 80), uniform(-180, 180), uniform(-5, 5)});
        camera->fieldOfView = uniform(20, 100);
        camera->screenSize = {uniform(300, 2000), uniform(300, 2000)};
        const Camera::ScreenProjection projection = camera->ScreenProjectionNow();
        for (int i = 0; i < 40; ++i) {
            const vec3 world(uniform(-30, 30), uniform(-2, 6), uniform(-30, 30));
            const vec3 expected = camera->WorldToScreenPoint(world);
            const vec3 got = projection.ScreenPoint(world);
            ASSERT_EQ(got.x, expected.x) << pose << " " << i;
            ASSERT_EQ(got.y, expected.y) << pose << " " << i;
            ASSERT_EQ(got.z, expected.z) << pose << " " << i;
        }
    }
}

TEST_F(HealthBarsTest, ABarThatLostAPartIsMadeAgain) {
    engine->Frame();
    std::vector<SceneObject*> before = ActiveBars();
    ASSERT_EQ(before.size(), 3u);
    engine->DestroyImmediate(&before[1]->transform().children().front()->object());  // its fill
    enemies[1]->GetComponent<AiInfo>()->Health = 2.5f;

    engine->Frame();
    engine->Frame();  // the broken one is gone at the end of the frame that replaced it
    ASSERT_EQ(bars->shown().size(), 3u);
    std::vector<float> fills;
    size_t bars = 0;
    for (Transform* t : holder->transform().children()) {
        SceneObject& bar = t->object();
        ASSERT_EQ(bar.transform().childCount(), 1u) << "every bar left has its fill";
        if (!bar.activeSelf()) continue;
        ++bars;
        fills.push_back(bar.transform().children().front()->object().GetComponent<UIImage>()->fillAmount);
    }
    EXPECT_EQ(bars, 3u);
    std::sort(fills.begin(), fills.end());
    EXPECT_EQ(fills, (std::vector<float>{0.25f, 0.5f, 0.5f}));
}

}  // namespace
}  // namespace mk::game
