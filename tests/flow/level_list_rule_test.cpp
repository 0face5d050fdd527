// The level manager's content rule: a scene whose level list cannot give the level start a
// template to play is refused by validate, with the place to fix.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "flow/game_types.h"
#include "platform/content.h"
#include "platform/content_rules.h"
#include "platform/engine.h"

namespace mk::game {
namespace {

// Builds small scenes as JSON text, runs them through the content checks and compares the reported
// place and message. The first test loads them from an in-memory map and calls the rules directly;
// the second writes one to disk and goes through app::ValidateContent. This constant is the least
// a level template needs here: one LevelInfo component.
const char* kLevel = R"({"template": {"id": "level", "components": [{"type": "LevelInfo"}]}})";

// A game scene whose level manager, the second component of a child object, has these fields.
std::string Scene(const std::string& managerFields) {
    // The comma is added only when there are fields, because a trailing one would be invalid JSON
    // and fail at loading, before the rule runs.
    return R"({"scene": "GamePlay", "objects": [{"name": "Managers", "children": [{"components": [
        {"type": "GameData"}, {"type": "LevelManager")" +
           (managerFields.empty() ? "" : ", " + managerFields) + "}]}]}]}";
}

// pointer must match exactly, while message need only occur somewhere in the reported text.
struct ListCase {
    const char* name;
    std::string fields;
    std::string pointer;  // "" when the scene is fine
    std::string message;
};

TEST(LevelListRule, RefusesListsThatLeaveTheLevelStartNothingToPlay) {
    RegisterGameTypes();
    // Mirrors the nesting in Scene with positions from zero: GameData is component 0 and the level
    // manager is 1. Changing Scene means changing this too.
    const std::string at = "/objects/0/children/0/components/1";
    // Positions count from zero, so with two levels levelnumber 1 is the last valid one and 2 is
    // already past the end.
    const ListCase cases[] = {
        {"two levels", R"("Levels": ["levels/a.json", "levels/b.json"])", "", ""},
        {"no list at all", "", at + "/Levels", "the level list is empty, so no level can be played"},
        {"an empty list", R"("Levels": [])", at + "/Levels", "the level list is empty"},
        {"an entry without a template", R"("Levels": ["levels/a.json", null])", at + "/Levels/1",
         "names no level template"},
        {"the test switch on the last level", R"("Levels": ["levels/a.json", "levels/b.json"], "TestLevel": true,
            "levelnumber": 1)", "", ""},
        {"the test switch past the list", R"("Levels": ["levels/a.json", "levels/b.json"], "TestLevel": true,
            "levelnumber": 2)", at + "/levelnumber", "plays the level at position 2, but the level list holds 2"},
        {"the test switch below the list", R"("Levels": ["levels/a.json"], "TestLevel": true, "levelnumber": -1)",
         at + "/levelnumber", "which is negative (-1)"},
        {"a stray position while the switch is off", R"("Levels": ["levels/a.json"], "levelnumber": 9)", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        std::vector<ContentProblem> problems;
        const std::map<std::string, std::string> files = {
            {"scenes/s.json", Scene(c.fields)}, {"levels/a.json", kLevel}, {"levels/b.json", kLevel}};
        auto content = ContentLibrary::LoadFiles(engine, files, problems);
        // Loading must succeed first, so that whatever is collected afterwards comes from the
        // rules. The streamed problems[0] is evaluated only on failure, when the list has an
        // element.
        ASSERT_TRUE(problems.empty()) << problems[0].ToString();
        CheckContentRules(*content, problems);
        if (c.pointer.empty()) {
            EXPECT_TRUE(problems.empty()) << problems[0].ToString();
            continue;
        }
        // Joined before the count is asserted, so a wrong count shows every problem.
        std::string all;
        for (const auto& p : problems) all += "\n  " + p.ToString();
        ASSERT_EQ(problems.size(), 1u) << all;
        EXPECT_EQ(problems[0].file, "scenes/s.json");
        EXPECT_EQ(problems[0].pointer, c.pointer);
        EXPECT_NE(problems[0].message.find(c.message), std::string::npos) << problems[0].message;
    }
}

TEST(LevelListRule, ValidateRefusesASceneWithoutLevels) {
    const auto dir = std::filesystem::temp_directory_path() / "mergekeep_level_list_rule";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "scenes");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before validation reads it.
    std::ofstream(dir / "scenes" / "gameplay.json") << Scene(R"("Levels": [])");
    const auto problems = app::ValidateContent(dir);
    // Cleaned up before the assertions, since a failing ASSERT would return and leave the
    // directory behind.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].ToString(),
              "scenes/gameplay.json:/objects/0/children/0/components/1/Levels: the level list is empty, so no level "
              "can be played");
}

}  // namespace
}  // namespace mk::game
