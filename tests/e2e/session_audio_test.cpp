// The game session opens the sound device when asked to (the window does), and falls back to
// silence with one log line where there is none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/game_session.h"
#include "platform/audio.h"

namespace mk::app {
namespace {

struct AudioCase {
    const char* name;
    bool realAudio;
    const char* driver;  // SDL_AUDIODRIVER for the case
    bool silent;
};

TEST(SessionAudio, WindowedSessionsUseTheDeviceAndFallBackToSilence) {
    const AudioCase cases[] = {
        {"headless", false, "dummy", true},
        {"device", true, "dummy", false},
        {"no device", true, "no-such-driver", true},
    };
    for (const AudioCase& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("SDL_AUDIODRIVER", c.driver, 1);
        SessionOptions options;
        options.inMemoryStore = true;
        options.echoLog = false;
        options.realAudio = c.realAudio;
        GameSession session(options);
        ASSERT_TRUE(session.ok());
        AudioModule* audio = session.engine().module<AudioModule>();
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->isSilent(), c.silent);
        const bool saidSo = session.engine().log().Contains("no audio device");
        EXPECT_EQ(saidSo, c.realAudio && c.silent);
    }
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace mk::app
