// A run reads the content it plays, validation all of it: on a copy of the shipped content with
// one fault the game scene cannot reach or does not decode for a run (a broken file no scene
// refers to, a sound that is no WAV), the game scene starts and plays its first frame, while
// validate names the fault.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_session.h"

namespace {

namespace fs = std::filesystem;

struct Fault {
    const char* name;
    const char* file;  // under the content folder, written over or added
    const char* text;
    const char* problem;  // the start of the problem validate lists
};

const Fault kFaults[] = {
    {"UnreachedFile", "extra/broken.json", R"({"template": {"components": [{"type": "TowrInfo"}]}})",
     "extra/broken.json:/template/components/0/type: unknown component type 'TowrInfo'"},
    {"UndecodableSound", "sounds/tap.wav", "not a sound",
     "sounds/tap.json:/fields/file: the sound 'sounds/tap.wav' cannot be used: "},
};

class SessionReach : public ::testing::TestWithParam<Fault> {};

TEST_P(SessionReach, TheGameStartsWhileValidateNamesTheFault) {
    const Fault& fault = GetParam();
    const fs::path dir = fs::temp_directory_path() /
                         ("mergekeep-session-reach-" + std::to_string(::getpid()) + "-" + fault.name);
    fs::remove_all(dir);
    fs::copy(MK_CONTENT_DIR, dir, fs::copy_options::recursive);
    fs::create_directories((dir / fault.file).parent_path());
    std::ofstream(dir / fault.file, std::ios::trunc) << fault.text;

    {
        mk::app::SessionOptions options;
        options.contentDir = dir;
        options.inMemoryStore = true;
        options.echoLog = false;
        mk::app::GameSession session(options);
        ASSERT_TRUE(session.ok()) << (session.problems().empty() ? "" : session.problems()[0].ToString());
        ASSERT_TRUE(session.StartGameScene());
        session.engine().Frame();
        EXPECT_TRUE(session.ok());
        EXPECT_EQ(session.engine().sceneName(), mk::app::kGameScene);
    }

    const std::vector<mk::ContentProblem> problems = mk::app::ValidateContent(dir);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].ToString().rfind(fault.problem, 0), 0u) << problems[0].ToString();
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Faults, SessionReach, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace
