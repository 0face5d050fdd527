#pragma once
// The inside of the renderer, shared by its implementation files only:
//   renderer.cpp        the Renderer itself, its GL resources' lifetime, targets and the frame
//   renderer_scene.cpp  primitive meshes, the tracked mesh renderers and cameras, the 3D pass
//   renderer_ui.cpp     fonts, text and sprite textures, the UI pass
//   gl_shaders.cpp      the GLSL programs (gl_shaders.h)
// It pulls in GL and SDL_ttf, so nothing outside those files may include it.
#include <SDL_ttf.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/camera.h"
#include "platform/gl_shaders.h"
#include "platform/mesh_renderer.h"
#include "platform/renderer.h"
#include "platform/ui.h"

namespace mk {

namespace gfx {

// Per-instance data of the mesh pass, as the vertex shader reads it.
struct Instance {
    float model[16];
    float color[4];
    float normal[9];
    float lit;
};
static_assert(sizeof(Instance) == 30 * sizeof(float));

struct UiVertex {
    float x, y, u, v;
    float r, g, b, a;
};

struct GpuMesh {
    GLuint vao = 0, vertices = 0, indices = 0, instances = 0;
    GLsizei indexCount = 0;
};

struct TextKey {
    std::string text;
    int pixels;
    int wrap;
    int align;
    bool operator<(const TextKey& o) const {
        return std::tie(text, pixels, wrap, align) < std::tie(o.text, o.pixels, o.wrap, o.align);
    }
};

struct Texture {
    GLuint id = 0;
    int width = 0, height = 0;
    uint64_t lastUsed = 0;
};

// The components of one type that are active and enabled, kept from the engine's activation
// hooks, in the order the engine's own searches give them: objects as they were made, then
// each object's components in order (ids rise with both).
template <class T>
class LiveComponents {
public:
    struct Entry {
        uint64_t object;
        uint64_t component;
        Ref<T> ref;
    };

    void Activated(T& c) { added_.push_back({c.object().InstanceId(), c.InstanceId(), Ref<T>(&c)}); }
    void Deactivated() { prune_ = true; }
    void Scan(const Engine& engine) {
        for (T* c : engine.FindComponents<T>())
            if (c->isActiveAndEnabled()) Activated(*c);
    }
    const std::vector<Entry>& Items() {
        if (prune_ || !added_.empty())
            std::erase_if(live_, [](const Entry& e) { return !e.ref || !e.ref->isActiveAndEnabled(); });
        prune_ = false;
        if (!added_.empty()) {
            for (Entry& e : added_)
                if (e.ref && e.ref->isActiveAndEnabled()) live_.push_back(std::move(e));
            added_.clear();
            std::sort(live_.begin(), live_.end(), [](const Entry& a, const Entry& b) {
                return std::tie(a.object, a.component) < std::tie(b.object, b.component);
            });
            live_.erase(std::unique(live_.begin(), live_.end(),
                                    [](const Entry& a, const Entry& b) { return a.component == b.component; }),
                        live_.end());
        }
        return live_;
    }

private:
    std::vector<Entry> live_;
    std::vector<Entry> added_;
    bool prune_ = false;
};

}  // namespace gfx

struct Renderer::Impl {
    using Instance = gfx::Instance;
    using UiVertex = gfx::UiVertex;
    using GpuMesh = gfx::GpuMesh;
    using TextKey = gfx::TextKey;
    using Texture = gfx::Texture;

    RendererOptions options;
    GLint windowFramebuffer = 0;
    int width = 0, height = 0;
    int samples = 0;
    GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    GLuint targetFbo = 0, targetColor = 0, targetDepth = 0;
    GLuint meshProgram = 0, uiProgram = 0, shadowProgram = 0;
    GLint uShadowViewProjection = -1, uFlatten = -1, uShadowColor = -1;
    GLint uViewProjection = -1, uToLight = -1, uLightColor = -1, uAmbient = -1;
    GLint uTargetSize = -1, uTexture = -1;
    std::array<GpuMesh, kPrimitiveMeshCount> meshes;
    std::array<GpuMesh, kPrimitiveMeshCount> shadowMeshes;
    GLuint uiVao = 0, uiVertices = 0;
    GLuint white = 0;
    Ref<Camera> camera;
    // Kept from the hooks while this renderer is a module of the engine it draws; any other
    // engine is searched each frame.
    const Engine* hookedEngine = nullptr;
    bool scanned = false;
    gfx::LiveComponents<MeshRenderer> meshRenderers;
    gfx::LiveComponents<Camera> cameras;
    std::vector<MeshRenderer*> drawnRenderers;
    RenderStats stats;
    uint64_t frames = 0;
    std::map<int, TTF_Font*> fonts;
    bool fontFailed = false;
    bool ttfStarted = false;
    std::map<TextKey, Texture> texts;
    std::map<std::string, Texture> sprites;  // id 0: could not be loaded
    std::vector<std::vector<Instance>> solid = std::vector<std::vector<Instance>>(kPrimitiveMeshCount);
    std::vector<std::vector<Instance>> casters = std::vector<std::vector<Instance>>(kPrimitiveMeshCount);
    std::vector<std::vector<std::pair<float, Instance>>> seeThrough =
        std::vector<std::vector<std::pair<float, Instance>>>(kPrimitiveMeshCount);
    std::vector<UiVertex> uiBatch;
    GLuint uiBatchTexture = 0;

    // renderer.cpp
    ~Impl();
    bool Init(std::string& whyNot);
    void ResizeTargets();
    void DeleteTargets();
    void DrawScene(Engine& engine);

    // renderer_scene.cpp
    void InitMeshes();
    void DeleteMeshes();
    bool Tracks(const Engine& engine);
    Camera* CameraFor(const Engine& engine);
    void DrawMeshes(Engine& engine);
    void DrawInstances(GpuMesh& mesh, const Instance* data, size_t count);
    void DrawShadows(const glm::mat4& viewProjection);

    // renderer_ui.cpp
    void InitUi();
    void DeleteUiResources();  // GL objects of the UI pass and the cached textures
    void CloseFonts();
    void DrawUi(Engine& engine);
    void Quad(GLuint texture, const PixelRect& r, float u1, const vec4& color);
    void FlushUi();
    TTF_Font* Font(int pixels, Log& log);
    const Texture* Text(const UIText& text, int pixels, int wrap, Log& log);
    const Texture* Sprite(const std::string& path, Log& log);
};

}  // namespace mk
