#pragma once
// A game session on the real content with an in-memory store, driven frame by frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "flow/custom_analytics.h"
#include "flow/game_manager.h"
#include "platform/audio.h"

namespace mk::testing {

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        game::GameManager::AttemptToRetry = 0;
        game::GameManager::RestartWithoutStartCoins = false;
        NewSession();
    }

    // A fresh process-like start: new engine, same store contents are not kept.
    void NewSession(uint32_t seed = 5489u) {
        app::SessionOptions options;
        options.inMemoryStore = true;
        options.echoLog = false;
        options.seed = seed;
        session = std::make_unique<app::GameSession>(options);
        ASSERT_TRUE(session->ok()) << (session->problems().empty() ? "" : session->problems()[0].ToString());
    }

    Engine& engine() { return session->engine(); }
    KeyValueStore& store() { return engine().store(); }

    // Progress as a player who has reached `level` (past the first start).
    void StoreProgressAt(int32_t level) {
        store().SetInt("GameVersion1", 1);
        store().SetInt("Level", level);
        store().SetInt("LevelsIndex", level);
    }
    // Loads the game scene and runs its first frame: the level is built and announced.
    void StartLevel() {
        ASSERT_TRUE(session->StartGameScene());
        engine().Frame();
    }
    static bool Shown(const Ref<SceneObject>& o) { return o.get() && o->activeInHierarchy(); }
    // The effects the silent audio heard, in order (the background music's loop, which each
    // load of the game scene starts on the "Music" object, aside).
    std::vector<std::string> PlayedSounds() {
        std::vector<std::string> out;
        for (const AudioPlay& p : engine().module<AudioModule>()->recorder()->plays())
            if (p.sourceName != "Music") out.push_back(p.clip);
        return out;
    }

    std::unique_ptr<app::GameSession> session;
};

}  // namespace mk::testing
