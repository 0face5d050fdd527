// Whether there is a display, decided from the environment alone: headless commands ask this
// without starting any window system.
#include "platform/window.h"

#include <cstdlib>

namespace mk {

bool Window::HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

bool Window::UseOffscreenDriverWithoutDisplay() {
    if (HasDisplay()) return false;
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) return false;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    return true;
}

}  // namespace mk
