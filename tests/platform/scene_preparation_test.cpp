// Scenes announced by name and made when first loaded: the asynchronous load rises with the
// preparation and holds at 0.9, a plain load prepares in full at the end of the frame, a failed
// preparation ends the load and keeps the current scene, a cancelled load's preparation goes on,
// and an unknown name's error lists the scenes there are.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace {

// Takes `steps` slices, then registers a scene with one root named "<scene>-root" (or, told to
// fail, registers nothing).
class StepPreparation : public mk::ScenePreparation {
public:
    StepPreparation(mk::Engine& engine, std::string scene, int steps, bool fails)
        : engine_(engine), scene_(std::move(scene)), steps_(steps), fails_(fails) {}
    float Advance() override {
        ++advances;
        if (++done_ >= steps_) Complete();
        return static_cast<float>(done_) / static_cast<float>(steps_);
    }
    void Finish() override {
        ++finishes;
        done_ = steps_;
        Complete();
    }
    bool finished() const override { return finished_; }
    std::string failure() const override { return fails_ ? "its content is broken" : ""; }

    int advances = 0;
    int finishes = 0;

private:
    void Complete() {
        if (finished_) return;
        finished_ = true;
        if (fails_) return;
        mk::SceneObject* scene = engine_.CreateTemplateObject("scene " + scene_);
        engine_.CreateTemplateObject(scene_ + "-root", scene);
        engine_.RegisterScene(scene_, scene);
    }
    mk::Engine& engine_;
    std::string scene_;
    int steps_;
    bool fails_;
    int done_ = 0;
    bool finished_ = false;
};

class ScenePreparations : public ::testing::Test {
protected:
    void SetUp() override {
        mk::SceneObject* start = engine.CreateTemplateObject("scene Start");
        engine.CreateTemplateObject("Start-root", start);
        engine.RegisterScene("Start", start);
        ASSERT_TRUE(engine.LoadSceneNow("Start"));
    }
    // Announces `scene`, prepared in `steps` slices; the preparation is kept for the checks.
    void Announce(const std::string& scene, int steps, bool fails = false) {
        engine.AnnounceScene(scene, [this, steps, fails](const std::string& name) {
            ++preparersCalled;
            prep = std::make_shared<StepPreparation>(engine, name, steps, fails);
            return prep;
        });
    }
    mk::Engine engine;
    std::shared_ptr<StepPreparation> prep;
    int preparersCalled = 0;
};

TEST_F(ScenePreparations, AnAnnouncedSceneIsKnownByNameBeforeItIsMade) {
    Announce("Later", 3);
    EXPECT_TRUE(engine.HasScene("Later"));
    EXPECT_FALSE(engine.IsSceneReady("Later"));
    EXPECT_EQ(engine.SceneNames(), (std::vector<std::string>{"Later", "Start"}));
    EXPECT_EQ(preparersCalled, 0);  // nothing is made until a load asks
}

TEST_F(ScenePreparations, AnAsyncLoadRisesWithThePreparationAndHoldsAtNineTenths) {
    Announce("Later", 4);
    auto load = engine.LoadSceneAsync("Later");
    ASSERT_NE(load, nullptr);
    load->allowActivation = false;
    std::vector<float> seen;
    for (int i = 0; i < 6; ++i) {
        engine.Frame();
        seen.push_back(load->progress());
        EXPECT_EQ(engine.sceneName(), "Start");
    }
    // A slice a frame: a quarter, a half, three quarters (times 0.9), then registered: 0.9.
    EXPECT_FLOAT_EQ(seen[0], 0.225f);
    EXPECT_FLOAT_EQ(seen[1], 0.45f);
    EXPECT_FLOAT_EQ(seen[2], 0.675f);
    for (size_t i = 3; i < seen.size(); ++i) EXPECT_FLOAT_EQ(seen[i], 0.9f);
    EXPECT_EQ(prep->advances, 4);
    EXPECT_TRUE(engine.IsSceneReady("Later"));

    load->allowActivation = true;
    engine.Frame();
    EXPECT_TRUE(load->isDone());
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    EXPECT_EQ(engine.sceneName(), "Later");
    EXPECT_NE(engine.FindObject("Later-root"), nullptr);
}

TEST_F(ScenePreparations, APlainLoadPreparesInFullAtTheEndOfTheFrame) {
    Announce("Later", 50);
    ASSERT_TRUE(engine.LoadScene("Later"));
    EXPECT_EQ(preparersCalled, 0);  // asked during the frame, made at its end
    engine.Frame();
    EXPECT_EQ(engine.sceneName(), "Later");
    ASSERT_NE(prep, nullptr);
    EXPECT_EQ(prep->finishes, 1);
    EXPECT_EQ(prep->advances, 0);
}

TEST_F(ScenePreparations, AFailedPreparationEndsTheLoadAndTheCurrentSceneStays) {
    Announce("Broken", 2, true);
    auto load = engine.LoadSceneAsync("Broken");
    ASSERT_NE(load, nullptr);
    engine.RunFrames(4);
    EXPECT_TRUE(load->isDone());
    EXPECT_FALSE(load->isCancelled());
    EXPECT_EQ(load->failure(), "its content is broken");
    EXPECT_EQ(engine.sceneName(), "Start");
    EXPECT_NE(engine.FindObject("Start-root"), nullptr);
    EXPECT_TRUE(engine.log().Contains("cannot load scene 'Broken': its content is broken", mk::LogLevel::Error));

    // A plain load fails the same way, at once.
    EXPECT_FALSE(engine.LoadSceneNow("Broken"));
    EXPECT_EQ(engine.sceneName(), "Start");
}

TEST_F(ScenePreparations, ACancelledLoadsPreparationGoesOnForTheNextLoad) {
    Announce("Later", 3);
    auto first = engine.LoadSceneAsync("Later");
    engine.Frame();
    ASSERT_TRUE(engine.LoadScene("Start"));  // the player went elsewhere meanwhile
    EXPECT_TRUE(first->isCancelled());
    engine.RunFrames(3);
    EXPECT_TRUE(engine.IsSceneReady("Later"));  // finished in the background
    EXPECT_EQ(engine.sceneName(), "Start");
    EXPECT_EQ(prep->advances, 3);

    auto second = engine.LoadSceneAsync("Later");
    engine.RunFrames(2);  // as any registered scene
    EXPECT_EQ(preparersCalled, 1);  // nothing was made twice
    EXPECT_TRUE(second->isDone());
    EXPECT_EQ(engine.sceneName(), "Later");
}

TEST_F(ScenePreparations, APreparationDoneInItsFirstSliceReportsNineTenthsAtOnce) {
    Announce("Quick", 1);
    auto load = engine.LoadSceneAsync("Quick");
    load->allowActivation = false;
    engine.Frame();
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    EXPECT_FALSE(load->isDone());
}

TEST_F(ScenePreparations, AnnouncedButNeverMadeIsAnErrorAndTheCurrentSceneStays) {
    engine.AnnounceScene("Ghost", [](const std::string&) { return std::shared_ptr<mk::ScenePreparation>(); });
    EXPECT_EQ(engine.LoadSceneAsync("Ghost"), nullptr);
    EXPECT_FALSE(engine.LoadSceneNow("Ghost"));
    ASSERT_TRUE(engine.LoadScene("Ghost"));  // known by name; found out at the end of the frame
    engine.RunFrames(3);
    EXPECT_EQ(engine.sceneName(), "Start");
    EXPECT_TRUE(engine.log().Contains("cannot load scene 'Ghost': nothing prepares it", mk::LogLevel::Error));
}

TEST_F(ScenePreparations, AnUnknownNameListsTheScenesThereAre) {
    Announce("GamePlay", 2);
    EXPECT_FALSE(engine.LoadScene("Gameplay"));
    EXPECT_EQ(engine.LoadSceneAsync("Gameplay"), nullptr);
    EXPECT_TRUE(engine.log().Contains("cannot load scene 'Gameplay': no scene of that name is registered (the scenes "
                                      "are 'GamePlay', 'Start')",
                                      mk::LogLevel::Error));
    mk::Engine empty;
    EXPECT_FALSE(empty.LoadSceneNow("Any"));
    EXPECT_TRUE(empty.log().Contains("(there are no scenes)", mk::LogLevel::Error));
}

}  // namespace
