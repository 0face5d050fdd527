/*
 * Parses the command line, runs the chosen command and turns the outcome into an exit code.
 * RunCommandLine binds the options to local structs, has them checked during parsing, then
 * dispatches on the command that was typed, or opens the game window when there was none. The
 * folder options gather in CommonOptions and reach a session through ToSession. Run plays windowed
 * or headless, and a scripted screenshot lends its ScriptRunner to the media code through
 * callbacks. A mistake in the command line gives 2, and the failures detected here give 1.
 */
#include "app/cli.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>

#include "app/autoplay.h"
#include "app/game_session.h"
#include "app/media_module.h"
#include "app/play_script.h"
#include "app/windowed_game.h"
#include "platform/reflect.h"

namespace mk::app {

namespace {

struct CommonOptions {
    std::string dataDir;
    std::string contentDir;
};

// An empty field leaves the SessionOptions default in place, so a folder is overridden only when
// its option was given.
SessionOptions ToSession(const CommonOptions& c) {
    SessionOptions s;
    if (!c.dataDir.empty()) s.dataDir = std::filesystem::path(c.dataDir);
    if (!c.contentDir.empty()) s.contentDir = c.contentDir;
    return s;
}

struct RunOptions {
    bool headless = false;
    std::string scene;  // empty: a script's `scene` line, else the game scene
    int frames = 600;
    double seconds = 0;
    bool lengthGiven = false;  // --frames or --seconds was given
    // Decides whether seconds or frames sets the length. The value of seconds cannot tell, since 0
    // is also a length that may be asked for.
    bool secondsGiven = false;
    uint32_t seed = 5489u;
    std::string script;
};

// A scripted run lasts as long as its script; this caps a script that never ends (an hour).
constexpr uint64_t kScriptFrameCap = 60ull * 60 * 60;

// The scene a run starts in: the one asked for on the command line, else the script's, else
// the game scene.
std::string StartSceneOf(const std::string& asked, const std::optional<PlayScript>& script) {
    if (!asked.empty()) return asked;
    if (script && !script->startScene().empty()) return script->startScene();
    return kGameScene;
}

// After the frames stopped: content that turned out broken while it was read (the game
// scene's, behind the loading screen) ends the run with its problems listed.
bool StoppedByBrokenContent(const GameSession& session) {
    if (session.ok()) return false;
    PrintProblems(session);
    return true;
}

// Plays in a window only when there is a display and neither --headless nor --script was given.
// Every other case runs headless, with a note on stderr when --headless was not asked for, so the
// note stays out of the JSON on stdout.
int Run(const CommonOptions& common, const RunOptions& ro) {
    SessionOptions so = ToSession(common);
    so.seed = ro.seed;
    if (!ro.headless) {
        if (Window::HasDisplay() && ro.script.empty()) {
            WindowedOptions wo;
            wo.session = so;
            wo.session.startScene = StartSceneOf(ro.scene, std::nullopt);
            return PlayWindowedWithMedia(wo);
        }
        std::fprintf(stderr, "mergekeep: %s; playing headless\n",
                     ro.script.empty() ? "no display found" : "a play script runs headless");
    }
    std::vector<std::string> parseErrors;
    std::optional<PlayScript> script;
    if (!ro.script.empty()) {
        // Only a missing script ends the run here. Messages left in parseErrors beside a loaded
        // script are handed to the runner further down.
        script = PlayScript::Load(ro.script, parseErrors);
        if (!script) {
            std::fprintf(stderr, "mergekeep: %s\n", parseErrors.front().c_str());
            return 1;
        }
    }
    so.startScene = StartSceneOf(ro.scene, script);
    GameSession session(so);
    if (!session.ok()) {
        PrintProblems(session);
        return 1;
    }
    Engine& engine = session.engine();
    // Adding 0.5 before the cast rounds to the nearest frame: at a frame time of 1/60 s, 0.51 s is
    // 30.6 frames and becomes 31, where the cast alone would give 30.
    const uint64_t total = ro.secondsGiven ? static_cast<uint64_t>(ro.seconds / engine.options().frameTime + 0.5)
                                          : static_cast<uint64_t>(ro.frames);
    if (!script) {
        if (!session.StartScene(so.startScene)) {
            StoppedByBrokenContent(session);
            return 1;
        }
        uint64_t ran = 0;
        // A quit request can end the loop early, so the report is given ran, the frames that
        // really ran, and not total.
        for (; ran < total && !engine.quitRequested(); ++ran) engine.Frame();
        if (StoppedByBrokenContent(session)) return 1;
        std::cout << BuildReport(engine, ran) << std::endl;
        return 0;
    }
    // The script's set-up (stored values, the seed) applies before the scene's first frame.
    ScriptRunner runner(engine, *script);
    runner.AddErrors(parseErrors);
    if (!session.StartScene(so.startScene)) {
        StoppedByBrokenContent(session);
        return 1;
    }
    // Without a length option, total still holds the default of 600 frames, so it may limit the
    // script only when lengthGiven is set. Otherwise a longer script would be cut off after 600
    // frames.
    runner.RunToEnd(ro.lengthGiven ? total : kScriptFrameCap);
    if (StoppedByBrokenContent(session)) return 1;
    const auto errors = runner.errors();
    for (const auto& e : errors) std::fprintf(stderr, "%s: %s\n", ro.script.c_str(), e.c_str());
    // Printed before the exit code is chosen, so a script that fails still leaves a report, with
    // its errors passed in.
    std::cout << BuildReport(engine, runner.framesRun(), errors) << std::endl;
    return errors.empty() ? 0 : 1;
}

// The picture is taken when the script has run every step.
int ScreenshotAfterScript(ScreenshotOptions so, const std::string& file, const std::string& scene) {
    std::vector<std::string> parseErrors;
    std::optional<PlayScript> script = PlayScript::Load(file, parseErrors);
    if (!script) {
        std::fprintf(stderr, "mergekeep: %s\n", parseErrors.front().c_str());
        return 1;
    }
    so.session.startScene = StartSceneOf(scene, script);
    // Declared outside the callbacks because beforeStart fills it, drive uses it and the error
    // listing reads it after the picture. The callbacks capture this function's locals by
    // reference, so they must not be called once it has returned.
    std::unique_ptr<ScriptRunner> runner;
    // The runner needs the engine, which is first available inside this callback. It has to run
    // before drive, which uses runner without testing it.
    so.beforeStart = [&](Engine& engine) {
        runner = std::make_unique<ScriptRunner>(engine, *script);
        runner->AddErrors(parseErrors);
    };
    // The runner runs the shown frames as `run --script` does: none while paused, two a shown
    // frame at 2x, so a script's frame counts read the same in both commands.
    so.drive = [&](Engine&) {
        runner->RunToEnd(kScriptFrameCap);
        return static_cast<int64_t>(runner->shownFramesRun());
    };
    const int status = TakeScreenshotWithMedia(so);
    // No runner means that beforeStart was never called, so there are no script errors to list and
    // the status stands alone.
    if (!runner) return status;
    const auto errors = runner->errors();
    for (const auto& e : errors) std::fprintf(stderr, "%s: %s\n", file.c_str(), e.c_str());
    // A failed picture keeps its own status. Script errors only turn a status of 0 into 1.
    return status != 0 ? status : (errors.empty() ? 0 : 1);
}

std::unique_ptr<KeyValueStore> OpenStore(const CommonOptions& common, Log& log) {
    const auto file = StoreFileIn(ResolveDataDir(ToSession(common)));
    return KeyValueStore::OpenFile(file, log);
}

// Accepts text only when all of it is an integer in range: 42 and -7 pass, 42x leaves ptr short of
// end, and 2147483648 sets an out-of-range error. The store command keeps what is refused here as
// a string.
bool ParseInt32(const std::string& text, int32_t& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// A command-line mistake: the usage message has been printed and nothing has run.
constexpr int kUsageError = 2;

// The longest headless run or wait before a picture: a day of game time.
constexpr double kMaxSeconds = 24.0 * 60 * 60;
// 86400 seconds of 60 frames each make 5184000, which fits the int behind --frames.
constexpr int64_t kMaxFrames = static_cast<int64_t>(kMaxSeconds) * 60;

// The checks below read the text as typed, before it is converted, so that what a plain range
// check lets through (nan, inf, 1e300, a value past the option's type) is refused with the value.
std::string Refusal(const std::string& text, const std::string& allowed) {
    return "'" + text + "' is not " + allowed;
}

// Whole decimal integers from `low` to `high`.
CLI::Validator IntegerIn(int64_t low, int64_t high, const std::string& allowed) {
    // A CLI11 validator accepts by returning an empty string and refuses by returning the message.
    // Parsing into int64_t lets a value too big for the option's own type still be compared:
    // 4294967296 as a seed parses, then fails against high. The bounds and the wording are
    // captured by copy because the validator is used after this function has returned.
    return CLI::Validator(
        [=](std::string& text) {
            int64_t value = 0;
            const char* end = text.data() + text.size();
            const auto [ptr, ec] = std::from_chars(text.data(), end, value);
            if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high)
                return Refusal(text, allowed);
            return std::string();
        },
        "INT");
}

// Finite numbers from `low` to `high`.
CLI::Validator NumberIn(double low, double high, const std::string& allowed) {
    // from_chars reads nan and inf as numbers, and comparisons with NaN are false, so the range
    // test alone would let nan through; isfinite refuses it. A number too large for a double, such
    // as 1e999, is caught by ec instead.
    return CLI::Validator(
        [=](std::string& text) {
            double value = 0;
            const char* end = text.data() + text.size();
            const auto [ptr, ec] = std::from_chars(text.data(), end, value);
            if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value) || value < low ||
                value > high)
                return Refusal(text, allowed);
            return std::string();
        },
        "NUMBER");
}

// An empty value (an unset shell variable) would otherwise fall back to the default, which for
// --data-dir is the player's real progress.
const CLI::Validator kNotEmpty(
    [](std::string& text) {
        return text.empty() ? std::string("an empty value is not allowed (leave the option out for the default)")
                            : std::string();
    },
    "TEXT");

const std::string kSecondsAllowed = "a number of seconds from 0 to 86400";

}  // namespace

int RunCommandLine(int argc, char** argv) {
    const std::string version = std::string("mergekeep ") + MK_VERSION;
    CLI::App app{"mergekeep: a tower-defence and merge game"};
    app.set_version_flag("--version", version);
    // At most one command may be typed. None is allowed too, because the dispatch at the end falls
    // back to playing in the window.
    app.require_subcommand(0, 1);
    // Shared by every command that takes a folder, so the dispatch reads one place whichever was
    // typed, and store accepts --data-dir before or after its subcommand. CLI11 keeps references
    // to these fields, so they must live until parsing is over.
    CommonOptions common;
    // Each command gets its own --version flag, so the flag also works after a command name.
    auto command = [&](CLI::App* parent, const char* name, const char* about) {
        CLI::App* cmd = parent->add_subcommand(name, about);
        cmd->set_version_flag("--version", version);
        return cmd;
    };
    const char* kDataDirHelp = "Folder of the progress store (default: the per-user data folder)";
    auto addDataDir = [&](CLI::App* cmd, const char* help) {
        cmd->add_option("--data-dir", common.dataDir, help)->check(kNotEmpty);
    };
    auto addContent = [&](CLI::App* cmd, const char* help) {
        cmd->add_option("--content", common.contentDir, help)->check(kNotEmpty);
    };
    const CLI::Validator seedCheck = IntegerIn(0, UINT32_MAX, "a seed from 0 to 4294967295");
    const char* kFontHelp = "TrueType font of the HUD (default: DejaVu Sans)";

    auto* run = command(&app, "run", "Start the game (headless: a fixed frame time, then a JSON report)");
    RunOptions ro;
    run->add_flag("--headless", ro.headless, "Run without a window and print the report at the end");
    auto* framesOpt = run->add_option("--frames", ro.frames, "Frames to run headless (with --script: at most)")
                          ->check(IntegerIn(0, kMaxFrames, "a frame count from 0 to " + std::to_string(kMaxFrames)));
    // Because --frames and --seconds exclude each other, secondsGiven alone is enough for Run to
    // choose between them.
    auto* secondsOpt = run->add_option("--seconds", ro.seconds, "Seconds of game time to run headless (with --script: at most)")
                           ->check(NumberIn(0, kMaxSeconds, kSecondsAllowed))
                           ->excludes(framesOpt);
    run->add_option("--seed", ro.seed, "Seed of the random source")->check(seedCheck);
    const char* kSceneHelp = "Scene to start in (default: the game scene, GamePlay; SplashScene starts as a player does)";
    run->add_option("--scene", ro.scene, kSceneHelp)->check(kNotEmpty);
    run->add_option("--script", ro.script,
                    "Play script to run (see README, 'Play scripts'); the run lasts until it ends and "
                    "fails when a step or check fails")
        ->check(kNotEmpty);
    addDataDir(run, kDataDirHelp);
    addContent(run, "Content folder to play");

    auto* store = command(&app, "store", "Show or edit the stored progress");
    // Unlike the program itself, store has no default action, so leaving out its subcommand is a
    // usage error.
    store->require_subcommand(1);
    addDataDir(store, kDataDirHelp);
    auto* dump = command(store, "dump", "Print every stored key and value as one JSON object");
    addDataDir(dump, kDataDirHelp);
    auto* set = command(store, "set", "Store a value: an integer when VALUE is one, a string otherwise");
    std::string key, value;
    bool forceString = false;
    set->add_option("KEY", key, "Key")->required();
    set->add_option("VALUE", value, "Value")->required();
    // A VALUE of 42 is stored as an integer without this flag and as text with it.
    set->add_flag("--string", forceString, "Store VALUE as a string even when it looks like a number");
    addDataDir(set, kDataDirHelp);
    auto* reset = command(store, "reset", "Delete all stored progress");
    addDataDir(reset, kDataDirHelp);

    auto* autoplay = command(&app, "autoplay", "Play levels headless with a simple strategy and report each level as JSON");
    AutoplayOptions ao;
    AddAutoplayOptions(*autoplay, ao);
    addDataDir(autoplay, "Folder of the progress store the campaign plays on, emptied first (default: in memory)");
    addContent(autoplay, "Content folder to play");

    auto* validate = command(&app, "validate", "Check all content and list every problem");
    addContent(validate, "Content folder to check");

    auto* play = command(&app, "play", "Open the game window and play (the default command)");
    WindowedOptions wo;
    play->add_option("--speed", wo.speed, "Game frames per shown frame, 1 to 4")
        ->check(IntegerIn(1, 4, "a speed from 1 to 4"));
    play->add_option("--fps", wo.fps, "Shown frames per second at most (each game frame is 1/60 s of game time)")
        ->check(IntegerIn(1, 240, "a frame rate from 1 to 240"));
    play->add_flag("--fullscreen", wo.fullscreen, "Fill the screen (the game keeps its 9:16 shape)");
    play->add_flag("--report", wo.report, "Print the JSON report of `run --headless` when the window closes");
    play->add_option("--font", wo.fontPath, kFontHelp)->check(CLI::ExistingFile);
    play->add_option("--seed", wo.session.seed, "Seed of the random source")->check(seedCheck);
    // The window starts at the splash screen while run starts at the game scene, so this default
    // is set here and does not come from StartSceneOf.
    std::string playScene = kSplashScene;
    play->add_option("--scene", playScene, "Scene to start in (default: the splash screen, SplashScene)")
        ->check(kNotEmpty);
    addDataDir(play, kDataDirHelp);
    addContent(play, "Content folder to play");

    auto* shot = command(&app, "screenshot", "Run the game for a while without a visible window and save a PNG");
    ScreenshotOptions so;
    shot->add_option("--out", so.out, "PNG file to write")->required()->check(kNotEmpty);
    auto* shotSeconds = shot->add_option("--seconds", so.seconds, "Seconds of game time before the picture")
                            ->check(NumberIn(0, kMaxSeconds, kSecondsAllowed));
    shot->add_option("--width", so.width, "Picture width in pixels")
        ->check(IntegerIn(16, 4096, "a width from 16 to 4096 pixels"));
    shot->add_option("--height", so.height, "Picture height in pixels")
        ->check(IntegerIn(16, 4096, "a height from 16 to 4096 pixels"));
    std::string shotScript;
    // The script decides how long the game runs before the picture, which is why --seconds cannot
    // be given with it.
    shot->add_option("--script", shotScript, "Play script to run first; the picture is taken when it ends")
        ->check(kNotEmpty)
        ->excludes(shotSeconds);
    shot->add_option("--font", so.fontPath, kFontHelp)->check(CLI::ExistingFile);
    shot->add_option("--seed", so.session.seed, "Seed of the random source")->check(seedCheck);
    std::string shotScene;
    shot->add_option("--scene", shotScene, kSceneHelp)->check(kNotEmpty);
    addDataDir(shot, "Folder of the progress store (default: fresh progress in memory)");
    addContent(shot, "Content folder to play");

    // One line per mistake: the option, the value given and what it takes.
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return std::string("mergekeep: ") + e.what() + " (see --help)\n";
    });
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help and --version by throwing as well. app.exit prints the fitting text
        // and returns 0 for those two, which tells them from real mistakes, whose differing codes
        // all become kUsageError.
        const int status = app.exit(e);
        return status == 0 ? 0 : kUsageError;  // --help and --version answer with 0
    }

    if (*autoplay) return RunAutoplay(ToSession(common), ao);
    if (*validate) {
        auto problems = ValidateContent(ContentDirOf(ToSession(common)));
        if (!problems.empty()) {
            for (const auto& p : problems) std::cout << p.ToString() << "\n";
            std::cout << problems.size() << " problem(s)\n";
            return 1;
        }
        std::cout << "content is valid\n";
        return 0;
    }
    if (*store) {
        Log log;
        log.SetCapture(false);
        auto kv = OpenStore(common, log);
        if (!kv) return 1;
        if (*dump) {
            std::cout << DumpStore(*kv) << std::endl;
        } else if (*set) {
            int32_t number = 0;
            if (!forceString && ParseInt32(value, number)) kv->SetInt(key, number);
            else kv->SetString(key, value);
            std::cout << DumpStore(*kv) << std::endl;
        } else if (*reset) {
            kv->DeleteAll();
            std::cout << DumpStore(*kv) << std::endl;
        }
        return 0;
    }
    if (*shot) {
        // The --seed option wrote straight into so.session, which the next line replaces as a
        // whole, so the seed is saved first and put back after.
        const uint32_t seed = so.session.seed;
        so.session = ToSession(common);
        so.session.seed = seed;
        // Without --data-dir the picture run uses a store in memory, so it neither shows nor
        // changes the player's saved progress.
        so.session.inMemoryStore = common.dataDir.empty();
        if (shotScript.empty()) {
            so.session.startScene = StartSceneOf(shotScene, std::nullopt);
            return TakeScreenshotWithMedia(so);
        }
        return ScreenshotAfterScript(so, shotScript, shotScene);
    }
    if (!*run) {  // `play` is the default command
        // The seed is carried over the replacement of the session as for screenshot, and the start
        // scene is set afterwards so that it is not overwritten.
        const uint32_t seed = wo.session.seed;
        wo.session = ToSession(common);
        wo.session.seed = seed;
        wo.session.startScene = playScene;
        return PlayWindowedWithMedia(wo);
    }
    // count() tells a typed option from an untouched default, which the values cannot: --frames
    // 600 equals the default and yet has to limit a script.
    ro.secondsGiven = secondsOpt->count() > 0;
    ro.lengthGiven = framesOpt->count() > 0 || ro.secondsGiven;
    return Run(common, ro);
}

}  // namespace mk::app
