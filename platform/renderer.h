#pragma once
// The renderer: draws a frame of the game into its own target, the size of the game area, in
// two passes:
//   1. 3D: every active mesh renderer through the first active camera (or the one set), with
//      one directional light plus ambient and flat shadows on the ground. Meshes of one primitive kind are drawn together in
//      one instanced call whatever their number and material (see-through materials in a
//      second call per kind, far to near), so the count of draw calls is bounded by the
//      primitive kinds in use, not by the number of enemies.
//   2. UI: the UI module's draw list in order; images as coloured or sprite quads cut by their
//      fill amount, texts through SDL2_ttf, everything under a button that is not interactable
//      dimmed and everything under a held one darkened. Consecutive quads of one texture share a draw call.
// The target can be copied into the window (letterboxed) and read back for screenshots.
//
// Needs a current OpenGL ES 3.0 context (see window.h); it runs as the engine's render step.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"

namespace mk {

class Camera;

struct RendererOptions {
    std::filesystem::path contentRoot;  // sprites are paths under it
    std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    vec3 lightDirection{-0.35f, -1.0f, 0.45f};  // the way the light travels
    vec3 lightColor{1.0f, 0.97f, 0.9f};
    float ambient = 0.5f;  // share of a surface's colour it shows with no direct light
    int samples = 4;       // multisampling of the target (0: none)
    // Shadows on the ground: solid, lit meshes that rise above `shadowHeight` cast a flat
    // shadow along the light onto the level plane at that height (one more instanced call per
    // primitive kind). Things lying flat on the ground (the ground itself, tiles) cast none.
    bool shadows = true;
    float shadowHeight = 0.05f;
    float shadowOpacity = 0.3f;
};

// What the last drawn frame cost.
struct RenderStats {
    int drawCalls = 0;     // 3D and UI together
    int meshDrawCalls = 0;
    int uiDrawCalls = 0;
    int meshInstances = 0;  // mesh renderers drawn
    int uiQuads = 0;        // images and texts drawn
};

// RGBA pixels, 4 bytes each, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    // The pixel at (x, y) with the origin bottom-left, as the screen counts.
    vec4 PixelAt(int x, int y) const;
};

// The type itself is known to headless code (a paused frame may hold a null one): its virtual
// table lives with the engine layer, while the drawing code behind it is in the media module.
class Renderer : public EngineModule {
public:
    // Null, with the reason, when the GL resources cannot be made (no context, no ES 3).
    static std::unique_ptr<Renderer> Create(const RendererOptions& options, std::string& whyNot);
    ~Renderer() override;

    // The game area in pixels; also becomes the screen of the UI and of every camera.
    void SetTargetSize(int width, int height);
    vec2 targetSize() const;

    // The render step of the frame loop. With speed-up only the last game frame of a shown
    // frame needs drawing: set `drawFrames(false)` for the others.
    void Render(Engine& engine) override {
        if (drawFrames_) Draw(engine);
    }
    void SetDrawFrames(bool on) { drawFrames_ = on; }
    // Draws the current state at once, whatever the setting above.
    virtual void Draw(Engine& engine) = 0;

    // The camera to draw through; none: the first active camera of the scene.
    void SetCamera(Camera* camera);
    Camera* CameraFor(Engine& engine) const;

    // Keep the mesh renderers and cameras to draw, so a frame need not search the scene.
    void ComponentActivated(Component& c) override = 0;
    void ComponentDeactivated(Component& c) override = 0;

    // Blocks until the GPU has finished what was drawn (timing).
    void WaitForGpu() const;

    const RenderStats& stats() const;
    uint64_t framesDrawn() const;
    Image ReadPixels() const;  // the last drawn frame
    // Copies the last drawn frame into the window's framebuffer at (x, y, w, h), with black
    // around it.
    void Present(int x, int y, int width, int height, int windowWidth, int windowHeight);

    struct Impl;

protected:
    explicit Renderer(Impl& impl) : impl_(&impl) {}
    Impl* impl_;  // owned by the drawing code's renderer

private:
    bool drawFrames_ = true;
};

// Makes `pixels` the screen of the UI module (when there is one) and of every camera.
void SetGameScreenSize(Engine& engine, const vec2& pixels);

}  // namespace mk
