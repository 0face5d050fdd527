// A staged part builds a template the run has not used yet only in part: its root, the root's
// components and their fields that name nothing inside it. The first clone builds the rest (a
// copy like the one a whole read gives), problems found then end the run as a broken part's
// do; a look-up by path and reading everything build templates in full.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/reflect.h"
#include "platform/scene_object.h"

namespace {

namespace fs = std::filesystem;

class ShProbe : public mk::Component {
    MK_TYPE(ShProbe)
public:
    mk::Ref<mk::SceneObject> thing;
    mk::Ref<ShProbe> other;
    int32_t count = 0;
};
void ShProbe::Reflect(mk::TypeBuilder<ShProbe>& b) {
    b.Field("thing", &ShProbe::thing).Field("other", &ShProbe::other).Field("count", &ShProbe::count);
}

// The scene names a crate as an object and a barrel through a component; the barrel's root
// points at its own lid.
const std::map<std::string, std::string> kFiles = {
    {"scenes/main.json", R"({"scene": "Main", "objects": [{"name": "MainRoot", "components": [
        {"type": "ShProbe", "thing": "props/crate.json", "other": "props/barrel.json"}]}]})"},
    {"props/crate.json", R"({"template": {"name": "Crate", "children": [{"name": "Plank"}]}})"},
    {"props/barrel.json", R"({"template": {"id": "barrel", "name": "Barrel",
        "components": [{"type": "ShProbe", "count": 3, "thing": "#lid"}],
        "children": [{"id": "lid", "name": "Lid", "components": [{"type": "ShProbe", "count": 7}]},
                     {"name": "Hoop", "children": [{"name": "Rivet"}]}]}})"},
};

// Names, component counts and children, depth first.
void Shape(const mk::SceneObject& o, std::vector<std::string>& out) {
    out.push_back(o.name() + "/" + std::to_string(o.components().size()) + "/" +
                  std::to_string(o.transform().children().size()));
    for (const mk::Transform* child : o.transform().children()) Shape(child->object(), out);
}

class ContentShells : public ::testing::Test {
protected:
    void SetUp() override {
        mk::RegisterComponent<ShProbe>();
        dir = fs::temp_directory_path() / ("mergekeep-shells-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        for (const auto& [path, text] : kFiles) Write(path, text);
    }
    void TearDown() override { fs::remove_all(dir); }

    void Write(const std::string& path, const std::string& text) {
        fs::create_directories((dir / path).parent_path());
        std::ofstream(dir / path) << text;
    }
    // The barrel as the scene reaches it (a look-up by path would complete it).
    static mk::SceneObject* Barrel(mk::Engine& engine) {
        mk::SceneObject* main = engine.FindObject("MainRoot");
        const auto* probe = main ? main->GetComponent<ShProbe>() : nullptr;
        return probe && probe->other ? &probe->other->object() : nullptr;
    }
    mk::ContentLibrary& Open(mk::Engine& engine) {
        mk::ContentLibrary::StagedOptions options;
        options.onProblems = [this] { ++problemCalls; };
        return mk::ContentLibrary::OpenDirectory(engine, dir, options);
    }

    fs::path dir;
    int problemCalls = 0;
};

TEST_F(ContentShells, ATemplateNotClonedYetIsItsRootAndTheFirstCloneBuildsTheRest) {
    mk::Engine engine;
    mk::ContentLibrary& content = Open(engine);
    ASSERT_TRUE(engine.LoadSceneNow("Main"));
    ASSERT_TRUE(content.problems().empty());

    // Named as an object by the scene: built in full with it.
    const auto* probe = engine.FindObject("MainRoot")->GetComponent<ShProbe>();
    ASSERT_TRUE(probe->thing);
    EXPECT_EQ(probe->thing->transform().children().size(), 1u);
    // Named through a component: its root only, with the field that names nothing inside it.
    mk::SceneObject* barrel = Barrel(engine);
    ASSERT_NE(barrel, nullptr);
    EXPECT_TRUE(barrel->transform().children().empty());
    const auto* root = barrel->GetComponent<ShProbe>();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->count, 3);
    EXPECT_FALSE(root->thing);

    mk::SceneObject* copy = engine.Clone(*barrel);
    mk::Engine whole;
    std::vector<mk::ContentProblem> none;
    auto all = mk::ContentLibrary::LoadDirectory(whole, dir, none);
    ASSERT_TRUE(none.empty());
    std::vector<std::string> shape, wholeShape;
    Shape(*copy, shape);
    Shape(*all->Template("props/barrel.json"), wholeShape);
    EXPECT_EQ(shape, wholeShape);
    EXPECT_EQ(shape, (std::vector<std::string>{"Barrel/1/2", "Lid/1/0", "Hoop/0/1", "Rivet/0/0"}));
    // The root's reference into the template points at the copy's own lid.
    const auto* copied = copy->GetComponent<ShProbe>();
    ASSERT_TRUE(copied->thing);
    EXPECT_EQ(copied->thing.get(), &copy->transform().children()[0]->object());
    EXPECT_EQ(copied->thing->GetComponent<ShProbe>()->count, 7);
    EXPECT_TRUE(content.problems().empty());
    EXPECT_EQ(problemCalls, 0);
}

TEST_F(ContentShells, AFaultFoundAtTheFirstCloneEndsTheRunAndIsTheOneAWholeReadFinds) {
    Write("props/barrel.json", R"({"template": {"name": "Barrel", "components": [{"type": "ShProbe", "count": 3}],
        "children": [{"name": "Lid", "components": [{"type": "ShProbe", "count": "many"}]}]}})");
    mk::Engine engine;
    mk::ContentLibrary& content = Open(engine);
    ASSERT_TRUE(engine.LoadSceneNow("Main"));
    EXPECT_TRUE(content.problems().empty());

    ASSERT_NE(Barrel(engine), nullptr);
    mk::SceneObject* copy = engine.Clone(*Barrel(engine));
    ASSERT_NE(copy, nullptr);
    mk::Engine whole;
    std::vector<mk::ContentProblem> expected;
    auto all = mk::ContentLibrary::LoadDirectory(whole, dir, expected);
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(expected[0].ToString(),
              "props/barrel.json:/template/children/0/components/0/count: field 'count' expects a 32-bit integer, "
              "not a string");
    EXPECT_EQ(content.problems(), expected);
    EXPECT_EQ(problemCalls, 1);
    EXPECT_TRUE(engine.log().Contains("content 'props/barrel.json' has 1 problem(s)", mk::LogLevel::Error));
}

TEST_F(ContentShells, ALookUpByPathBuildsTheTemplateInFull) {
    mk::Engine engine;
    Open(engine);
    ASSERT_TRUE(engine.LoadSceneNow("Main"));
    ASSERT_NE(Barrel(engine), nullptr);
    ASSERT_TRUE(Barrel(engine)->transform().children().empty());
    EXPECT_EQ(engine.content()->Template("props/barrel.json"), Barrel(engine));
    EXPECT_EQ(Barrel(engine)->transform().children().size(), 2u);
}

TEST_F(ContentShells, ReadingEverythingBuildsEveryTemplateInFull) {
    mk::Engine engine;
    mk::ContentLibrary& content = Open(engine);
    ASSERT_TRUE(engine.LoadSceneNow("Main"));
    ASSERT_NE(Barrel(engine), nullptr);
    ASSERT_TRUE(Barrel(engine)->transform().children().empty());
    content.ReadEverythingNow();
    EXPECT_EQ(Barrel(engine)->transform().children().size(), 2u);
    EXPECT_TRUE(content.problems().empty());
}

}  // namespace
