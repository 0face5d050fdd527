// The per-user data folder is found without the window library, and is the very folder that
// library's preference path gave, so the progress of existing players is found where it is.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/store.h"

namespace {

namespace fs = std::filesystem;

// Sets (or, with nothing, unsets) a variable for the test's length.
class EnvVar {
public:
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("mergekeep-data-folder-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

std::string SdlPrefPath() {
    char* pref = SDL_GetPrefPath("mergekeep", "mergekeep");
    if (!pref) return "";
    std::string path(pref);
    SDL_free(pref);
    return path;
}

TEST_F(DataFolderTest, IsTheFolderSdlGaveWithAndWithoutXdgDataHome) {
    const struct {
        const char* name;
        std::optional<std::string> xdg;
        std::string home;
        fs::path expected;
    } cases[] = {
        {"XDG_DATA_HOME set", (root / "xdg").string(), (root / "home").string(), root / "xdg/mergekeep/mergekeep"},
        {"XDG_DATA_HOME with a trailing slash", (root / "xdg2/").string(), (root / "home").string(),
         root / "xdg2/mergekeep/mergekeep"},
        {"XDG_DATA_HOME unset", std::nullopt, (root / "home").string(), root / "home/.local/share/mergekeep/mergekeep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnvVar xdg("XDG_DATA_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        const fs::path ours = mk::DefaultDataDirectory();
        EXPECT_EQ(ours, c.expected);
        EXPECT_TRUE(fs::is_directory(ours));
        EXPECT_EQ(SdlPrefPath(), ours.string() + "/");
        // Folders it makes are the player's alone, as they always were.
        struct stat st {};
        ASSERT_EQ(::stat(ours.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

// An empty XDG_DATA_HOME means unset: never a folder at the root of the disk.
TEST_F(DataFolderTest, AnEmptyXdgDataHomeCountsAsUnset) {
    EnvVar xdg("XDG_DATA_HOME", std::string());
    EnvVar home("HOME", root.string());
    EXPECT_EQ(mk::DefaultDataDirectory(), root / ".local/share/mergekeep/mergekeep");
}

}  // namespace
