// A player's start on the real content: the splash, the loading screen whose bar fills while
// the game scene is read, then the level's main menu; content found broken behind the loading
// screen stops the game with its problems, in the session and in the executable; and the
// command line's --scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_session.h"
#include "flow/game_manager.h"
#include "flow/level_manager.h"
#include "flow/loading.h"
#include "presentation/ui_manager.h"
#include "support/run_binary.h"

namespace mk::testing {
namespace {

namespace fs = std::filesystem;

// The bar as the loading screen goes: the frame that lets the game scene in writes it last.
class BarAtUnload : public EngineModule {
public:
    // The test's loop looks at the bar only after Frame() has returned, and by then the frame that
    // changes scene has put the game scene in place. This hook reads the bar while the loading
    // screen can still be found. Scenes without one, such as the splash, leave the value alone.
    void SceneUnloading(Engine& engine) override {
        if (const game::Loading* loading = engine.FindComponent<game::Loading>(); loading && loading->FillBar)
            bar = loading->FillBar->fillAmount;
    }
    // Below any fill amount the test accepts, so if the hook never saw a bar, the rising-values
    // check fails instead of passing on a default.
    float bar = -1.0f;
};

// Naming the splash as the start scene does not enter it: each test still calls StartScene itself.
app::SessionOptions AtSplash(const fs::path& content = {}) {
    app::SessionOptions options;
    options.inMemoryStore = true;
    options.echoLog = false;
    options.startScene = app::kSplashScene;
    options.contentDir = content;
    return options;
}

// The process id and test name keep runs and tests side by side out of each other's files. It must
// be called from inside a running test, as current_test_info() is null elsewhere.
fs::path TempDir(const std::string& what) {
    const fs::path dir = fs::temp_directory_path() /
                         ("mergekeep-" + what + "-" + std::to_string(::getpid()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A copy of the real content with one level file broken in two places.
fs::path BrokenContent(const fs::path& dir) {
    const fs::path content = dir / "content";
    fs::copy(MK_CONTENT_DIR, content, fs::copy_options::recursive);
    const fs::path level = content / "levels" / "level_02.json";
    // ordered_json keeps the file's key order, where plain json would sort the keys. The unnamed
    // input stream closes at the end of this statement, before the same path is opened for
    // writing.
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(std::ifstream(level));
    json["overrides"]["nowhere"] = {{"name", "x"}};
    // A second, independent fault, so the expected count of 2 shows that checking goes on past the
    // first.
    json["overrides"]["level"]["layer"] = 40;
    std::ofstream(level) << json.dump(2);
    return content;
}

TEST(StartAtSplash, TheSplashLeadsThroughTheLoadingScreenToTheMainMenu) {
    // A static outlives the session, so a value left by an earlier test in this process would
    // carry over.
    game::GameManager::AttemptToRetry = 0;
    app::GameSession session(AtSplash());
    ASSERT_TRUE(session.ok());
    Engine& engine = session.engine();
    // The engine owns the module, so the reference holds only as long as the session. It is added
    // before the first scene starts so that no unload is missed.
    BarAtUnload& watch = engine.AddModule(std::make_unique<BarAtUnload>());
    // Only the splash has been read: no level template yet.
    EXPECT_EQ(engine.content()->Template("levels/level_01.json"), nullptr);
    ASSERT_TRUE(session.StartScene(app::kSplashScene));

    std::vector<std::string> scenes{engine.sceneName()};
    std::vector<float> bars;
    // At most 1800 frames, 30 s at 60 a second; a load that never ends then fails the scene list
    // below instead of hanging.
    for (int i = 0; i < 60 * 30 && engine.sceneName() != app::kGameScene; ++i) {
        engine.Frame();
        // Only changes are kept, so a scene that lasts hundreds of frames is listed once.
        if (scenes.back() != engine.sceneName()) scenes.push_back(engine.sceneName());
        // Frames of the loading screen before its load exists are not sampled.
        if (const game::Loading* loading = engine.FindComponent<game::Loading>(); loading && loading->load())
            bars.push_back(loading->FillBar->fillAmount);
    }
    EXPECT_EQ(scenes, (std::vector<std::string>{"SplashScene", "Loading", "GamePlay"}));
    ASSERT_GE(bars.size(), 10u) << "the bar should move over many frames while the game scene is read";
    bars.push_back(watch.bar);
    EXPECT_FLOAT_EQ(bars.front(), 0.0f);
    for (size_t i = 1; i < bars.size(); ++i) EXPECT_GE(bars[i], bars[i - 1]) << "frame " << i << " of the load";
    // The bar ends at 0.9, not 1: the game scene comes in without a full bar being written.
    EXPECT_FLOAT_EQ(bars.back(), 0.9f);
    EXPECT_TRUE(session.ok());

    engine.Frame();  // the game scene's first frame builds and announces the level
    ASSERT_NE(game::GameManager::instance.get(), nullptr);
    EXPECT_EQ(game::GameManager::instance->gamestate, game::GameManager::GameState::MainMenu);
    EXPECT_EQ(game::LevelManager::instance->announcedLevelNumber, 1);
    const game::UIManager* hud = game::UIManager::instance.get();
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(hud->MainMenuDialogue && hud->MainMenuDialogue->activeInHierarchy());
}

TEST(StartAtSplash, ContentBrokenBehindTheLoadingScreenStopsTheGameWithItsProblems) {
    const fs::path dir = TempDir("broken-later");
    const fs::path content = BrokenContent(dir);
    app::GameSession session(AtSplash(content));
    ASSERT_TRUE(session.ok()) << "the splash's own part is sound";
    Engine& engine = session.engine();
    ASSERT_TRUE(session.StartScene(app::kSplashScene));
    for (int i = 0; i < 60 * 30 && !engine.quitRequested(); ++i) engine.Frame();

    EXPECT_TRUE(engine.quitRequested());
    EXPECT_FALSE(session.ok());
    EXPECT_EQ(engine.sceneName(), "Loading");  // the game scene never came in
    const std::vector<ContentProblem> problems = session.problems();
    // Compared whole, so the load behind the loading screen must report the same problems in the
    // same order as validating the folder directly.
    EXPECT_EQ(problems, app::ValidateContent(content));
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].file, "levels/level_02.json");
    fs::remove_all(dir);
}

// The executable with stdout and stderr kept apart.
struct Captured {
    int status = -1;
    std::string out, err;
};
// Each call overwrites both files, so a folder can serve several runs in turn. The shell splits
// args into words.
Captured RunGameCapturing(const std::string& args, const fs::path& dir) {
    const fs::path out = dir / "out.txt", err = dir / "err.txt";
    const std::string cmd = std::string(MK_BINARY) + " " + args + " >" + out.string() + " 2>" + err.string();
    const int raw = std::system(cmd.c_str());
    // An empty file inserts nothing and sets only the stream's fail flag, so str() still gives "",
    // which the check for no report relies on.
    auto read = [](const fs::path& f) {
        std::ostringstream ss;
        ss << std::ifstream(f).rdbuf();
        return ss.str();
    };
    // WEXITSTATUS has meaning only after a normal exit; -1 cannot be mistaken for a real status,
    // which lies in 0..255.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(out), read(err)};
}

TEST(StartAtSplash, TheCommandLineStartsInTheSceneAskedFor) {
    const fs::path dir = TempDir("scene-option");
    const std::string data = " --data-dir " + (dir / "data").string();

    Captured r = RunGameCapturing("run --headless --scene SplashScene --frames 3" + data, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(LastJsonLine(r.out)["scene"], "SplashScene");

    // With no --scene the run starts in the game scene, not at the splash.
    r = RunGameCapturing("run --headless --frames 3" + data, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(LastJsonLine(r.out)["scene"], "GamePlay");

    // One letter off: refused, with the names there are.
    r = RunGameCapturing("run --headless --scene Gameplay --frames 3" + data, dir);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("cannot load scene 'Gameplay': no scene of that name is registered (the scenes are "
                         "'GamePlay', 'Loading', 'SplashScene')"),
              std::string::npos)
        << r.err;

    r = RunGameCapturing("screenshot --scene SplashScene --seconds 0.5 --out " + (dir / "splash.png").string(), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // file_size throws when the picture is missing, so that fails the test too.
    EXPECT_GT(fs::file_size(dir / "splash.png"), 1000u);
    fs::remove_all(dir);
}

TEST(StartAtSplash, TheExecutableStopsOnContentFoundBrokenBehindTheLoadingScreen) {
    const fs::path dir = TempDir("broken-cli");
    const fs::path content = BrokenContent(dir);
    // The 30 seconds are an upper limit: the run ends as soon as the load reports the problems.
    const Captured r = RunGameCapturing("run --headless --scene SplashScene --seconds 30 --content " + content.string() +
                                       " --data-dir " + (dir / "data").string(),
                                   dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "") << "no report: the game did not play";
    EXPECT_NE(r.err.find("levels/level_02.json:/overrides/nowhere: no object with id 'nowhere' in the base template"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("2 content problem(s)"), std::string::npos) << r.err;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace mk::testing
