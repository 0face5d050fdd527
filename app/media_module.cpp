/*
 * Runs the window and screenshot commands through a module loaded on demand. The module's start-up
 * code hands its table to OfferMediaCommands, which keeps it in one shared pointer;
 * LoadMediaCommands loads the module only while that pointer is null, then checks the table before
 * returning it. The two wrappers turn a null table into status 1.
 */
#include "app/media_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace mk::app {

namespace {

// Constant-initialised, so an offer made during another file's static initialisation is not
// overwritten later.
constinit const MediaCommands* gOffered = nullptr;

// The module is looked for beside the executable, wherever that was installed or copied.
std::filesystem::path ModulePath() {
    std::error_code ec;
    // The link names the running executable whatever the working directory; if it cannot be read,
    // the working directory is used.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path dir = ec ? std::filesystem::path(".") : self.parent_path();
    return dir / MK_MEDIA_MODULE_FILE;
}

void Complain(const std::string& why) {
    std::fprintf(stderr,
                 "mergekeep: cannot show pictures or play sound: %s (headless commands such as `mergekeep run "
                 "--headless` need no module)\n",
                 why.c_str());
}

}  // namespace

void OfferMediaCommands(const MediaCommands* commands) { gOffered = commands; }

const MediaCommands* LoadMediaCommands() {
    if (!gOffered) {
        const std::filesystem::path path = ModulePath();
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            Complain("the module " + path.string() + " is missing");
            return nullptr;
        }
        // Loaded once and kept to the end: the engine holds objects made by its code.
        if (!dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            const char* why = dlerror();
            Complain("the module " + path.string() + " does not load (" + (why ? why : "unknown reason") + ")");
            return nullptr;
        }
        // dlopen runs the module's static initialisers before returning, so an offer has arrived
        // by now.
        if (!gOffered) {
            Complain("the module " + path.string() + " offers no commands");
            return nullptr;
        }
    }
    // Checked on every call: a mismatched table stays in gOffered and is refused again without
    // another load.
    if (gOffered->layout != MediaLayout() || !gOffered->playWindowed || !gOffered->takeScreenshot) {
        Complain("the module " + ModulePath().string() + " comes from another build of the game");
        return nullptr;
    }
    return gOffered;
}

int PlayWindowedWithMedia(const WindowedOptions& options) {
    const MediaCommands* media = LoadMediaCommands();
    return media ? media->playWindowed(options) : 1;
}

int TakeScreenshotWithMedia(const ScreenshotOptions& options) {
    const MediaCommands* media = LoadMediaCommands();
    return media ? media->takeScreenshot(options) : 1;
}

}  // namespace mk::app
