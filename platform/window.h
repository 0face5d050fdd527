#pragma once
// The game window: an SDL2 window with an OpenGL ES 3.0 context, portrait 9:16 by default,
// resizable or fullscreen. The game area inside it keeps the 9:16 shape, centred with black
// bars (letterboxed), so the UI's reference layout keeps its shape on any window.
//
// With no display (no DISPLAY / WAYLAND_DISPLAY) SDL's offscreen video driver gives a real GL
// context without a screen: screenshots and render tests run the same code.
//
// The window also reports the app's lifecycle: going to the background (a phone's pause, a
// minimised desktop window), coming back, and closing.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/input.h"
#include "platform/renderer.h"

struct SDL_Window;

namespace mk {

struct WindowOptions {
    std::string title = "mergekeep";
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    bool resizable = true;
    bool hidden = false;  // screenshots and tests need no window on the screen
    bool vsync = true;
};

// A rectangle of window pixels, origin bottom-left.
struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Viewport&) const = default;
};

// The largest rectangle of shape `aspect` (width / height) inside a window of that size,
// centred.
Viewport LetterboxViewport(int windowWidth, int windowHeight, float aspect = 9.0f / 16.0f);

struct WindowEvents {
    bool quit = false;           // the window was closed or the app is ending
    bool toBackground = false;   // the app went to the background this poll
    bool toForeground = false;   // ... and came back
    bool resized = false;
    bool focusLost = false;      // the window stopped getting the keyboard and pointer focus
};

class Window {
public:
    // True when a display is there to open a window on.
    static bool HasDisplay();
    // Chooses SDL's offscreen driver when there is no display and no driver was chosen;
    // must run before SDL starts its video. Returns true when it chose it.
    static bool UseOffscreenDriverWithoutDisplay();

    // Starts SDL's video, opens the window and makes its GL context current. Null, with the
    // reason, when it cannot.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& whyNot);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    int drawableWidth() const { return drawableW_; }
    int drawableHeight() const { return drawableH_; }
    const Viewport& viewport() const { return viewport_; }
    bool inBackground() const { return background_; }
    // The SDL video driver in use ("x11", "wayland", "offscreen", ...).
    std::string driver() const;

    // Handles every pending event: pointer events go to `pointer` (when given), the rest
    // update the window's state. With `wait` it sleeps until at least one event comes.
    WindowEvents PollEvents(SdlPointer* pointer, bool wait = false);
    // Shows the renderer's last frame in the game area and swaps buffers.
    void Present(Renderer& renderer);

private:
    Window() = default;
    void UpdateSize(SdlPointer* pointer);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int drawableW_ = 0, drawableH_ = 0;
    int pointsW_ = 0, pointsH_ = 0;
    Viewport viewport_;
    bool background_ = false;
};

// The window's pointer with positions in the game area (the letterbox bars are outside it).
class GameAreaPointer : public PointerSource {
public:
    explicit GameAreaPointer(const Window& window) : window_(window) {}
    SdlPointer& pointer() { return pointer_; }
    PointerSample Sample() override;

private:
    const Window& window_;
    SdlPointer pointer_;
};

// Writes an image as PNG; false with the reason when the file cannot be written.
bool WritePng(const std::filesystem::path& file, const Image& image, std::string& whyNot);

}  // namespace mk
