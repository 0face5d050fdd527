// Scenes: registering them by name, loading them at the end of a frame or step by step, the
// answer to an unknown name, and which objects live through a load.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "support/call_recorder.h"
#include "platform/reflect.h"

namespace {

mk::testing::CallRecorder g_calls;

// Notes its lifecycle as "object:call"; can ask for a scene load from its frame call.
class ScProbe : public mk::Component {
    MK_TYPE(ScProbe)
public:
    int32_t hits = 0;
    std::string loadOnFrame;  // scene to ask for, once

    void OnCreate() override { Note("create"); }
    void OnFirstFrame() override { Note("first"); }
    void OnFrame() override {
        Note("frame");
        if (loadOnFrame.empty()) return;
        engine().LoadScene(loadOnFrame);
        loadOnFrame.clear();
        g_calls.Note(engine().FindObject("beta-root") ? "beta already there" : "beta not yet");
    }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }

private:
    void Note(const char* what) { g_calls.Note(object().name() + ":" + what); }
};
void ScProbe::Reflect(mk::TypeBuilder<ScProbe>& b) { b.Field("hits", &ScProbe::hits); }

bool Called(const std::string& call) { return g_calls.Saw(call); }

class Scenes : public ::testing::Test {
protected:
    void SetUp() override {
        mk::RegisterComponent<ScProbe>();
        g_calls.clear();
        // Alpha: a root with a probe and a child with a probe. Beta: one root with a probe.
        mk::SceneObject* alpha = engine.CreateTemplateObject("scene Alpha");
        mk::SceneObject* root = engine.CreateTemplateObject("alpha-root", alpha);
        root->AddComponent<ScProbe>()->hits = 3;
        engine.CreateTemplateObject("alpha-child", root)->AddComponent<ScProbe>();
        engine.CreateTemplateObject("alpha-other", alpha)->AddComponent<ScProbe>();
        engine.RegisterScene("Alpha", alpha);
        mk::SceneObject* beta = engine.CreateTemplateObject("scene Beta");
        engine.CreateTemplateObject("beta-root", beta)->AddComponent<ScProbe>();
        engine.RegisterScene("Beta", beta);
    }
    void TearDown() override { g_calls.clear(); }
    ScProbe* Probe(const std::string& name) {
        mk::SceneObject* o = engine.FindObject(name);
        return o ? o->GetComponent<ScProbe>() : nullptr;
    }
    mk::Engine engine;
};

TEST_F(Scenes, RegisteredScenesAreKnownByName) {
    EXPECT_EQ(engine.SceneNames(), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_TRUE(engine.HasScene("Beta"));
    EXPECT_FALSE(engine.HasScene("beta"));
    EXPECT_EQ(engine.ObjectCount(), 0u);  // a registered scene is not in the world yet

    ASSERT_TRUE(engine.LoadSceneNow("Alpha"));
    EXPECT_EQ(engine.sceneName(), "Alpha");
    EXPECT_EQ(engine.RootObjects().size(), 2u);
    ASSERT_NE(Probe("alpha-child"), nullptr);
    EXPECT_EQ(&engine.FindObject("alpha-child")->transform().parent()->object(), engine.FindObject("alpha-root"));
    EXPECT_EQ(Probe("alpha-root")->hits, 3);
}

TEST_F(Scenes, ALoadAskedDuringAFrameTakesEffectAtItsEnd) {
    ASSERT_TRUE(engine.LoadSceneNow("Alpha"));
    engine.Frame();
    Probe("alpha-root")->loadOnFrame = "Beta";
    g_calls.clear();
    engine.Frame();
    // The rest of that frame still ran on the old scene, which then went away whole.
    EXPECT_TRUE(Called("beta not yet"));
    EXPECT_TRUE(Called("alpha-other:frame"));
    EXPECT_TRUE(Called("alpha-child:destroy"));
    EXPECT_TRUE(Called("alpha-other:destroy"));
    EXPECT_EQ(engine.sceneName(), "Beta");
    EXPECT_EQ(engine.FindObject("alpha-root"), nullptr);
    EXPECT_EQ(engine.ObjectCount(), 1u);
    // The new scene was made after the old one was gone; its first frame comes next frame.
    ASSERT_TRUE(Called("beta-root:create"));
    EXPECT_FALSE(Called("beta-root:first"));
    g_calls.clear();
    engine.Frame();
    EXPECT_EQ(g_calls.seen(), (std::vector<std::string>{"beta-root:first", "beta-root:frame"}));
}

TEST_F(Scenes, ReloadingASceneStartsItFresh) {
    ASSERT_TRUE(engine.LoadSceneNow("Alpha"));
    ScProbe* first = Probe("alpha-root");
    mk::Ref<ScProbe> old(first);
    first->hits = 99;
    ASSERT_TRUE(engine.LoadScene("Alpha"));
    engine.Frame();
    EXPECT_FALSE(old);
    ASSERT_NE(Probe("alpha-root"), nullptr);
    EXPECT_EQ(Probe("alpha-root")->hits, 3);
    EXPECT_EQ(engine.ObjectCount(), 3u);
}

TEST_F(Scenes, AsyncLoadHoldsAtNineTenthsUntilActivationIsAllowed) {
    ASSERT_TRUE(engine.LoadSceneNow("Alpha"));
    std::shared_ptr<mk::SceneLoad> load = engine.LoadSceneAsync("Beta");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->sceneName(), "Beta");
    load->allowActivation = false;
    EXPECT_FLOAT_EQ(load->progress(), 0.0f);

    float last = 0;
    for (int i = 0; i < 30; ++i) {
        engine.Frame();
        EXPECT_GE(load->progress(), last);
        last = load->progress();
        EXPECT_FALSE(load->isDone());
        ASSERT_EQ(engine.sceneName(), "Alpha");
    }
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    EXPECT_NE(Probe("alpha-root"), nullptr);

    load->allowActivation = true;
    engine.Frame();
    EXPECT_TRUE(load->isDone());
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    EXPECT_EQ(engine.sceneName(), "Beta");
    EXPECT_EQ(engine.FindObject("alpha-root"), nullptr);
    EXPECT_NE(Probe("beta-root"), nullptr);

    // Finished: later frames leave the new scene alone.
    ScProbe* beta = Probe("beta-root");
    engine.RunFrames(5);
    EXPECT_EQ(Probe("beta-root"), beta);
}

TEST_F(Scenes, AsyncLoadAllowedFromTheStartSwitchesOnItsOwnWithinAFewFrames) {
    ASSERT_TRUE(engine.LoadSceneNow("Alpha"));
    std::shared_ptr<mk::SceneLoad> load = engine.LoadSceneAsync("Beta");
    ASSERT_NE(load, nullptr);
    int frames = 0;
    while (!load->isDone() && frames < 10) {
        EXPECT_EQ(engine.sceneName(), "Alpha");
        engine.Frame();
        ++frames;
    }
    EXPECT_TRUE(load->isDone());
    EXPECT_GE(frames, 2);  // some progress shows before the switch
    EXPECT_EQ(engine.sceneName(), "Beta");
}

TEST_F(Scenes, AnUnknownNameIsAnErrorAndTheCurrentSceneStays) {
    enum class Way { AtFrameEnd, Async, Now };
    for (Way way : {Way::AtFrameEnd, Way::Async, Way::Now}) {
        SCOPED_TRACE(static_cast<int>(way));
        g_calls.clear();
        mk::Engine e;
        mk::SceneObject* alpha = e.CreateTemplateObject("scene Alpha");
        e.CreateTemplateObject("alpha-root", alpha)->AddComponent<ScProbe>();
        e.RegisterScene("Alpha", alpha);
        ASSERT_TRUE(e.LoadSceneNow("Alpha"));
        mk::Ref<mk::SceneObject> root(e.FindObject("alpha-root"));

        bool accepted = true;
        switch (way) {
            case Way::AtFrameEnd: accepted = e.LoadScene("Gamma"); break;
            case Way::Async: accepted = e.LoadSceneAsync("Gamma") != nullptr; break;
            case Way::Now: accepted = e.LoadSceneNow("Gamma"); break;
        }
        EXPECT_FALSE(accepted);
        EXPECT_TRUE(e.log().Contains("'Gamma'", mk::LogLevel::Error));
        e.RunFrames(3);
        EXPECT_EQ(e.sceneName(), "Alpha");
        EXPECT_TRUE(root);
        EXPECT_FALSE(Called("alpha-root:destroy"));
    }
}

TEST_F(Scenes, ObjectsKeptAcrossLoadsSurviveAndEverythingElseIsDestroyed) {
    ASSERT_TRUE(engine.LoadSceneNow("Alpha"));
    // Kept: a whole scene root (asked through its child) and an object made in code.
    engine.KeepAcrossLoads(*engine.FindObject("alpha-child"));
    mk::SceneObject* keeper = engine.CreateObject("keeper");
    keeper->AddComponent<ScProbe>();
    engine.KeepAcrossLoads(*keeper);
    // Not kept: another scene root and a loose object made in code.
    engine.CreateObject("loose")->AddComponent<ScProbe>();
    mk::Ref<mk::SceneObject> loose(engine.FindObject("loose"));
    mk::Ref<mk::SceneObject> other(engine.FindObject("alpha-other"));
    engine.Frame();

    g_calls.clear();
    ASSERT_TRUE(engine.LoadScene("Beta"));
    engine.Frame();
    EXPECT_EQ(engine.sceneName(), "Beta");
    EXPECT_FALSE(loose);
    EXPECT_FALSE(other);
    EXPECT_TRUE(Called("loose:destroy"));
    EXPECT_TRUE(Called("alpha-other:destroy"));
    for (const char* kept : {"alpha-root", "alpha-child", "keeper"}) {
        SCOPED_TRACE(kept);
        EXPECT_NE(Probe(kept), nullptr);
        EXPECT_FALSE(Called(std::string(kept) + ":disable"));
        EXPECT_FALSE(Called(std::string(kept) + ":destroy"));
        EXPECT_TRUE(Called(std::string(kept) + ":frame"));
    }
    EXPECT_NE(Probe("beta-root"), nullptr);
    EXPECT_EQ(engine.ObjectCount(), 4u);

    // They keep living through further loads and keep their frame calls.
    ASSERT_TRUE(engine.LoadScene("Alpha"));
    engine.Frame();
    g_calls.clear();
    engine.Frame();
    EXPECT_TRUE(Called("keeper:frame"));
    EXPECT_EQ(engine.ObjectCount(), 3u + 3u);  // the kept ones and a fresh Alpha
}

}  // namespace
