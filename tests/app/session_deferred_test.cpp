// The start builds only the templates the first frame uses: a template the run has not cloned
// yet is its root alone, and it is built in full, as a whole read builds it, when the game
// first clones it. On a copy of the shipped content with a fault in a part of a template that
// level 1 never reaches, level 1 starts and plays; the fault ends the run when the game reaches
// the template (a later level, a merge), and validate names it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "flow/level_manager.h"
#include "platform/scene_object.h"

namespace {

namespace fs = std::filesystem;

// Names, component counts and children, depth first.
void Shape(const mk::SceneObject& o, std::vector<std::string>& out) {
    out.push_back(o.name() + "/" + std::to_string(o.components().size()) + "/" +
                  std::to_string(o.transform().children().size()));
    for (const mk::Transform* child : o.transform().children()) Shape(child->object(), out);
}

mk::app::SessionOptions InMemory(const fs::path& contentDir = {}) {
    mk::app::SessionOptions options;
    options.contentDir = contentDir;
    options.inMemoryStore = true;
    options.echoLog = false;
    return options;
}

TEST(SessionDeferred, ATemplateTheStartDoesNotUseIsBuiltAtItsFirstCloneAsAWholeReadBuildsIt) {
    mk::app::GameSession session(InMemory());
    ASSERT_TRUE(session.StartGameScene());
    session.engine().Frame();
    ASSERT_TRUE(session.ok());
    // The last level, as the level list reaches it (a look-up by path would complete it).
    const mk::game::LevelManager* levels = mk::game::LevelManager::instance.get();
    ASSERT_NE(levels, nullptr);
    ASSERT_GE(levels->Levels.size(), 2u);
    ASSERT_TRUE(levels->Levels.back());
    mk::SceneObject* level = &levels->Levels.back()->object();
    const std::string path = level->contentFile();
    EXPECT_TRUE(level->transform().children().empty());

    mk::SceneObject* copy = session.engine().Clone(*level);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->transform().children().empty());
    session.engine().Frame();
    EXPECT_TRUE(session.ok());
    // The template the clone completed is the one a whole read builds.
    mk::Engine whole;
    std::vector<mk::ContentProblem> problems;
    auto all = mk::ContentLibrary::LoadDirectory(whole, mk::app::DefaultContentDir(), problems);
    ASSERT_NE(all->Template(path), nullptr);
    std::vector<std::string> shape, wholeShape;
    Shape(*level, shape);
    Shape(*all->Template(path), wholeShape);
    EXPECT_GT(shape.size(), 50u);
    EXPECT_EQ(shape, wholeShape);
}

struct LateFault {
    const char* name;
    const char* file;  // under the content folder, written over
    const char* from;  // a piece of its text...
    const char* to;    // ...written as this
    const char* problem;  // what validate lists for it
};

const LateFault kLateFaults[] = {
    {"LaterLevel", "levels/level_02.json", R"("position": [1, 0, -6])", R"("position": [1, 0, "far"])",
     "levels/level_02.json:/overrides/princess/position: 'position' expects an array of 3 numbers"},
    {"MergedTower", "towers/archers_1.json", R"("radius": 6
)", R"("radius": -6
)", "towers/archers_1.json:/overrides/range/components/SphereCollider/radius: field 'radius' must be above 0, not -6"},
};

class SessionLateFault : public ::testing::TestWithParam<LateFault> {};

TEST_P(SessionLateFault, LevelOnePlaysTheFaultEndsTheRunWhenReachedAndValidateNamesIt) {
    const LateFault& fault = GetParam();
    const fs::path dir = fs::temp_directory_path() /
                         ("mergekeep-session-deferred-" + std::to_string(::getpid()) + "-" + fault.name);
    fs::remove_all(dir);
    fs::copy(MK_CONTENT_DIR, dir, fs::copy_options::recursive);
    std::string text;
    {
        std::ifstream in(dir / fault.file);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t at = text.find(fault.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string(fault.from).size(), fault.to);
    std::ofstream(dir / fault.file, std::ios::trunc) << text;

    const std::vector<mk::ContentProblem> validated = mk::app::ValidateContent(dir);
    ASSERT_EQ(validated.size(), 1u);
    EXPECT_EQ(validated[0].ToString(), fault.problem);

    mk::app::GameSession session(InMemory(dir));
    ASSERT_TRUE(session.ok());
    ASSERT_TRUE(session.StartGameScene());
    mk::Engine& engine = session.engine();
    for (int i = 0; i < 60; ++i) engine.Frame();
    ASSERT_TRUE(session.ok());
    EXPECT_FALSE(engine.quitRequested());

    // Reached as the game reaches it: the next level started, or the merged tower cloned.
    if (std::string(fault.name) == "LaterLevel") {
        engine.store().SetInt("Level", 2);
        engine.store().SetInt("LevelsIndex", 2);
        ASSERT_TRUE(engine.LoadSceneNow(mk::app::kGameScene));
        engine.Frame();
    } else {
        engine.Clone(*engine.content()->Template(fault.file));
    }
    EXPECT_FALSE(session.ok());
    EXPECT_TRUE(engine.quitRequested());
    EXPECT_EQ(session.problems(), validated);
    EXPECT_TRUE(engine.log().Contains(std::string("content '") + fault.file + "' has 1 problem(s)",
                                      mk::LogLevel::Error));
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Faults, SessionLateFault, ::testing::ValuesIn(kLateFaults),
                         [](const ::testing::TestParamInfo<LateFault>& info) { return std::string(info.param.name); });

}  // namespace
