// The HUD's feedback on the code-built game scene: refused drops flash and sound once, button
// presses sound by state, and the coin counter counts up to what the wallet shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/mesh_renderer.h"
#include "presentation/button_press_feedback.h"
#include "presentation/coin_count_up.h"
#include "presentation/refusal_flash.h"
#include "presentation/sounds_manager.h"
#include "support/game_scene.h"

namespace mk::game {
namespace {

class HudFeedback : public testing::GameScene {
protected:
    void SetUp() override {
        GameScene::SetUp();
        audio = &AddAudio(*engine, false, MK_CONTENT_DIR);
        SceneObject* soundsObject = engine->CreateObject("Sounds");
        auto* sounds = soundsObject->AddComponent<SoundsManager>();
        sounds->AS = engine->CreateObject("General", soundsObject)->AddComponent<AudioSource>();
        registry->soundManager = sounds;
        refusal = Clip("refusal");
        press = Clip("button");
    }

    AudioClip* Clip(const std::string& name) {
        auto clip = std::make_unique<AudioClip>();
        clip->file = "sounds/" + name + ".wav";
        clips.push_back(std::move(clip));
        return clips.back().get();
    }
    std::vector<std::string> Heard() const {
        std::vector<std::string> out;
        for (const AudioPlay& p : audio->recorder()->plays()) out.push_back(p.clip);
        return out;
    }
    // A tower-like thing: a root and a child, each with a mesh in its own material.
    SceneObject* Tower(Material* body, Material* roof) {
        SceneObject* tower = engine->CreateObject("Tower");
        tower->AddComponent<MeshRenderer>()->material = body;
        engine->CreateObject("Roof", tower)->AddComponent<MeshRenderer>()->material = roof;
        return tower;
    }

    AudioModule* audio = nullptr;
    AudioClip* refusal = nullptr;
    AudioClip* press = nullptr;
    std::vector<std::unique_ptr<AudioClip>> clips;
    Material flash, stone, wood, highlight;
};

TEST_F(HudFeedback, ARefusedDropFlashesEveryMeshOfWhatRefusedThenGivesItsMaterialBack) {
    auto* feedback = engine->CreateObject("Feedback")->AddComponent<RefusalFlash>();
    feedback->flashMaterial = &flash;
    feedback->refusalSound = refusal;
    feedback->flashSeconds = 0.25f;
    SceneObject* a = Tower(&stone, &wood);
    SceneObject* b = Tower(&stone, &wood);
    engine->Frame();

    RefusalFlash::Report(a);
    RefusalFlash::Report(b);  // the pair of a refused merge, in one frame
    EXPECT_EQ(a->GetComponent<MeshRenderer>()->material.get(), &flash);
    EXPECT_EQ(a->transform().children()[0]->object().GetComponent<MeshRenderer>()->material.get(), &flash);
    EXPECT_TRUE(feedback->flashing(*b));
    EXPECT_EQ(feedback->refusals, 2);
    EXPECT_EQ(Heard(), std::vector<std::string>{"refusal"});  // one sound for both

    // Something else takes b's roof meanwhile (a tile's highlight): that stays.
    b->transform().children()[0]->object().GetComponent<MeshRenderer>()->material = &highlight;
    engine->RunFrames(16);
    EXPECT_FALSE(feedback->flashing(*a));
    EXPECT_EQ(a->GetComponent<MeshRenderer>()->material.get(), &stone);
    EXPECT_EQ(a->transform().children()[0]->object().GetComponent<MeshRenderer>()->material.get(), &wood);
    EXPECT_EQ(b->GetComponent<MeshRenderer>()->material.get(), &stone);
    EXPECT_EQ(b->transform().children()[0]->object().GetComponent<MeshRenderer>()->material.get(), &highlight);

    // A second refusal while the first still flashes keeps the material from before both.
    RefusalFlash::Report(a);
    engine->RunFrames(8);
    RefusalFlash::Report(a);
    engine->RunFrames(10);
    EXPECT_TRUE(feedback->flashing(*a));  // the second flash runs its own time
    engine->RunFrames(8);
    EXPECT_EQ(a->GetComponent<MeshRenderer>()->material.get(), &stone);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"refusal", "refusal", "refusal"}));
}

TEST_F(HudFeedback, APressSoundsTheButtonOrTheRefusalByWhetherTheButtonCanBeUsed) {
    AddUi(*engine);
    ScriptedPointer* pointer = engine->module<InputModule>()->scripted();
    auto* feedback = coinLabel->object().transform().parent()->object().AddComponent<ButtonPressFeedback>();
    feedback->pressSound = press;
    feedback->lockedSound = refusal;
    SceneObject* ready = engine->CreateObject("Ready", &coinLabel->object().transform().parent()->object());
    auto* rect = ready->AddComponent<UIRect>();
    rect->sizeDelta = {300, 150};
    ready->AddComponent<UIImage>();
    auto* button = ready->AddComponent<UIButton>();
    engine->Frame();
    const vec2 centre = ScreenRectOf(*ready).center();

    button->interactable = false;
    pointer->Tap(centre);
    engine->RunFrames(2);
    EXPECT_EQ(feedback->lastPressed, "Ready");
    EXPECT_TRUE(feedback->lastPressLocked);
    button->interactable = true;
    pointer->Tap(centre);
    engine->RunFrames(2);
    EXPECT_FALSE(feedback->lastPressLocked);
    pointer->Tap({5, 5});  // on no button
    engine->RunFrames(2);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"refusal", "button"}));
}

TEST_F(HudFeedback, TheCoinCounterCountsUpToTheWalletsFigureAndDropsAtOnceWhenCoinsAreSpent) {
    coinLabel->text = "15";
    SceneObject* rolling = engine->CreateObject("Rolling", &coinLabel->object());
    rolling->AddComponent<UIRect>()->Stretch();
    auto* shownLabel = rolling->AddComponent<UIText>();
    auto* counter = rolling->AddComponent<CoinCountUp>();
    counter->source = coinLabel;
    counter->label = shownLabel;
    counter->countSeconds = 0.5f;
    engine->Frame();
    EXPECT_EQ(shownLabel->text, "15");
    EXPECT_FALSE(coinLabel->enabled());  // the rolling figure is the one drawn

    coinLabel->text = "48";
    std::vector<int> seen;
    for (int frame = 0; frame < 40 && (seen.empty() || seen.back() != 48); ++frame) {
        engine->Frame();
        seen.push_back(std::stoi(shownLabel->text));
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 48);
    EXPECT_EQ(seen.size(), 30u);  // half a second of 1/60 s frames
    EXPECT_GT(seen.front(), 15);
    EXPECT_LT(seen[14], 48);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_EQ(coinLabel->text, "48");  // the wallet's label keeps the settled figure

    coinLabel->text = "8";  // a purchase
    engine->Frame();
    EXPECT_EQ(shownLabel->text, "8");
}

}  // namespace
}  // namespace mk::game
