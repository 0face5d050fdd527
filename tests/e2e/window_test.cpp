// The real game window on a private X server, clicked with real mouse events from xdotool: a
// press must travel through X11, SDL, the letterbox and the UI to the game.
#include <gtest/gtest.h>

#include "support/run_binary.h"
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::optional<fs::path> FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A child process that is killed if the test leaves it running.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { Kill(); }

    // stdout and stderr go to the given files; stdin is empty.
    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& out,
               const fs::path& err) {
        std::vector<char*> argv, envp;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) pid_ = -1;
        return rc == 0;
    }

    void Signal(int sig) const {
        if (pid_ > 0) ::kill(pid_, sig);
    }

    // The exit status (128 + signal when killed by one), or nothing if it is still running
    // after `limit`.
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        for (;;) {
            if (pid_ > 0) {
                int raw = 0;
                const pid_t r = ::waitpid(pid_, &raw, WNOHANG);
                if (r == pid_) {
                    pid_ = -1;
                    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
                } else if (r < 0) {
                    pid_ = -1;
                }
            }
            if (pid_ <= 0 || Clock::now() >= end) return status_;
            std::this_thread::sleep_for(20ms);
        }
    }
    std::optional<int> Exited() { return Wait(0ms); }

    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Xvfb on a display number it picks itself, so parallel runs never share a display.
class XServer {
public:
    bool Start(const fs::path& xvfb, const fs::path& dir, std::string& why) {
        int fds[2];
        if (::pipe(fds) != 0) {
            why = "no pipe";
            return false;
        }
        const bool started = server_.Start({xvfb.string(), "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                            "720x1280x24", "-nolisten", "tcp"},
                                           {"PATH=/usr/bin:/bin"}, dir / "xvfb.out", dir / "xvfb.err");
        ::close(fds[1]);
        std::string number;
        const auto end = Clock::now() + 20s;
        while (started && Clock::now() < end) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) continue;
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty()) {
            why = "Xvfb did not start: " + ReadFile(dir / "xvfb.err");
            return false;
        }
        display_ = ":" + number;
        return true;
    }
    const std::string& display() const { return display_; }

private:
    Child server_;  // stopped (killed) when the test ends
    std::string display_;
};

struct Shell {
    int status = -1;
    std::string out;
};

// Runs xdotool on the display, never for longer than `seconds`.
Shell Xdotool(const std::string& display, const std::string& args, int seconds = 20) {
    const std::string cmd =
        "DISPLAY=" + display + " timeout " + std::to_string(seconds) + " xdotool " + args + " 2>&1";
    Shell r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 1024> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// The environment of the game: this one's, but on the private display with silent sound.
std::vector<std::string> GameEnvironment(const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const std::string name = kv.substr(0, kv.find('='));
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "SDL_VIDEODRIVER" ||
            name == "SDL_AUDIODRIVER" || name == "XAUTHORITY")
            continue;
        env.push_back(kv);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("SDL_VIDEODRIVER=x11");
    env.push_back("SDL_AUDIODRIVER=dummy");
    return env;
}

// Whether the game closed as it should. Under the sanitizer build the leak checker runs after
// the game has finished and written everything the test reads; the checker itself sometimes
// crashes while it stops the GL driver's threads ("Tracer caught signal 11", a fault of the
// checker seen only under heavy load, never a leak report). That one ending counts as closed;
// any leak it found, or any other failing status, does not.
bool ClosedCleanly(int status, const std::string& err) {
    if (status == 0) return true;
    return status == 1 && err.find("Tracer caught signal") != std::string::npos &&
           err.find("LeakSanitizer has encountered a fatal error") != std::string::npos &&
           err.find("ERROR: LeakSanitizer: detected memory leaks") == std::string::npos &&
           err.find("ERROR: AddressSanitizer") == std::string::npos && err.find("runtime error:") == std::string::npos;
}

// The first object named `name` in a scene file's object tree.
nlohmann::ordered_json* FindObject(nlohmann::ordered_json& node, const std::string& name) {
    if (node.is_object()) {
        if (node.value("name", "") == name && node.contains("components")) return &node;
        for (auto& [key, child] : node.items())
            if (auto* found = FindObject(child, name)) return found;
    } else if (node.is_array()) {
        for (auto& child : node)
            if (auto* found = FindObject(child, name)) return found;
    }
    return nullptr;
}

struct Size {
    int width = 0, height = 0;
};

std::optional<Size> ParseGeometry(const std::string& shell) {
    Size s;
    std::stringstream lines(shell);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("WIDTH=", 0) == 0) s.width = std::atoi(line.c_str() + 6);
        if (line.rfind("HEIGHT=", 0) == 0) s.height = std::atoi(line.c_str() + 7);
    }
    if (s.width <= 0 || s.height <= 0) return std::nullopt;
    return s;
}

// Where a point of the 1080 x 1920 reference layout (origin bottom-left) is in the window
// (origin top-left): the game area is the largest centred 9:16 rectangle in it.
std::array<int, 2> WindowPointOf(double refX, double refY, Size window) {
    double areaW = window.width, areaH = window.height;
    if (areaW / areaH > 9.0 / 16.0) areaW = areaH * 9.0 / 16.0;
    else areaH = areaW * 16.0 / 9.0;
    const double left = (window.width - areaW) / 2.0, top = (window.height - areaH) / 2.0;
    const double scale = areaW / 1080.0;
    return {static_cast<int>(std::lround(left + refX * scale)),
            static_cast<int>(std::lround(top + (1920.0 - refY) * scale))};
}

struct ClickCase {
    const char* name;
    double refX, refY;  // the reference-layout point clicked
    std::optional<Size> resizeTo;  // the window is resized first (the game area gets bars)
    bool startsGame;
    const char* gameState;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

// The READY button is anchored bottom-centre at (0, 470), 440 x 150: it spans x 320..760 and
// y 395..545 of the reference layout. In the resized windows the clicks go near an edge of the
// button, so that a game forgetting the bars' offset (131 and 140 reference pixels here) would
// miss it. The sky is the top-left corner, clear of the coin and level panels.
const ClickCase kCases[] = {
    {"ReadyButton", 540, 470, std::nullopt, true, "GamePlay"},
    {"ReadyButtonRightPartInAWiderWindow", 700, 470, Size{700, 1000}, true, "GamePlay"},
    {"ReadyButtonLowerPartInATallerWindow", 540, 430, Size{540, 1100}, true, "GamePlay"},
    {"EmptySky", 160, 1840, std::nullopt, false, "MainMenu"},
};

class WindowClickTest : public ::testing::TestWithParam<ClickCase> {
protected:
    void SetUp() override {
        xvfb_ = FindOnPath("Xvfb");
        const auto xdotool = FindOnPath("xdotool");
        if (!xvfb_ || !xdotool)
            GTEST_SKIP() << "needs Xvfb and xdotool (Debian packages xvfb and xdotool; "
                            "scripts/install-deps.sh installs them)";
        dir_ = fs::temp_directory_path() /
               ("mergekeep-window-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        content_ = dir_ / "content";
        fs::copy(MK_CONTENT_DIR, content_, fs::copy_options::recursive);
        // READY only becomes pressable once a tower stands; here it is pressable from the start.
        const fs::path scene = content_ / "scenes" / "gameplay.json";
        auto json = nlohmann::ordered_json::parse(ReadFile(scene));
        auto* ready = FindObject(json, "ReadyButton");
        ASSERT_NE(ready, nullptr) << "no ReadyButton in " << scene;
        bool patched = false;
        for (auto& c : (*ready)["components"])
            if (c.value("type", "") == "UIButton") c["interactable"] = patched = true;
        ASSERT_TRUE(patched) << "the ReadyButton has no UIButton";
        std::ofstream(scene) << json.dump(2);
    }
    void TearDown() override {
        game_.Kill();
        if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
    }

    std::string Log() const {
        return "game stderr:\n" + ReadFile(dir_ / "game.err") + "\ngame stdout:\n" + ReadFile(dir_ / "game.out");
    }
    // Waits for the game's line saying it is on screen and playing; false when it does not
    // come in time or the game ended first.
    bool WaitUntilPlaying(std::chrono::seconds limit) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end && !game_.Exited()) {
            if (ReadFile(dir_ / "game.err").find("mergekeep: playing in a") != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    std::optional<fs::path> xvfb_;
    fs::path dir_, content_;
    Child game_;
};

TEST_P(WindowClickTest, ClickReachesTheGameOnlyOnTheReadyButton) {
    const ClickCase& c = GetParam();
    const auto started = Clock::now();
    XServer x;
    std::string why;
    ASSERT_TRUE(x.Start(*xvfb_, dir_, why)) << why;

    ASSERT_TRUE(game_.Start({MK_BINARY, "play", "--scene", "GamePlay", "--report", "--data-dir",
                             (dir_ / "data").string(), "--content", content_.string()},
                            GameEnvironment(x.display()), dir_ / "game.out", dir_ / "game.err"));
    ASSERT_TRUE(WaitUntilPlaying(90s)) << "the game is not playing; exit status "
                                        << game_.Exited().value_or(-1) << "\n" << Log();
    const auto playing = Clock::now();
    const Shell found = Xdotool(x.display(), "search --sync --onlyvisible --name '^mergekeep$'");
    ASSERT_EQ(found.status, 0) << found.out << Log();
    const std::string window = found.out.substr(0, found.out.find('\n'));

    if (c.resizeTo) {
        // With no window manager the window keeps its place: bring it to the corner to fit.
        ASSERT_EQ(Xdotool(x.display(), "windowmove --sync " + window + " 0 0").status, 0);
        const Shell r = Xdotool(x.display(), "windowsize --sync " + window + " " + std::to_string(c.resizeTo->width) +
                                                 " " + std::to_string(c.resizeTo->height));
        ASSERT_EQ(r.status, 0) << r.out;
    }
    const Shell geometry = Xdotool(x.display(), "getwindowgeometry --shell " + window);
    const auto size = ParseGeometry(geometry.out);
    ASSERT_TRUE(size) << geometry.out;
    if (c.resizeTo) {
        ASSERT_EQ(size->width, c.resizeTo->width);
        ASSERT_EQ(size->height, c.resizeTo->height);
    }
    // The game has drawn a few frames of the scene; let it settle as a player's first look would.
    std::this_thread::sleep_for(500ms);

    const auto [wx, wy] = WindowPointOf(c.refX, c.refY, *size);
    const Shell click = Xdotool(x.display(), "mousemove --sync --window " + window + " " + std::to_string(wx) + " " +
                                                 std::to_string(wy) + " click 1");
    ASSERT_EQ(click.status, 0) << click.out;
    // The press and release are queued in the game's connection; a close in the same batch of
    // events would end the game before its frames read them.
    std::this_thread::sleep_for(1s);

    const double played = std::chrono::duration<double>(Clock::now() - playing).count();
    game_.Signal(SIGTERM);
    const auto status = game_.Wait(60s);
    ASSERT_TRUE(status) << "the game did not close on SIGTERM\n" << Log();
    ASSERT_TRUE(ClosedCleanly(*status, ReadFile(dir_ / "game.err"))) << "exit status " << *status << "\n" << Log();
    const std::string out = ReadFile(dir_ / "game.out");
    nlohmann::json report;
    ASSERT_NO_THROW(report = mk::testing::LastJsonLine(out)) << Log();
    EXPECT_EQ(report["isGameStart"], c.startsGame) << "clicked (" << wx << ", " << wy << ") in a " << size->width
                                                   << " x " << size->height << " window\n" << Log();
    EXPECT_EQ(report["gameState"], c.gameState);
    EXPECT_EQ(report["scene"], "GamePlay");
    EXPECT_GT(report["frames"].get<int>(), 0);
    std::printf("[ window   ] %s: %.1f s in all, %d frames in the last %.1f s\n", c.name,
                std::chrono::duration<double>(Clock::now() - started).count(), report["frames"].get<int>(), played);
}

INSTANTIATE_TEST_SUITE_P(Clicks, WindowClickTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A player's start in a real window: the splash, then the loading screen while the game scene is
// read beside the frames, then the level's main menu. Four game frames a shown frame, so a slow
// machine still gets through the splash's seconds of game time in a few seconds.
TEST(WindowStart, APlayersStartReachesTheMainMenu) {
    const auto xvfb = FindOnPath("Xvfb");
    if (!xvfb) GTEST_SKIP() << "needs Xvfb (Debian package xvfb)";
    const fs::path dir = fs::temp_directory_path() / ("mergekeep-window-start-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    XServer x;
    std::string why;
    ASSERT_TRUE(x.Start(*xvfb, dir, why)) << why;
    Child game;
    ASSERT_TRUE(game.Start({MK_BINARY, "play", "--speed", "4", "--report", "--data-dir", (dir / "data").string()},
                           GameEnvironment(x.display()), dir / "game.out", dir / "game.err"));
    auto log = [&] { return "game stderr:\n" + ReadFile(dir / "game.err") + "\ngame stdout:\n" + ReadFile(dir / "game.out"); };
    const auto end = Clock::now() + 90s;
    while (Clock::now() < end && !game.Exited() &&
           ReadFile(dir / "game.err").find("mergekeep: playing in a") == std::string::npos)
        std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(8s);  // 2 s of splash and 1 s of the loading screen, at four times the speed
    game.Signal(SIGTERM);
    const auto status = game.Wait(60s);
    ASSERT_TRUE(status) << "the game did not close on SIGTERM\n" << log();
    ASSERT_TRUE(ClosedCleanly(*status, ReadFile(dir / "game.err"))) << "exit status " << *status << "\n" << log();
    nlohmann::json report;
    ASSERT_NO_THROW(report = mk::testing::LastJsonLine(ReadFile(dir / "game.out"))) << log();
    EXPECT_EQ(report["scene"], "GamePlay") << log();
    EXPECT_EQ(report["gameState"], "MainMenu");
    EXPECT_EQ(report["announcedLevel"], 1);
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

// Game time keeps to wall time in a real window at 30 shown frames a second: the loop runs two
// 1/60 s game frames a shown frame, so ten seconds of wall time are about 600 game frames.
TEST(WindowTime, AtThirtyFramesASecondGameTimeKeepsToWallTime) {
    const auto xvfb = FindOnPath("Xvfb");
    if (!xvfb) GTEST_SKIP() << "needs Xvfb (Debian package xvfb)";
    const fs::path dir = fs::temp_directory_path() / ("mergekeep-window-time-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    XServer x;
    std::string why;
    ASSERT_TRUE(x.Start(*xvfb, dir, why)) << why;
    Child game;
    ASSERT_TRUE(game.Start({MK_BINARY, "play", "--scene", "GamePlay", "--fps", "30", "--report", "--data-dir",
                            (dir / "data").string()},
                           GameEnvironment(x.display()), dir / "game.out", dir / "game.err"));
    auto log = [&] { return "game stderr:\n" + ReadFile(dir / "game.err") + "\ngame stdout:\n" + ReadFile(dir / "game.out"); };
    const auto end = Clock::now() + 90s;
    while (Clock::now() < end && !game.Exited() &&
           ReadFile(dir / "game.err").find("mergekeep: playing in a") == std::string::npos)
        std::this_thread::sleep_for(20ms);
    const auto playing = Clock::now();
    std::this_thread::sleep_for(10s);
    const double wall = std::chrono::duration<double>(Clock::now() - playing).count();
    game.Signal(SIGTERM);
    const auto status = game.Wait(60s);
    ASSERT_TRUE(status) << "the game did not close on SIGTERM\n" << log();
    ASSERT_TRUE(ClosedCleanly(*status, ReadFile(dir / "game.err"))) << "exit status " << *status << "\n" << log();
    nlohmann::json report;
    ASSERT_NO_THROW(report = mk::testing::LastJsonLine(ReadFile(dir / "game.out"))) << log();
    const double gameTime = report["frames"].get<double>() / 60.0;
    EXPECT_NEAR(gameTime, wall, 0.05 * wall) << log();
    unsigned long long shown = 0, ran = 0;
    const std::string err = ReadFile(dir / "game.err");
    const auto at = err.find("mergekeep: showed ");
    ASSERT_NE(at, std::string::npos) << log();
    ASSERT_EQ(std::sscanf(err.c_str() + at, "mergekeep: showed %llu frames, ran %llu game frames", &shown, &ran), 2);
    EXPECT_EQ(ran, report["frames"].get<unsigned long long>());
    EXPECT_LE(static_cast<double>(shown), 0.6 * static_cast<double>(ran)) << "the window showed about 30 frames a second";
    std::printf("[ window   ] %.2f s of game time in %.2f s of wall time, %llu shown frames\n", gameTime, wall, shown);
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

}  // namespace
