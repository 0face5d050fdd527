// A game session on content of its own: broken content keeps the game from starting, with the
// same problems the validate command reports, and the same content mended starts it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/game_session.h"
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace {

namespace fs = std::filesystem;

// A component with one integer field, enough for a scene file to give that field a value of the
// wrong type.
class SsUnit : public mk::Component {
    MK_TYPE(SsUnit)
public:
    int32_t health = 1;
};
// The name given here is the key the scene's JSON uses and the one quoted in the expected problem
// text.
void SsUnit::Reflect(mk::TypeBuilder<SsUnit>& b) { b.Field("health", &SsUnit::health); }

class SessionContent : public ::testing::Test {
protected:
    void SetUp() override {
        mk::RegisterComponent<SsUnit>();
        // The process id and the test's name keep runs side by side out of each other's folder.
        dir = fs::temp_directory_path() / ("mergekeep-session-content-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        options.contentDir = dir;
        options.inMemoryStore = true;
        options.echoLog = false;
    }
    void TearDown() override { fs::remove_all(dir); }

    // A game scene whose one unit has `health` written as given.
    void WriteGameScene(const std::string& health) {
        // Clearing first means a second call leaves nothing of the broken scene behind.
        fs::remove_all(dir);
        fs::create_directories(dir / "scenes");
        // The text goes in unquoted, so the caller decides the JSON type: "lots" with its own
        // quotes is a string, 7 a number. The unnamed stream closes at the end of the statement,
        // so the file is complete before a session reads it.
        std::ofstream(dir / "scenes/game.json") << R"({"scene": "GamePlay", "objects": [
            {"name": "Unit", "components": [{"type": "SsUnit", "health": )"
                                                << health << "}]}]}";
    }

    fs::path dir;
    mk::app::SessionOptions options;
};

TEST_F(SessionContent, BrokenContentKeepsTheGameFromStarting) {
    WriteGameScene(R"("lots")");
    {
        // The inner scope destroys this session before its content folder is rewritten.
        mk::app::GameSession session(options);
        EXPECT_FALSE(session.ok());
        // Asserted, not just expected, because the next check reads element 0.
        ASSERT_EQ(session.problems().size(), 1u);
        EXPECT_EQ(session.problems()[0].ToString(),
                  "scenes/game.json:/objects/0/components/0/health: field 'health' expects a 32-bit integer, not a string");
        EXPECT_FALSE(session.StartGameScene());
        EXPECT_EQ(session.engine().sceneName(), "");
        EXPECT_EQ(session.engine().ObjectCount(), 0u);
        EXPECT_EQ(mk::app::ValidateContent(dir), session.problems());
    }

    WriteGameScene("7");  // the same content, mended
    mk::app::GameSession session(options);
    EXPECT_TRUE(session.ok());
    ASSERT_TRUE(session.StartGameScene());
    EXPECT_EQ(session.engine().sceneName(), "GamePlay");
    EXPECT_TRUE(mk::app::ValidateContent(dir).empty());
}

}  // namespace
