// Reading the content a part at a time: the scenes under scenes/ are known by name at once, a
// scene's part is its file and what it refers to (a file no loaded scene reaches is never read,
// unless everything is read at once), a part is read beside the frames (a file that cannot be read yet holds up the reading, not the
// game), problems found in a later part stop its load and are the ones a whole read finds, and
// a load paced by a fixed share a frame takes the same frames every run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/component.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace {

namespace fs = std::filesystem;

class StProbe : public mk::Component {
    MK_TYPE(StProbe)
public:
    mk::Ref<mk::SceneObject> thing;
    int32_t count = 0;
};
void StProbe::Reflect(mk::TypeBuilder<StProbe>& b) { b.Field("thing", &StProbe::thing).Field("count", &StProbe::count); }

// A front scene that refers to a crate, a main scene that refers to a bigger crate (a variant
// of the first), and a file no scene refers to.
const std::map<std::string, std::string> kFiles = {
    {"scenes/front.json",
     R"({"scene": "Front", "objects": [{"name": "FrontRoot", "components": [{"type": "StProbe", "thing": "props/crate.json"}]}]})"},
    {"scenes/main.json",
     R"({"scene": "Main", "objects": [{"name": "MainRoot", "components": [{"type": "StProbe", "thing": "props/crate_big.json"}]}]})"},
    {"props/crate.json", R"({"template": {"id": "crate", "name": "Crate", "components": [{"type": "StProbe", "count": 1}]}})"},
    {"props/crate_big.json",
     R"({"base": "props/crate.json", "overrides": {"crate": {"components": {"StProbe": {"count": 5}}}}})"},
    {"extra/spare.json", R"({"template": {"name": "Spare"}})"},
};

class StagedContent : public ::testing::Test {
protected:
    void SetUp() override {
        mk::RegisterComponent<StProbe>();
        dir = fs::temp_directory_path() / ("mergekeep-staged-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        for (const auto& [path, text] : kFiles) Write(path, text);
    }
    void TearDown() override { fs::remove_all(dir); }

    void Write(const std::string& path, const std::string& text) {
        fs::create_directories((dir / path).parent_path());
        std::ofstream(dir / path) << text;
    }
    mk::ContentLibrary& Open(mk::Engine& engine, bool realTime = false) {
        mk::ContentLibrary::StagedOptions options;
        options.realTime = realTime;
        options.filesPerFrame = 1;
        options.unitsPerFrame = 2;
        options.onProblems = [this] { ++problemCalls; };
        return mk::ContentLibrary::OpenDirectory(engine, dir, options);
    }
    // The progress of an asynchronous load of Main, frame by frame, held until it reaches 0.9;
    // then it is let through.
    static std::vector<float> ProgressOfMain(mk::Engine& engine) {
        std::vector<float> seen;
        auto load = engine.LoadSceneAsync("Main");
        if (!load) return seen;
        load->allowActivation = false;
        for (int i = 0; i < 200 && load->progress() < 0.9f && !load->isDone(); ++i) {
            engine.Frame();
            seen.push_back(load->progress());
        }
        load->allowActivation = true;
        engine.Frame();
        return seen;
    }

    fs::path dir;
    int problemCalls = 0;
};

TEST_F(StagedContent, OpeningAnnouncesTheScenesAndReadsNothingElse) {
    Write("extra/broken.json", "{ not json");
    mk::Engine engine;
    mk::ContentLibrary& content = Open(engine);
    EXPECT_EQ(engine.SceneNames(), (std::vector<std::string>{"Front", "Main"}));
    EXPECT_FALSE(engine.IsSceneReady("Front"));
    EXPECT_TRUE(content.TemplatePaths().empty());
    EXPECT_TRUE(content.problems().empty());
    EXPECT_EQ(content.SceneNames(), (std::vector<std::string>{"Front", "Main"}));
}

TEST_F(StagedContent, AScenesPartIsItsFileAndWhatItRefersTo) {
    Write("extra/broken.json", "{ not json");  // in no part but the main scene's
    mk::Engine engine;
    mk::ContentLibrary& content = Open(engine);
    ASSERT_TRUE(engine.LoadSceneNow("Front"));
    EXPECT_EQ(content.TemplatePaths(), (std::vector<std::string>{"props/crate.json"}));
    EXPECT_TRUE(content.problems().empty());
    const StProbe* probe = engine.FindObject("FrontRoot")->GetComponent<StProbe>();
    EXPECT_EQ(probe->thing.get(), content.Template("props/crate.json"));
    EXPECT_FALSE(engine.IsSceneReady("Main"));
}

TEST_F(StagedContent, TheMainPartReadsWhatItReachesAndAVariantFindsItsBaseInAnEarlierPart) {
    mk::Engine engine;
    mk::ContentLibrary& content = Open(engine);
    ASSERT_TRUE(engine.LoadSceneNow("Front"));
    const std::vector<float> progress = ProgressOfMain(engine);
    ASSERT_EQ(engine.sceneName(), "Main");
    EXPECT_EQ(content.TemplatePaths(), (std::vector<std::string>{"props/crate.json", "props/crate_big.json"}));
    const mk::SceneObject* big = content.Template("props/crate_big.json");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->GetComponent<StProbe>()->count, 5);
    EXPECT_EQ(engine.FindObject("MainRoot")->GetComponent<StProbe>()->thing.get(), big);
    EXPECT_TRUE(content.problems().empty());
    EXPECT_EQ(problemCalls, 0);
}

TEST_F(StagedContent, AFixedSharePerFrameTakesTheSameFramesEveryRunAndRisesToNineTenths) {
    // The main scene reaches three files here: its own, the big crate and the spare.
    Write("scenes/main.json", R"({"scene": "Main", "objects": [
        {"name": "MainRoot", "components": [{"type": "StProbe", "thing": "props/crate_big.json"}]},
        {"name": "SpareRoot", "components": [{"type": "StProbe", "thing": "extra/spare.json"}]}]})");
    std::vector<float> runs[2];
    for (auto& run : runs) {
        mk::Engine engine;
        Open(engine);
        ASSERT_TRUE(engine.LoadSceneNow("Front"));
        run = ProgressOfMain(engine);
        ASSERT_EQ(engine.sceneName(), "Main");
    }
    EXPECT_EQ(runs[0], runs[1]);
    const std::vector<float>& p = runs[0];
    ASSERT_GE(p.size(), 5u);  // three files read one a frame, then built two components a frame
    for (size_t i = 1; i < p.size(); ++i) EXPECT_GE(p[i], p[i - 1]) << "frame " << i;
    EXPECT_GT(p.front(), 0.0f);
    EXPECT_LT(p.front(), 0.2f);
    EXPECT_LT(p[p.size() - 2], 0.9f);
    EXPECT_FLOAT_EQ(p.back(), 0.9f);
}

// The scenes are known by the names their files give, a name written after a long start of the
// file too; the files listed are those ending in .json in every folder below (a link to a file
// counts as that file), not a link to a folder, not a name that is only ".json".
TEST_F(StagedContent, TheListingTakesEveryJsonFileAndTheScenesTheirOwnNames) {
    const std::string padding(6000, 'x');
    Write("scenes/late.json", R"({"objects": [{"name": ")" + padding + R"("}], "scene": "Late"})");
    Write("deep/a/b/thing.json", R"({"template": {"name": "Thing"}})");
    Write("deep/notes.txt", R"({"template": {"name": "Notes"}})");
    Write("deep/thing.json.bak", R"({"template": {"name": "Backup"}})");
    Write("deep/.json", R"({"template": {"name": "Hidden"}})");
    fs::create_symlink(dir / "deep/a/b/thing.json", dir / "linked.json");
    fs::create_directory_symlink(dir / "deep", dir / "linked_folder");
    mk::Engine engine;
    mk::ContentLibrary& content = Open(engine);
    EXPECT_EQ(engine.SceneNames(), (std::vector<std::string>{"Front", "Late", "Main"}));
    content.ReadEverythingNow();
    EXPECT_TRUE(content.problems().empty());
    EXPECT_EQ(content.TemplatePaths(),
              (std::vector<std::string>{"deep/a/b/thing.json", "extra/spare.json", "linked.json", "props/crate.json",
                                        "props/crate_big.json"}));
}

// A broken file that no scene reaches stops no load; reading everything (validation) names it.
TEST_F(StagedContent, AFileNoLoadedSceneReachesIsNotRead) {
    Write("extra/broken.json", "{ not json");
    mk::Engine engine;
    mk::ContentLibrary& content = Open(engine);
    ASSERT_TRUE(engine.LoadSceneNow("Front"));
    ASSERT_TRUE(engine.LoadSceneNow("Main"));
    EXPECT_TRUE(content.problems().empty());
    EXPECT_EQ(content.Template("extra/spare.json"), nullptr);
    EXPECT_EQ(problemCalls, 0);

    content.ReadEverythingNow();
    ASSERT_EQ(content.problems().size(), 1u);
    EXPECT_EQ(content.problems()[0].file, "extra/broken.json");
    EXPECT_NE(content.Template("extra/spare.json"), nullptr);
    EXPECT_EQ(problemCalls, 1);
}

TEST_F(StagedContent, ProblemsOfALaterPartStopItsLoadAndAreThoseAWholeReadFinds) {
    Write("extra/bad.json", R"({"template": {"name": "Bad", "components": [{"type": "StProbe", "count": "many"}]}})");
    Write("extra/worse.json", R"({"template": {"name": "Worse", "components": [{"type": "StProbx"}]}})");
    // The main scene reaches both, the second through a template of its own.
    Write("props/worse_holder.json",
          R"({"template": {"name": "Holder", "components": [{"type": "StProbe", "thing": "extra/worse.json"}]}})");
    Write("scenes/main.json", R"({"scene": "Main", "objects": [
        {"name": "MainRoot", "components": [{"type": "StProbe", "thing": "props/crate_big.json"}]},
        {"name": "BadRoot", "components": [{"type": "StProbe", "thing": "extra/bad.json"}]},
        {"name": "HolderRoot", "components": [{"type": "StProbe", "thing": "props/worse_holder.json"}]}]})");
    mk::Engine engine;
    mk::ContentLibrary& content = Open(engine);
    ASSERT_TRUE(engine.LoadSceneNow("Front"));
    EXPECT_TRUE(content.problems().empty());

    auto load = engine.LoadSceneAsync("Main");
    ASSERT_NE(load, nullptr);
    for (int i = 0; i < 200 && !load->isDone(); ++i) engine.Frame();
    EXPECT_TRUE(load->isDone());
    EXPECT_EQ(load->failure(), "its content has 2 problem(s)");
    EXPECT_EQ(engine.sceneName(), "Front");
    EXPECT_FALSE(engine.IsSceneReady("Main"));
    EXPECT_EQ(problemCalls, 1);

    mk::Engine whole;
    std::vector<mk::ContentProblem> expected;
    auto all = mk::ContentLibrary::LoadDirectory(whole, dir, expected);
    EXPECT_EQ(content.problems(), expected);
    std::vector<std::string> texts;
    for (const auto& p : content.problems()) texts.push_back(p.ToString());
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "extra/worse.json:/template/components/0/type: unknown component type 'StProbx'",
                         "extra/bad.json:/template/components/0/count: field 'count' expects a 32-bit integer, not a "
                         "string"}));

    EXPECT_FALSE(engine.LoadSceneNow("Main"));  // nothing more loads on broken content
    EXPECT_EQ(engine.sceneName(), "Front");
}

// A file that cannot be read yet (a pipe nobody writes to) holds up the reading thread only:
// frames go on and the load waits below the reading's share, until the file comes.
TEST_F(StagedContent, TheReadingRunsBesideTheFrames) {
    mk::Engine engine;
    Open(engine, true);
    ASSERT_TRUE(engine.LoadSceneNow("Front"));
    const fs::path pipe = dir / "props/crate_big.json";  // only the main scene reaches it
    fs::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Whatever happens below, the reader gets its file, so no thread is left waiting.
    struct Writer {
        fs::path pipe;
        bool done = false;
        bool Send() {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            int fd = -1;
            while ((fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));  // no reader yet
            if (fd < 0) return false;
            const std::string text = kFiles.at("props/crate_big.json");
            const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::close(fd);
            done = true;
            return ok;
        }
        ~Writer() {
            if (!done) Send();
        }
    } writer{pipe};

    auto load = engine.LoadSceneAsync("Main");
    ASSERT_NE(load, nullptr);
    for (int i = 0; i < 30; ++i) {
        engine.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(load->isDone());
    EXPECT_LT(load->progress(), 0.4f);
    EXPECT_EQ(engine.sceneName(), "Front");

    ASSERT_TRUE(writer.Send());
    for (int i = 0; i < 2000 && !load->isDone(); ++i) {
        engine.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(engine.sceneName(), "Main");
}

}  // namespace
