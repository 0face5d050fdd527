// The pause dialog, the fight's speed, the player's settings and the music on a small fixture:
// the sound manager's three sources and a music source on the silent backend.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flow/game_player_pref_keys.h"
#include "flow/game_types.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/platform_types.h"
#include "platform/ui.h"
#include "presentation/game_settings.h"
#include "presentation/music_player.h"
#include "support/test_clips.h"
#include "presentation/pause_menu.h"
#include "presentation/sounds_manager.h"

namespace mk::game {
namespace {

// Wires a sound manager, a looping music source, the pause controls and the settings panel by hand
// around one engine, then drives them the way a player's taps would. Each test calls a public
// method and checks the effect elsewhere: in the engine's key-value store, on an object's active
// flag, on a label or in the audio recorder's list of plays. The store is what links separate
// menus, so a second menu on the same engine stands for the next level. Components are wired first
// and given a frame before most checks, because playback and stored values are picked up there.
class PauseAndSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPlatformTypes();
        RegisterGameTypes();
        audio = &AddAudio(engine, false, MK_CONTENT_DIR);
        SceneObject* root = engine.CreateObject("Sounds");
        sounds = root->AddComponent<SoundsManager>();
        sounds->AS = engine.CreateObject("General", root)->AddComponent<AudioSource>();
        sounds->MultipurposeAS = engine.CreateObject("Multipurpose", root)->AddComponent<AudioSource>();
        sounds->cannnonMissileFire = engine.CreateObject("Cannon", root)->AddComponent<AudioSource>();
        sounds->TapNew = Clip("tap");

        SceneObject* musicObject = engine.CreateObject("Music");
        music = musicObject->AddComponent<MusicPlayer>();
        music->source = musicObject->AddComponent<AudioSource>();
        music->source->clip = Clip("music_loop");

        pauseButton = engine.CreateObject("PauseButton");
        pauseDialog = engine.CreateObject("PauseDialog");
        settingsDialog = engine.CreateObject("SettingsDialog");
        // Both dialogs start hidden, so a dialog found active later was opened by the menu.
        pauseDialog->SetActive(false);
        settingsDialog->SetActive(false);
        SceneObject* controls = engine.CreateObject("Controls");
        settings = controls->AddComponent<GameSettings>();
        // The settings act on the same sound manager and music player that the tests inspect, so a
        // toggle shows directly on their sources.
        settings->sounds = sounds;
        settings->music = music;
        settings->musicLabel = engine.CreateObject("MusicLabel")->AddComponent<UIText>();
    }

    // Each call adds a new menu with its own speed label but shares the button and the dialogs.
    // The references are set before the frame runs, so the menu has them when it starts; a second
    // call shows what a fresh menu reads from the store.
    PauseMenu* MakePauseMenu() {
        SceneObject* o = engine.CreateObject("PauseControls");
        PauseMenu* menu = o->AddComponent<PauseMenu>();
        menu->pauseButton = pauseButton;
        menu->pauseDialog = pauseDialog;
        menu->settingsDialog = settingsDialog;
        menu->speedLabel = engine.CreateObject("SpeedLabel")->AddComponent<UIText>();
        engine.Frame();
        return menu;
    }

    AudioClip* Clip(const std::string& name) { return clips.Clip(name); }

    Engine engine;
    AudioModule* audio = nullptr;
    SoundsManager* sounds = nullptr;
    MusicPlayer* music = nullptr;
    GameSettings* settings = nullptr;
    SceneObject* pauseButton = nullptr;
    SceneObject* pauseDialog = nullptr;
    SceneObject* settingsDialog = nullptr;
    mk::testing::TestClips clips;
};

TEST_F(PauseAndSettingsTest, PauseShowsTheDialogAndStopsTheGameFramesUntilResume) {
    PauseMenu* menu = MakePauseMenu();
    EXPECT_EQ(menu->GameFramesPerShownFrame(), 1);
    menu->Pause();
    EXPECT_TRUE(menu->paused());
    EXPECT_TRUE(pauseDialog->activeSelf());
    // Zero game frames per shown frame is the pause itself: the game gets no steps while the
    // dialogs stay usable.
    EXPECT_EQ(menu->GameFramesPerShownFrame(), 0);
    menu->OpenSettings();
    EXPECT_FALSE(pauseDialog->activeSelf());
    EXPECT_TRUE(settingsDialog->activeSelf());
    menu->CloseSettings();
    EXPECT_TRUE(pauseDialog->activeSelf()) << "back from the settings to the pause dialog";
    menu->Resume();
    EXPECT_FALSE(pauseDialog->activeSelf());
    EXPECT_FALSE(settingsDialog->activeSelf());
    EXPECT_EQ(menu->GameFramesPerShownFrame(), 1);
}

// Losing only the focus consults the stored setting, and a missing key counts as on. Going to the
// background pauses whatever the setting says. Either way a hidden pause button blocks the pause,
// as the last case shows.
TEST_F(PauseAndSettingsTest, TheWindowPausesAsTheFocusSettingSays) {
    struct Case {
        const char* what;
        bool focusOnly;
        int storedFocusSetting;  // -1: never stored
        bool pauseButtonShown;
        bool paused;
    };
    const Case cases[] = {
        {"background", false, -1, true, true},
        {"lost focus, setting never stored", true, -1, true, true},
        {"lost focus, setting off", true, 0, true, false},
        {"background, focus setting off", false, 0, true, true},
        {"background at the outcome (no pause button)", false, -1, false, false},
    };
    PauseMenu* menu = MakePauseMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The menu is shared by the cases, so the pause left by the previous one must be undone;
        // otherwise the case that expects no pause would still find the dialog open.
        menu->Resume();
        // The key is removed rather than set to -1, so the menu's own default is what gets tested.
        if (c.storedFocusSetting < 0) engine.store().DeleteKey(StoredKeys::PauseOnFocusLoss);
        else engine.store().SetInt(StoredKeys::PauseOnFocusLoss, c.storedFocusSetting);
        pauseButton->SetActive(c.pauseButtonShown);
        menu->PauseForWindow(c.focusOnly);
        EXPECT_EQ(menu->paused(), c.paused);
        EXPECT_EQ(pauseDialog->activeSelf(), c.paused);
    }
}

TEST_F(PauseAndSettingsTest, TheSpeedIsStoredAndReadByTheNextLevelsMenu) {
    PauseMenu* menu = MakePauseMenu();
    EXPECT_EQ(menu->gameSpeed(), 1);
    menu->ToggleSpeed();
    // The fallback of 0 is not a speed the menu uses, so reading 2 proves the key was written.
    EXPECT_EQ(engine.store().GetInt(StoredKeys::GameSpeed, 0), 2);
    EXPECT_EQ(menu->speedLabel->text, "2x");
    EXPECT_EQ(menu->GameFramesPerShownFrame(), 1) << "outside the fight the speed does not apply";
    EXPECT_EQ(MakePauseMenu()->gameSpeed(), 2);
    // The 7 is written straight to the store, past the toggle, so the limit has to be applied when
    // the next menu reads it: 7 becomes 2.
    engine.store().SetInt(StoredKeys::GameSpeed, 7);
    EXPECT_EQ(MakePauseMenu()->gameSpeed(), 2) << "a stored speed out of range is held to 1..2";
}

TEST_F(PauseAndSettingsTest, SoundEffectsOffMutesTheThreeSourcesAndNothingIsHeard) {
    engine.Frame();
    settings->ToggleSoundEffects();
    // With a fallback of 1, a key that was never written would read as on and fail here.
    EXPECT_EQ(engine.store().GetInt(StoredKeys::SoundEffectsOn, 1), 0);
    for (AudioSource* s : {sounds->AS.get(), sounds->MultipurposeAS.get(), sounds->cannnonMissileFire.get()})
        EXPECT_TRUE(s->mute) << s->object().name();
    // The frame above has already recorded the start of the music loop, which would spoil the
    // check for an empty list.
    audio->recorder()->ClearPlays();
    sounds->PlayMPSound(sounds->TapNew.get());
    EXPECT_TRUE(audio->recorder()->plays().empty());
    settings->ToggleSoundEffects();
    sounds->PlayMPSound(sounds->TapNew.get());
    // Exactly one play shows that the request made while muted was dropped and not kept for later.
    ASSERT_EQ(audio->recorder()->plays().size(), 1u);
    EXPECT_TRUE(audio->recorder()->plays()[0].audible());
}

TEST_F(PauseAndSettingsTest, MusicLoopsQuieterThanEffectsAndStopsWhenSwitchedOff) {
    engine.Frame();
    // The test never starts the music; the frame alone has to set the loop going.
    ASSERT_TRUE(music->source->isPlaying());
    // This refers into the recorder's own list, so it is read before the toggles below start
    // another play.
    const AudioPlay& play = audio->recorder()->plays().back();
    EXPECT_EQ(play.clip, "music_loop");
    EXPECT_TRUE(play.loop);
    EXPECT_LT(play.volume, 1.0f);
    settings->ToggleMusic();
    EXPECT_FALSE(music->source->isPlaying());
    EXPECT_EQ(settings->musicLabel->text, "Music: OFF");
    settings->ToggleMusic();
    EXPECT_TRUE(music->source->isPlaying());
    EXPECT_EQ(settings->musicLabel->text, "Music: ON");
}

TEST_F(PauseAndSettingsTest, MusicDucksForTheJingleAndComesBack) {
    engine.Frame();
    music->Duck(1.0f);
    EXPECT_TRUE(music->ducked());
    EXPECT_FLOAT_EQ(music->source->volume, music->duckedVolume);
    // The duck lasts 1 second. The checks fall at 0.9 s, still quiet, and at 1.1 s, restored,
    // leaving a tenth of a second on either side for frame rounding.
    engine.RunSeconds(0.9);
    EXPECT_TRUE(music->ducked());
    engine.RunSeconds(0.2);
    EXPECT_FALSE(music->ducked());
    EXPECT_FLOAT_EQ(music->source->volume, music->volume);
}

TEST_F(PauseAndSettingsTest, VibrationOffAsksTheDeviceForNothing) {
    My_Vibration::Vibrate_It(engine, 10);
    settings->ToggleVibration();
    My_Vibration::Vibrate_It(engine, 10);
    // The first request must be in the list, which proves the device records at all; only the one
    // after the toggle is missing.
    EXPECT_EQ(engine.vibration().Requests(), (std::vector<int32_t>{10}));
}

TEST(MusicLoop, LastsLongEnoughNotToTire) {
    const double seconds = WavFileLength(std::string(MK_CONTENT_DIR) + "/sounds/music_loop.wav");
    EXPECT_GE(seconds, 30.0);
    EXPECT_LE(seconds, 60.0);
}

}  // namespace
}  // namespace mk::game
