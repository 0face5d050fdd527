/*
 * Opens an SDL window with an OpenGL ES context, keeps track of its size and turns SDL's events
 * into flags for the caller. Open sets up the driver, the window and the context in that order,
 * and the object it returns owns the last two. PollEvents refreshes the sizes and the letterbox
 * viewport; Present and GameAreaPointer then use that same viewport, so drawing and pointer
 * positions agree on where the game area lies. WritePng stands apart and saves an image to disk.
 */
#include "platform/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace mk {

// The side that limits the size is taken whole and the other follows from the aspect. At 9:16, a
// 1920x1080 window gives height 1080, width 607.5 rounded to 608 and x = 656; a 1080x2400 window
// gives width 1080, height 1920 and y = 240. A size or aspect of zero or less gives an empty
// viewport, which also keeps the divisions away from zero.
Viewport LetterboxViewport(int windowWidth, int windowHeight, float aspect) {
    Viewport v;
    if (windowWidth <= 0 || windowHeight <= 0 || aspect <= 0) return v;
    const float w = static_cast<float>(windowWidth), h = static_cast<float>(windowHeight);
    if (w / h > aspect) {
        v.height = windowHeight;
        // Rounding may go up, so the minimum keeps the area from growing past the window.
        v.width = std::min(windowWidth, static_cast<int>(std::lround(h * aspect)));
    } else {
        v.width = windowWidth;
        v.height = std::min(windowHeight, static_cast<int>(std::lround(w / aspect)));
    }
    v.x = (windowWidth - v.width) / 2;
    v.y = (windowHeight - v.height) / 2;
    return v;
}

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& whyNot) {
    // Has to come before SDL's video starts, because SDL reads the driver's name from the
    // environment at that moment.
    UseOffscreenDriverWithoutDisplay();
    SdlPointer::ConfigureHints();
    // SDL's video and the GL driver stay loaded once started, for later windows (tests open
    // many): unloading the driver when a window closes costs a reload and leaves the driver's
    // own allocations unreachable.
    static bool videoStarted = false;
    if (!videoStarted) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            whyNot = std::string("SDL video does not start: ") + SDL_GetError();
            return nullptr;
        }
        if (SDL_GL_LoadLibrary(nullptr) != 0) {
            whyNot = std::string("no OpenGL ES library: ") + SDL_GetError();
            return nullptr;
        }
        // Set only after both steps succeed, so a failed start is tried again by the next Open.
        videoStarted = true;
    }
    // SDL uses these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // The game draws into its own target; the window's buffer only receives a copy.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    std::unique_ptr<Window> w(new Window());
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
    if (!w->window_) {
        whyNot = std::string("the window does not open: ") + SDL_GetError();
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        whyNot = std::string("no OpenGL ES 3.0 context: ") + SDL_GetError();
        return nullptr;  // the destructor closes the window
    }
    SDL_GL_MakeCurrent(w->window_, static_cast<SDL_GLContext>(w->context_));
    // An interval of -1 asks for adaptive vsync, which swaps a late frame at once; where it is not
    // supported, plain vsync is used.
    if (options.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!options.vsync) SDL_GL_SetSwapInterval(0);
    // No pointer is known yet, so only the window's own sizes and viewport are filled in here.
    w->UpdateSize(nullptr);
    return w;
}

Window::~Window() {
    // The context goes before its window. Either may be null when Open gave up halfway.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
}

std::string Window::driver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    // SDL returns null while no video driver is running, and a std::string must not be built from
    // null.
    return d ? d : "";
}

// On a high-DPI screen the drawable size in pixels can exceed the window size in points. The
// viewport is computed in pixels, while the pointer's mapper gets both sizes so it can convert
// between them.
void Window::UpdateSize(SdlPointer* pointer) {
    SDL_GL_GetDrawableSize(window_, &drawableW_, &drawableH_);
    SDL_GetWindowSize(window_, &pointsW_, &pointsH_);
    viewport_ = LetterboxViewport(drawableW_, drawableH_);
    if (pointer)
        pointer->mapper().SetWindowSize(vec2(static_cast<float>(pointsW_), static_cast<float>(pointsH_)),
                                        vec2(static_cast<float>(drawableW_), static_cast<float>(drawableH_)));
}

WindowEvents Window::PollEvents(SdlPointer* pointer, bool wait) {
    WindowEvents out;
    // Open could not tell the pointer its sizes, so they are handed over before any event is
    // mapped.
    if (pointer) UpdateSize(pointer);
    SDL_Event e;
    // Only the first event may be waited for; the loop drains the rest without blocking. If the
    // wait fails, the loop is skipped and no flag is set.
    bool have = wait ? SDL_WaitEvent(&e) != 0 : SDL_PollEvent(&e) != 0;
    for (; have; have = SDL_PollEvent(&e) != 0) {
        switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                out.quit = true;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
            case SDL_APP_DIDENTERBACKGROUND:
                // Several events can announce the same change, so background_ lets only the first
                // of them raise the flag.
                if (!background_) out.toBackground = true;
                background_ = true;
                break;
            case SDL_APP_WILLENTERFOREGROUND:
            case SDL_APP_DIDENTERFOREGROUND:
                if (background_) out.toForeground = true;
                background_ = false;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_MINIMIZED:
                        if (!background_) out.toBackground = true;
                        background_ = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        if (background_) out.toForeground = true;
                        background_ = false;
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        UpdateSize(pointer);
                        out.resized = true;
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        out.quit = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        out.focusLost = true;
                        break;
                    default: break;
                }
                break;
            default: break;
        }
        // Comes after the switch, so a resize has already updated the mapper when later pointer
        // events in the queue are handled.
        if (pointer) pointer->HandleEvent(e);
    }
    // A minimise and restore seen in one poll cancel out, and the caller does not pause and resume
    // for nothing.
    if (out.toBackground && out.toForeground) out.toBackground = out.toForeground = false;
    return out;
}

void Window::Present(Renderer& renderer) {
    // Uses the viewport of the latest UpdateSize, so a resize shows here only once PollEvents has
    // run.
    renderer.Present(viewport_.x, viewport_.y, viewport_.width, viewport_.height, drawableW_, drawableH_);
    SDL_GL_SwapWindow(window_);
}

PointerSample GameAreaPointer::Sample() {
    PointerSample s = pointer_.Sample();
    const Viewport& v = window_.viewport();
    // Shifts the origin to the game area's corner. With a left bar of 656 pixels, x = 700 becomes
    // 44, and a press inside that bar gets a negative x.
    s.position -= vec2(static_cast<float>(v.x), static_cast<float>(v.y));
    return s;
}

bool WritePng(const std::filesystem::path& file, const Image& image, std::string& whyNot) {
    if (image.width <= 0 || image.height <= 0) {
        whyNot = "there is no picture to write";
        return false;
    }
    std::error_code ec;
    // An error here is not reported by itself: without the folder the write below fails and gives
    // the reason.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // Four bytes per pixel and no padding between rows: a picture 540 wide has rows of 2160 bytes,
    // and rgba must hold height times that.
    if (!stbi_write_png(file.string().c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        whyNot = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace mk
