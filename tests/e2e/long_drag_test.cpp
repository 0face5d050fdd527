// A drag as long as a play script may ask for (the largest frame count) keeps the pointer
// moving for all of its frames: the run's frame cap ends it, not a count that wrapped around.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/play_script.h"
#include "support/game_fixture.h"

namespace mk {
namespace {

using testing::GameFixture;

class LongDragTest : public GameFixture {};

TEST_F(LongDragTest, TheLargestFrameCountDragsUntilTheRunsCap) {
    std::vector<std::string> errors;
    const app::PlayScript script = app::PlayScript::Parse(
        "drag screen 100 100 -> screen 900 900 frames 2147483647\nexpect frames < 0", errors);
    ASSERT_TRUE(errors.empty()) << errors[0];
    app::ScriptRunner runner(engine(), script);
    ASSERT_TRUE(session->StartGameScene());
    EXPECT_EQ(runner.RunToEnd(30), 30u);
    EXPECT_FALSE(runner.Done());
    // Still dragging when the cap came: the check after it never ran.
    ASSERT_EQ(runner.errors().size(), 1u);
    EXPECT_EQ(runner.errors()[0].rfind("line 1: the run ended after 30 frame(s), before 'drag ", 0), 0u)
        << runner.errors()[0];
}

}  // namespace
}  // namespace mk
