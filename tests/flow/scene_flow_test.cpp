// The splash and the loading screen on scenes built in code: the splash's delay, the loading
// screen's bar rising with the load and holding the new scene back until 0.9, a second
// progress loop on the same load, a target that names no scene, and the content rule that
// catches such a name before the game starts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "flow/game_types.h"
#include "flow/loading.h"
#include "flow/splash_script.h"
#include "platform/content.h"
#include "platform/content_rules.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace mk::game {
namespace {

// Registers a scene with one root named "<name>-root"; returns the root.
SceneObject* AddScene(Engine& engine, const std::string& name) {
    SceneObject* scene = engine.CreateTemplateObject("scene " + name);
    SceneObject* root = engine.CreateTemplateObject(name + "-root", scene);
    engine.RegisterScene(name, scene);
    return root;
}

// An announced scene made in `slices` frames.
class SlicedPreparation : public ScenePreparation {
public:
    SlicedPreparation(Engine& engine, std::string name, int slices) : engine_(engine), name_(std::move(name)), slices_(slices) {}
    float Advance() override {
        if (++done_ == slices_) Finish();
        return static_cast<float>(done_) / static_cast<float>(slices_);
    }
    void Finish() override {
        if (finished_) return;
        finished_ = true;
        AddScene(engine_, name_);
    }
    bool finished() const override { return finished_; }
    std::string failure() const override { return ""; }

private:
    Engine& engine_;
    std::string name_;
    int slices_;
    int done_ = 0;
    bool finished_ = false;
};

// What the loading screen's bar shows as its scene goes: the frame that lets the new scene in
// writes the bar last.
class BarAtUnload : public EngineModule {
public:
    void SceneUnloading(Engine& engine) override {
        if (const Loading* loading = engine.FindComponent<Loading>(); loading && loading->FillBar)
            bar = loading->FillBar->fillAmount;
    }
    float bar = -1.0f;
};

class SceneFlow : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameTypes();
        watch = &engine.AddModule(std::make_unique<BarAtUnload>());
    }

    // The loading screen: the Loading component on its root and the bar on a child.
    void BuildLoading(const std::string& target) {
        SceneObject* root = AddScene(engine, "Loading");
        SceneObject* bar = engine.CreateTemplateObject("Bar", root);
        UIImage* image = bar->AddComponent<UIImage>();
        image->fillAmount = 0;
        Loading* loading = root->AddComponent<Loading>();
        loading->SceneToLoad = target;
        loading->FillBar = image;
    }
    Loading* LiveLoading() { return engine.FindComponent<Loading>(); }
    float Bar() { return LiveLoading()->FillBar->fillAmount; }
    // Frames until the scene changes (at most `limit`); the bar as each frame left it.
    std::vector<float> BarUntilTheSceneChanges(int limit) {
        std::vector<float> bars;
        const std::string start = engine.sceneName();
        for (int i = 0; i < limit && engine.sceneName() == start; ++i) {
            engine.Frame();
            bars.push_back(engine.sceneName() == start ? Bar() : watch->bar);
        }
        return bars;
    }

    Engine engine;
    BarAtUnload* watch = nullptr;
};

TEST(SplashDelay, TheSplashLoadsTheNextSceneAfterItsDelay) {
    RegisterGameTypes();
    struct Case {
        float delay;
        uint64_t changesAtFrame;  // the splash's first frame is frame 1
    };
    for (const Case c : {Case{0.0f, 1}, Case{0.5f, 31}, Case{2.0f, 121}}) {
        SCOPED_TRACE(c.delay);
        Engine engine;
        SplashScript* splash = AddScene(engine, "SplashScene")->AddComponent<SplashScript>();
        splash->SceneName = "Next";
        splash->DelayTime = c.delay;
        AddScene(engine, "Next");
        ASSERT_TRUE(engine.LoadSceneNow("SplashScene"));
        while (engine.sceneName() == "SplashScene" && engine.frameCount() < 500) engine.Frame();
        EXPECT_EQ(engine.sceneName(), "Next");
        EXPECT_EQ(engine.frameCount(), c.changesAtFrame);
    }
}

TEST_F(SceneFlow, RetrySceneShowsTheSplashAgain) {
    SplashScript* splash = AddScene(engine, "SplashScene")->AddComponent<SplashScript>();
    splash->SceneName = "SplashScene";
    splash->DelayTime = 5.0f;
    ASSERT_TRUE(engine.LoadSceneNow("SplashScene"));
    engine.Frame();
    Ref<SplashScript> first(engine.FindComponent<SplashScript>());
    first->RetryScene();
    engine.Frame();
    EXPECT_EQ(engine.sceneName(), "SplashScene");
    EXPECT_FALSE(first);  // a fresh splash, its delay starting again
    ASSERT_NE(engine.FindComponent<SplashScript>(), nullptr);
}

TEST_F(SceneFlow, TheBarRisesToNineTenthsAndTheTargetTakesOver) {
    BuildLoading("Target");
    AddScene(engine, "Target");
    ASSERT_TRUE(engine.LoadSceneNow("Loading"));
    // A second of the screen as it is, then the load: nothing, 0.45, 0.9, and the switch.
    engine.RunFrames(59);
    EXPECT_EQ(LiveLoading()->load(), nullptr);
    EXPECT_FLOAT_EQ(Bar(), 0.0f);
    const std::vector<float> bars = BarUntilTheSceneChanges(20);
    EXPECT_EQ(bars, (std::vector<float>{0.0f, 0.45f, 0.9f}));
    EXPECT_EQ(engine.sceneName(), "Target");
    EXPECT_NE(engine.FindObject("Target-root"), nullptr);
}

TEST_F(SceneFlow, TheBarFollowsASceneThatIsMadeWhileItShows) {
    BuildLoading("Made");
    engine.AnnounceScene("Made", [this](const std::string& name) {
        return std::make_shared<SlicedPreparation>(engine, name, 4);
    });
    ASSERT_TRUE(engine.LoadSceneNow("Loading"));
    engine.RunFrames(59);
    const std::vector<float> bars = BarUntilTheSceneChanges(20);
    EXPECT_THAT(bars, ::testing::Pointwise(::testing::FloatNear(1e-6f), {0.0f, 0.225f, 0.45f, 0.675f, 0.9f}));
    EXPECT_EQ(engine.sceneName(), "Made");
}

TEST_F(SceneFlow, ASecondProgressLoopRunsOnTheSameLoad) {
    BuildLoading("Target");
    AddScene(engine, "Target");
    ASSERT_TRUE(engine.LoadSceneNow("Loading"));
    engine.RunFrames(60);  // the load has begun and its loop is running
    const std::shared_ptr<SceneLoad> load = LiveLoading()->load();
    ASSERT_NE(load, nullptr);
    const size_t sequences = engine.RunningSequenceCount();
    LiveLoading()->LoadGamePlayScene();
    EXPECT_EQ(engine.RunningSequenceCount(), sequences + 1);
    EXPECT_EQ(LiveLoading()->load(), load);  // the same load, not a new one

    const std::vector<float> bars = BarUntilTheSceneChanges(20);
    EXPECT_EQ(bars, (std::vector<float>{0.45f, 0.9f}));
    EXPECT_EQ(engine.sceneName(), "Target");
    EXPECT_TRUE(load->isDone());
    EXPECT_FALSE(load->isCancelled());
    EXPECT_EQ(engine.RunningSequenceCount(), 0u);  // both loops ended with the loading screen
    EXPECT_EQ(engine.ObjectCount(), 1u);            // the target came in once
    EXPECT_FALSE(engine.log().Contains("", LogLevel::Error));  // no error line at all
}

TEST_F(SceneFlow, ALoopAskedForBeforeTheLoadBeganEndsAtOnce) {
    BuildLoading("Target");
    AddScene(engine, "Target");
    ASSERT_TRUE(engine.LoadSceneNow("Loading"));
    engine.Frame();
    const size_t sequences = engine.RunningSequenceCount();
    LiveLoading()->LoadGamePlayScene();
    EXPECT_EQ(engine.RunningSequenceCount(), sequences);
    engine.RunFrames(70);
    EXPECT_EQ(engine.sceneName(), "Target");  // the screen's own load went ahead
}

TEST_F(SceneFlow, ATargetThatNamesNoSceneLeavesTheScreenAndSaysWhichNamesThereAre) {
    BuildLoading("Gameplay");  // the default, one letter off the game scene's name
    AddScene(engine, "GamePlay");
    ASSERT_TRUE(engine.LoadSceneNow("Loading"));
    engine.RunFrames(120);
    EXPECT_EQ(engine.sceneName(), "Loading");
    EXPECT_EQ(LiveLoading()->load(), nullptr);
    EXPECT_FLOAT_EQ(Bar(), 0.0f);
    EXPECT_TRUE(engine.log().Contains("cannot load scene 'Gameplay': no scene of that name is registered (the scenes "
                                      "are 'GamePlay', 'Loading')",
                                      LogLevel::Error));
}

TEST(SceneFlowRules, SceneNamesMustNameScenesOfTheContent) {
    RegisterGameTypes();
    const std::string game = R"({"scene": "GamePlay", "objects": []})";
    auto loading = [](const std::string& fields) {
        return R"({"scene": "Loading", "objects": [{"id": "bar", "components": [{"type": "UIImage"}]},
            {"components": [{"type": "Loading")" + fields + "}]}]}";
    };
    auto splash = [](const std::string& target) {
        return R"({"scene": "SplashScene", "objects": [{"components": [{"type": "SplashScript", "SceneName": ")" + target +
               R"("}]}]})";
    };
    struct Case {
        const char* name;
        std::string loading, splash;
        std::vector<std::string> problems;
    };
    const std::string names = "(the scenes are 'GamePlay', 'Loading', 'SplashScene')";
    const Case cases[] = {
        {"the right names", loading(R"(, "SceneToLoad": "GamePlay", "FillBar": "#bar")"), splash("Loading"), {}},
        {"the loading screen's default",
         loading(R"(, "FillBar": "#bar")"),
         splash("Loading"),
         {"scenes/loading.json:/objects/1/components/0/SceneToLoad: 'Gameplay' names no scene " + names}},
        {"a splash that names no scene",
         loading(R"(, "SceneToLoad": "GamePlay", "FillBar": "#bar")"),
         splash("Loding"),
         {"scenes/splash.json:/objects/0/components/0/SceneName: 'Loding' names no scene " + names}},
        {"a loading screen without its bar",
         loading(R"(, "SceneToLoad": "GamePlay")"),
         splash("Loading"),
         {"scenes/loading.json:/objects/1/components/0/FillBar: the loading screen has no fill bar to show its "
          "progress on"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        std::vector<ContentProblem> problems;
        auto content = ContentLibrary::LoadFiles(
            engine, {{"scenes/game.json", game}, {"scenes/loading.json", c.loading}, {"scenes/splash.json", c.splash}},
            problems);
        ASSERT_TRUE(problems.empty()) << problems[0].ToString();
        CheckContentRules(*content, problems);
        std::vector<std::string> texts;
        for (const auto& p : problems) texts.push_back(p.ToString());
        EXPECT_EQ(texts, c.problems);
    }
}

}  // namespace
}  // namespace mk::game
