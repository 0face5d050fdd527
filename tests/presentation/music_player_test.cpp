// A second music player (the next scene's) takes over the loop the first one plays instead of
// starting a copy on its own source; one that names another clip switches the loop to it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flow/game_types.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/platform_types.h"
#include "presentation/music_player.h"
#include "support/test_clips.h"

namespace mk::game {
namespace {

class MusicPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPlatformTypes();
        RegisterGameTypes();
        audio = &AddAudio(engine, false, MK_CONTENT_DIR);
    }

    MusicPlayer* Player(const std::string& clip) {
        SceneObject* o = engine.CreateObject("Music");
        AudioSource* own = o->AddComponent<AudioSource>();
        own->clip = Clip(clip);
        MusicPlayer* player = o->AddComponent<MusicPlayer>();
        player->source = own;
        engine.Frame();
        return player;
    }

    AudioClip* Clip(const std::string& name) { return clips.Clip(name); }

    Engine engine;
    AudioModule* audio = nullptr;
    mk::testing::TestClips clips;
};

TEST_F(MusicPlayerTest, TheNextPlayerTakesTheLoopOver) {
    struct Case {
        const char* what;
        const char* secondClip;
        std::vector<std::string> played;  // every start of a music voice, in order
    };
    const Case cases[] = {
        {"the same loop goes on", "music_loop", {"music_loop"}},
        {"another clip replaces it", "background", {"music_loop", "background"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        audio->recorder()->ClearPlays();
        for (SceneObject* root : engine.RootObjects()) engine.DestroyImmediate(root);
        MusicPlayer* first = Player("music_loop");
        AudioSource* loop = first->source.get();
        ASSERT_TRUE(loop && loop->isPlaying());
        EXPECT_TRUE(loop->object().keepsAcrossLoads());

        MusicPlayer* second = Player(c.secondClip);
        EXPECT_EQ(second->source.get(), loop);
        EXPECT_TRUE(loop->isPlaying());
        std::vector<std::string> played;
        for (const AudioPlay& p : audio->recorder()->plays()) {
            played.push_back(p.clip);
            EXPECT_EQ(p.source, loop->InstanceId()) << "no player's own source sounds";
        }
        EXPECT_EQ(played, c.played);
    }
}

}  // namespace
}  // namespace mk::game
