// The game executable needs no window, GL, mixer or font library: headless commands start
// without them, and the commands with pictures load them through the module beside the
// executable, which, when missing or broken, ends the command with one line and status 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace {

namespace fs = std::filesystem;
using mk::testing::RunCommand;

// Names of the libraries that only pictures and sound need.
const char* const kMediaLibraries[] = {"libSDL2", "libGL", "libEGL", "libepoxy", "libGLX", "libwayland", "libX11"};

std::vector<std::string> MediaLibrariesIn(const std::string& text) {
    std::vector<std::string> found;
    for (const char* lib : kMediaLibraries)
        if (text.find(lib) != std::string::npos) found.push_back(lib);
    return found;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

class MediaModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("mergekeep-media-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }
    // The files the dynamic loader opened while the command ran (its stderr, from LD_DEBUG).
    std::string LoadedFiles(const std::string& binary, const std::string& args) const {
        return RunCommand("LD_DEBUG=files " + binary + " " + args + " 2>&1 >/dev/null | grep 'file='").out;
    }
    fs::path dir;
};

TEST_F(MediaModuleTest, TheExecutableNeedsNoMediaLibrary) {
    const std::string needed = RunCommand(std::string("readelf -d ") + MK_BINARY + " | grep NEEDED").out;
    ASSERT_NE(needed.find("libc.so"), std::string::npos) << needed;
    EXPECT_EQ(MediaLibrariesIn(needed), std::vector<std::string>{}) << needed;

    const std::string moduleNeeds = RunCommand(std::string("readelf -d ") + MK_MEDIA_MODULE + " | grep NEEDED").out;
    EXPECT_NE(moduleNeeds.find("libSDL2-2.0"), std::string::npos) << moduleNeeds;
}

TEST_F(MediaModuleTest, HeadlessCommandsNeverLoadThem) {
    const std::string data = "--data-dir " + (dir / "data").string();
    const std::string commands[] = {"run --headless --frames 1 " + data, "store dump " + data, "validate"};
    for (const std::string& args : commands) {
        SCOPED_TRACE(args);
        const std::string loaded = LoadedFiles(MK_BINARY, args);
        ASSERT_NE(loaded.find("libstdc++"), std::string::npos) << loaded;  // the trace works
        EXPECT_EQ(MediaLibrariesIn(loaded), std::vector<std::string>{}) << loaded;
        EXPECT_EQ(loaded.find(fs::path(MK_MEDIA_MODULE).filename().string()), std::string::npos) << loaded;
    }
    // And the run still plays and reports.
    EXPECT_EQ(RunCommand(std::string(MK_BINARY) + " run --headless --frames 1 " + data + " >/dev/null 2>&1").status, 0);
}

TEST_F(MediaModuleTest, AScreenshotLoadsTheModuleAndWritesThePicture) {
    const fs::path png = dir / "shot.png";
    const std::string loaded =
        LoadedFiles("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + std::string(MK_BINARY),
                    "screenshot --seconds 0.1 --width 90 --height 160 --out " + png.string());
    EXPECT_NE(loaded.find(fs::path(MK_MEDIA_MODULE).filename().string()), std::string::npos) << loaded;
    EXPECT_NE(loaded.find("libSDL2-2.0"), std::string::npos) << loaded;
    std::ifstream in(png, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

// A copy of the executable without its module, or beside a file that is no module, still runs
// headless; a command with pictures says in one line what is wrong and exits with 1.
TEST_F(MediaModuleTest, AMissingOrBrokenModuleGivesOneLineAndStatusOne) {
    const fs::path game = dir / "mergekeep";
    fs::copy_file(MK_BINARY, game);
    const fs::path module = dir / fs::path(MK_MEDIA_MODULE).filename();
    const std::string shot = "SDL_VIDEODRIVER=offscreen " + game.string() + " screenshot --seconds 0.1 --out " +
                             (dir / "shot.png").string() + " 2>&1 >/dev/null";
    const struct {
        const char* name;
        const char* moduleBytes;  // null: no module
        const char* says;
    } cases[] = {{"missing", nullptr, "is missing"}, {"broken", "not a library", "does not load"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.moduleBytes) std::ofstream(module) << c.moduleBytes;
        const auto r = RunCommand(shot);
        EXPECT_EQ(r.status, 1);
        const auto lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 1u) << r.out;
        EXPECT_NE(lines[0].find("mergekeep: cannot show pictures or play sound: the module " + module.string()),
                  std::string::npos)
            << lines[0];
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
        EXPECT_FALSE(fs::exists(dir / "shot.png"));
        EXPECT_EQ(RunCommand(game.string() + " run --headless --frames 1 --data-dir " + (dir / "data").string() +
                             " >/dev/null 2>&1")
                      .status,
                  0);
    }
}

}  // namespace
