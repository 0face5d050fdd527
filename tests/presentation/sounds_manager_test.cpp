// The sound manager's rules on a small fixture: general, multipurpose and cannon sources
// played through the silent backend, which records what would be heard.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "flow/game_types.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/platform_types.h"
#include "presentation/sounds_manager.h"
#include "platform/reflect.h"

namespace mk::game {
namespace {

// Plays effects through a sound manager with three sources and reads the result from the recorder
// and the backend's voice count. The list of plays tells what was started, while the voice count
// tells what still sounds, and together they separate overlapping effects from ones that cut each
// other off. Clips belong to the fixture and are handed to the manager as references, which tests
// reset to imitate content that was left unset. The wiring is complete before the first frame.
class SoundsManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPlatformTypes();
        RegisterGameTypes();
        audio = &AddAudio(engine, false, MK_CONTENT_DIR);
        SceneObject* root = engine.CreateObject("Sounds");
        sounds = root->AddComponent<SoundsManager>();
        general = engine.CreateObject("General", root)->AddComponent<AudioSource>();
        multipurpose = engine.CreateObject("Multipurpose", root)->AddComponent<AudioSource>();
        cannon = engine.CreateObject("Cannon", root)->AddComponent<AudioSource>();
        // The cannon call takes no clip, so the sound has to be set on its source.
        cannon->clip = Clip("cannon_fire");
        sounds->AS = general;
        sounds->MultipurposeAS = multipurpose;
        sounds->cannnonMissileFire = cannon;
        sounds->WinNew = Clip("win");
        sounds->levelFailSoundNew = Clip("level_fail");
        sounds->TapNew = Clip("tap");
        sounds->AddTower = Clip("add_tower");
        engine.Frame();
    }

    // Each clip has its own allocation, so the returned pointer stays valid when the vector grows.
    AudioClip* Clip(const std::string& name) {
        auto clip = std::make_unique<AudioClip>();
        clip->file = "sounds/" + name + ".wav";
        clips.push_back(std::move(clip));
        return clips.back().get();
    }
    const std::vector<AudioPlay>& plays() { return audio->recorder()->plays(); }
    bool Playing(AudioSource* s) { return s->isPlaying(); }

    Engine engine;
    AudioModule* audio = nullptr;
    SoundsManager* sounds = nullptr;
    AudioSource* general = nullptr;
    AudioSource* multipurpose = nullptr;
    AudioSource* cannon = nullptr;
    std::vector<std::unique_ptr<AudioClip>> clips;
};

TEST_F(SoundsManagerTest, GeneralSourceLetsEffectsOverlapAndSetsFullVolume) {
    // A low starting volume shows that the 1.0 below is set by the manager.
    general->volume = 0.3f;
    sounds->PlayLevelWinSound(general);
    sounds->PlayLevelWinSound(general);
    EXPECT_EQ(general->volume, 1.0f);
    ASSERT_EQ(plays().size(), 2u);
    EXPECT_TRUE(plays()[0].oneShot && plays()[1].oneShot);
    // Both voices sound at once: a one-shot does not stop the one before it.
    EXPECT_EQ(audio->backend().VoiceCount(), 2);
    EXPECT_EQ(general->clip.get(), sounds->WinNew.get());
    EXPECT_FALSE(general->loop);
}

// Walks through the ways an effect can lack something: a muted source, no source, no clip, an
// empty entry in a list and an empty list. Each must end quietly, and the plays are counted once
// at the end for all of them.
TEST_F(SoundsManagerTest, MutedOrMissingPiecesPlayNothing) {
    general->mute = true;
    general->volume = 0.5f;
    sounds->PlayLevelFailSound(general);
    EXPECT_EQ(general->volume, 1.0f);  // set even though nothing plays
    sounds->PlayLevelWinSound(nullptr);
    general->mute = false;
    // The source is unmuted again by now, so only the missing clip can keep this call silent.
    sounds->WinNew.Reset(nullptr);
    sounds->PlayLevelWinSound(general);
    sounds->humanKillSounds = {Ref<AudioClip>()};  // an empty entry
    sounds->PlayHumanKillSounds(general);
    // Differs from the empty entry above: here there is no element at all to choose from.
    sounds->coinCollectSounds.clear();
    sounds->PlayCoinCollectSound(general);
    EXPECT_TRUE(plays().empty());
    EXPECT_FALSE(engine.log().Contains("", LogLevel::Error));
}

TEST_F(SoundsManagerTest, MultipurposeSourceCutsThePreviousEffectOff) {
    sounds->PlayMPSound(sounds->TapNew.get());
    engine.Frame();
    sounds->PlayMPSound(sounds->AddTower.get());
    ASSERT_EQ(plays().size(), 2u);
    EXPECT_EQ(plays()[1].clip, "add_tower");
    EXPECT_EQ(audio->backend().VoiceCount(), 1);  // the tap was stopped
    EXPECT_TRUE(Playing(multipurpose));
    // Without its source the call does nothing, so the count stays at 2.
    sounds->MultipurposeAS.Reset(nullptr);
    sounds->PlayMPSound(sounds->TapNew.get());
    EXPECT_EQ(plays().size(), 2u);
}

TEST_F(SoundsManagerTest, CannonShotRestartsItsOwnSourceOnlyWithAGeneralSource) {
    sounds->PlayCannonShootSound();
    engine.Frame();
    sounds->PlayCannonShootSound();
    ASSERT_EQ(plays().size(), 2u);
    EXPECT_FALSE(plays()[0].oneShot);
    EXPECT_EQ(plays()[1].clip, "cannon_fire");
    EXPECT_EQ(audio->backend().VoiceCount(), 1);  // restarted, not layered

    // The cannon's own source is still set, yet the shot is silent: the general source is a
    // precondition for it.
    sounds->AS.Reset(nullptr);
    sounds->PlayCannonShootSound();
    EXPECT_EQ(plays().size(), 2u);
}

TEST_F(SoundsManagerTest, RandomEffectsPickEveryEntryAndContentCanCallThemByName) {
    sounds->coinCollectSounds = {Ref<AudioClip>(Clip("coin_1")), Ref<AudioClip>(Clip("coin_2"))};
    // The pick is random, so it is repeated; with two equally likely clips, 40 draws miss one of
    // them about once in 2^39 runs.
    for (int i = 0; i < 40; ++i) sounds->PlayCoinCollectSound(general);
    std::set<std::string> heard;
    for (const AudioPlay& p : plays()) heard.insert(p.clip);
    EXPECT_EQ(heard, (std::set<std::string>{"coin_1", "coin_2"}));

    audio->recorder()->ClearPlays();
    // No source can be passed this way, so the call has to fall back on the manager's general
    // source, which the recorded name confirms.
    EXPECT_TRUE(InvokeByName(sounds->type(), sounds, "PlayLevelWinSound"));
    ASSERT_EQ(plays().size(), 1u);
    EXPECT_EQ(plays()[0].sourceName, "General");
}

TEST(MyVibration, AsksTheDeviceForTheGivenMilliseconds) {
    Engine engine;
    My_Vibration::Vibrate_It(engine, 10);
    // The value is held to the largest 32-bit number; plain truncation would have asked for
    // 705032704 instead.
    My_Vibration::Vibrate_It(engine, 5000000000);  // beyond what the service takes
    EXPECT_EQ(engine.vibration().Requests(), (std::vector<int32_t>{10, INT32_MAX}));
}

}  // namespace
}  // namespace mk::game
