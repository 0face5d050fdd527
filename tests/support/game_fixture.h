#pragma once
// A game session on the real content with an in-memory store, driven frame by frame.
#include <gtest/gtest.h>

#include <memory>

#include "app/game_session.h"
#include "flow/custom_analytics.h"
#include "flow/game_manager.h"

namespace mk::testing {

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        game::GameManager::AttemptToRetry = 0;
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

    std::unique_ptr<app::GameSession> session;
};

}  // namespace mk::testing
