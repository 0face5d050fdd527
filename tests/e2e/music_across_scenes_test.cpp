// The music from the first screen on, on the real content: it starts on the splash, and the
// one loop goes on through the loading screen into the game scene and across the game scene's
// next load, never started a second time; with the music setting off nothing of it sounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_session.h"
#include "flow/game_manager.h"
#include "flow/game_player_pref_keys.h"
#include "platform/audio.h"
#include "presentation/music_player.h"

namespace mk::testing {
namespace {

std::vector<AudioPlay> MusicPlays(Engine& engine) {
    std::vector<AudioPlay> out;
    for (const AudioPlay& p : engine.module<AudioModule>()->recorder()->plays())
        if (p.clip == "music_loop") out.push_back(p);
    return out;
}

// Frames until the scene is `name` and one frame more, so its first frame has run.
void RunInto(Engine& engine, const std::string& name) {
    for (int i = 0; i < 60 * 30 && engine.sceneName() != name; ++i) engine.Frame();
    ASSERT_EQ(engine.sceneName(), name);
    engine.Frame();
}

TEST(MusicAcrossScenes, OneLoopFromTheSplashOnAsTheSettingSays) {
    struct Case {
        const char* what;
        int musicOn;  // stored before the start; -1: never stored (reads as on)
        bool heard;
    };
    const Case cases[] = {
        {"never stored", -1, true},
        {"on", 1, true},
        {"off", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game::GameManager::AttemptToRetry = 0;
        app::SessionOptions options;
        options.inMemoryStore = true;
        options.echoLog = false;
        options.startScene = app::kSplashScene;
        app::GameSession session(options);
        ASSERT_TRUE(session.ok());
        Engine& engine = session.engine();
        if (c.musicOn >= 0) engine.store().SetInt(game::StoredKeys::MusicOn, c.musicOn);
        ASSERT_TRUE(session.StartScene(app::kSplashScene));

        engine.Frame();
        EXPECT_EQ(MusicPlays(engine).size(), c.heard ? 1u : 0u) << "on the splash's first frame";
        RunInto(engine, "Loading");
        RunInto(engine, app::kGameScene);
        const game::MusicPlayer* player = engine.FindComponent<game::MusicPlayer>();
        ASSERT_NE(player, nullptr);
        ASSERT_NE(player->source.get(), nullptr);
        EXPECT_EQ(player->source->isPlaying(), c.heard);

        // The next level loads the game scene again.
        ASSERT_TRUE(engine.LoadScene(app::kGameScene));
        engine.Frame();
        engine.Frame();
        player = engine.FindComponent<game::MusicPlayer>();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->source->isPlaying(), c.heard);

        const std::vector<AudioPlay> plays = MusicPlays(engine);
        ASSERT_EQ(plays.size(), c.heard ? 1u : 0u) << "one start of the loop in all";
        if (!c.heard) continue;
        EXPECT_TRUE(plays[0].loop);
        EXPECT_TRUE(plays[0].audible());
        EXPECT_EQ(plays[0].source, player->source->InstanceId()) << "the game's player took over the splash's loop";
    }
}

}  // namespace
}  // namespace mk::testing
