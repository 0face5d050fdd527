#include "platform/renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "platform/camera.h"
#include "platform/mesh_renderer.h"
#include "platform/ui.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace mk {

vec4 Image::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return vec4(-1.0f);
    const size_t row = static_cast<size_t>(height - 1 - y);
    const uint8_t* p = &rgba[(row * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

void SetGameScreenSize(Engine& engine, const vec2& pixels) {
    if (auto* ui = engine.module<UiModule>()) {
        if (ui->screenSize() != pixels) ui->SetScreenSize(pixels);
        return;
    }
    for (Camera* c : engine.FindComponents<Camera>()) c->screenSize = pixels;
}

namespace {

const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec3 iNormal0;
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in float iLit;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec4 vColor;
out float vLit;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    gl_Position = uViewProjection * model * vec4(aPosition, 1.0);
    vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
    vColor = iColor;
    vLit = iLit;
}
)";

const char* kMeshFragment = R"(#version 300 es
precision mediump float;
in vec3 vNormal;
in vec4 vColor;
in float vLit;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform float uAmbient;
out vec4 outColor;
void main() {
    vec3 n = normalize(vNormal);
    float direct = max(dot(n, uToLight), 0.0);
    // Surfaces facing up get a little more of the sky than those facing down.
    float sky = uAmbient * (0.85 + 0.15 * n.y);
    vec3 lit = vColor.rgb * (sky + (1.0 - uAmbient) * direct * uLightColor);
    outColor = vec4(mix(vColor.rgb, lit, vLit), vColor.a);
}
)";

const char* kShadowVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
uniform mat4 uViewProjection;
uniform mat4 uFlatten;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    gl_Position = uViewProjection * uFlatten * model * vec4(aPosition, 1.0);
}
)";

const char* kShadowFragment = R"(#version 300 es
precision mediump float;
uniform vec4 uShadowColor;
out vec4 outColor;
void main() { outColor = uShadowColor; }
)";

const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uTargetSize;
out vec2 vUv;
out vec4 vColor;
void main() {
    gl_Position = vec4(aPosition / uTargetSize * 2.0 - 1.0, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
}
)";

const char* kUiFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 outColor;
void main() { outColor = texture(uTexture, vUv) * vColor; }
)";

GLuint Compile(GLenum kind, const char* source, std::string& error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shaders do not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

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

constexpr uint64_t kTextKeepFrames = 120;  // a text not drawn for this long is dropped

// The highest world y of a primitive placed by `model` (from its box of half extents).
float TopOf(PrimitiveMesh kind, const glm::mat4& model) {
    const vec3 half(0.5f, kind == PrimitiveMesh::Capsule ? 1.0f : kind == PrimitiveMesh::Plane ? 0.0f : 0.5f, 0.5f);
    float top = model[3][1];
    for (int a = 0; a < 3; ++a) top += std::abs(model[a][1]) * half[a];
    return top;
}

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

}  // namespace

struct Renderer::Impl {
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
    LiveComponents<MeshRenderer> meshRenderers;
    LiveComponents<Camera> cameras;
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

    ~Impl();
    bool Init(std::string& whyNot);
    void ResizeTargets();
    void DeleteTargets();
    void DrawScene(Engine& engine);
    bool Tracks(const Engine& engine);
    Camera* CameraFor(const Engine& engine);
    void DrawMeshes(Engine& engine);
    void DrawUi(Engine& engine);
    void DrawInstances(GpuMesh& mesh, const Instance* data, size_t count);
    void DrawShadows(const glm::mat4& viewProjection);
    void Quad(GLuint texture, const PixelRect& r, float u1, const vec4& color);
    void FlushUi();
    TTF_Font* Font(int pixels, Log& log);
    const Texture* Text(const UIText& text, int pixels, int wrap, Log& log);
    const Texture* Sprite(const std::string& path, Log& log);
};

Renderer::Impl::~Impl() {
    DeleteTargets();
    for (auto* set : {&meshes, &shadowMeshes})
        for (auto& m : *set) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vertices);
            glDeleteBuffers(1, &m.indices);
            glDeleteBuffers(1, &m.instances);
        }
    glDeleteVertexArrays(1, &uiVao);
    glDeleteBuffers(1, &uiVertices);
    glDeleteTextures(1, &white);
    for (auto& [k, t] : texts) glDeleteTextures(1, &t.id);
    for (auto& [k, t] : sprites) glDeleteTextures(1, &t.id);
    if (meshProgram) glDeleteProgram(meshProgram);
    if (uiProgram) glDeleteProgram(uiProgram);
    if (shadowProgram) glDeleteProgram(shadowProgram);
    for (auto& [px, f] : fonts)
        if (f) TTF_CloseFont(f);
    if (ttfStarted) TTF_Quit();
}

bool Renderer::Impl::Init(std::string& whyNot) {
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version) {
        whyNot = "no current GL context";
        return false;
    }
    if (epoxy_gl_version() < 30) {
        whyNot = std::string("OpenGL ES 3.0 is needed, the context offers ") + reinterpret_cast<const char*>(version);
        return false;
    }
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &windowFramebuffer);
    meshProgram = Link(kMeshVertex, kMeshFragment, whyNot);
    if (!meshProgram) return false;
    uiProgram = Link(kUiVertex, kUiFragment, whyNot);
    if (!uiProgram) return false;
    shadowProgram = Link(kShadowVertex, kShadowFragment, whyNot);
    if (!shadowProgram) return false;
    uShadowViewProjection = glGetUniformLocation(shadowProgram, "uViewProjection");
    uFlatten = glGetUniformLocation(shadowProgram, "uFlatten");
    uShadowColor = glGetUniformLocation(shadowProgram, "uShadowColor");
    uViewProjection = glGetUniformLocation(meshProgram, "uViewProjection");
    uToLight = glGetUniformLocation(meshProgram, "uToLight");
    uLightColor = glGetUniformLocation(meshProgram, "uLightColor");
    uAmbient = glGetUniformLocation(meshProgram, "uAmbient");
    uTargetSize = glGetUniformLocation(uiProgram, "uTargetSize");
    uTexture = glGetUniformLocation(uiProgram, "uTexture");

    // Shadows are flat dark shapes: coarse meshes do for them and halve their vertex work.
    const MeshDetail coarse{8, 2};
    for (int k = 0; k < 2 * kPrimitiveMeshCount; ++k) {
        const bool forShadow = k >= kPrimitiveMeshCount;
        const auto kind = static_cast<PrimitiveMesh>(k % kPrimitiveMeshCount);
        const MeshData data = forShadow ? BuildPrimitive(kind, coarse) : BuildPrimitive(kind);
        GpuMesh& m = (forShadow ? shadowMeshes : meshes)[static_cast<size_t>(k % kPrimitiveMeshCount)];
        std::vector<float> interleaved;
        for (size_t i = 0; i < data.positions.size(); ++i) {
            const vec3& p = data.positions[i];
            const vec3& n = data.normals[i];
            interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        }
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vertices);
        glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
                     interleaved.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        glGenBuffers(1, &m.indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        m.indexCount = static_cast<GLsizei>(data.indices.size());
        glGenBuffers(1, &m.instances);
        glBindBuffer(GL_ARRAY_BUFFER, m.instances);
        const auto stride = static_cast<GLsizei>(sizeof(Instance));
        auto attr = [&](GLuint loc, GLint n, size_t offsetFloats) {
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offsetFloats * sizeof(float)));
            glVertexAttribDivisor(loc, 1);
        };
        for (GLuint c = 0; c < 4; ++c) attr(2 + c, 4, c * 4);
        attr(6, 4, 16);
        for (GLuint c = 0; c < 3; ++c) attr(7 + c, 3, 20 + c * 3);
        attr(10, 1, 29);
    }

    glGenVertexArrays(1, &uiVao);
    glBindVertexArray(uiVao);
    glGenBuffers(1, &uiVertices);
    glBindBuffer(GL_ARRAY_BUFFER, uiVertices);
    const auto uiStride = static_cast<GLsizei>(sizeof(UiVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, uiStride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, uiStride, reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, uiStride, reinterpret_cast<const void*>(4 * sizeof(float)));
    glBindVertexArray(0);

    const uint8_t whitePixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples = std::clamp(options.samples, 0, static_cast<int>(maxSamples));
    return true;
}

void Renderer::Impl::DeleteTargets() {
    glDeleteFramebuffers(1, &msaaFbo);
    glDeleteRenderbuffers(1, &msaaColor);
    glDeleteRenderbuffers(1, &msaaDepth);
    glDeleteFramebuffers(1, &targetFbo);
    glDeleteRenderbuffers(1, &targetColor);
    glDeleteRenderbuffers(1, &targetDepth);
    msaaFbo = msaaColor = msaaDepth = targetFbo = targetColor = targetDepth = 0;
}

void Renderer::Impl::ResizeTargets() {
    DeleteTargets();
    auto makeTarget = [&](GLuint& fbo, GLuint& color, GLuint& depth, int s) {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH24_STENCIL8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    };
    makeTarget(targetFbo, targetColor, targetDepth, 0);
    if (samples > 0) makeTarget(msaaFbo, msaaColor, msaaDepth, samples);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(windowFramebuffer));
}

void Renderer::Impl::DrawInstances(GpuMesh& mesh, const Instance* data, size_t count) {
    if (count == 0) return;
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.instances);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Instance)), data, GL_STREAM_DRAW);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(count));
    ++stats.meshDrawCalls;
}

// Flattens every caster onto the level plane along the light. The stencil lets each pixel
// darken once, so overlapping shadows do not get darker.
void Renderer::Impl::DrawShadows(const glm::mat4& viewProjection) {
    vec3 l = glm::normalize(options.lightDirection);
    if (l.y > -0.05f) return;  // light from below or grazing: no sensible shadow
    const float h = options.shadowHeight;
    glm::mat4 flatten(1.0f);
    flatten[1][0] = -l.x / l.y;
    flatten[1][1] = 0.0f;
    flatten[1][2] = -l.z / l.y;
    flatten[3][0] = l.x / l.y * h;
    flatten[3][1] = h;
    flatten[3][2] = l.z / l.y * h;
    glUseProgram(shadowProgram);
    glUniformMatrix4fv(uShadowViewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    glUniformMatrix4fv(uFlatten, 1, GL_FALSE, &flatten[0][0]);
    glUniform4f(uShadowColor, 0.0f, 0.0f, 0.0f, options.shadowOpacity);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    for (size_t k = 0; k < casters.size(); ++k) DrawInstances(shadowMeshes[k], casters[k].data(), casters[k].size());
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

bool Renderer::Impl::Tracks(const Engine& engine) {
    if (hookedEngine != &engine) return false;
    if (!scanned) {
        // What was active before the renderer joined the engine.
        scanned = true;
        meshRenderers.Scan(engine);
        cameras.Scan(engine);
    }
    return true;
}

Camera* Renderer::Impl::CameraFor(const Engine& engine) {
    if (Camera* c = camera.get(); c && c->isActiveAndEnabled()) return c;
    if (!Tracks(engine)) {
        for (Camera* c : engine.FindComponents<Camera>())
            if (c->isActiveAndEnabled()) return c;
        return nullptr;
    }
    for (const auto& e : cameras.Items())
        if (Camera* c = e.ref.get(); c && c->isActiveAndEnabled()) return c;
    return nullptr;
}

void Renderer::Impl::DrawMeshes(Engine& engine) {
    Camera* cam = CameraFor(engine);
    const vec4 background = cam ? cam->backgroundColor : vec4(0.0f, 0.0f, 0.0f, 1.0f);
    glClearColor(background.r, background.g, background.b, 1.0f);  // the picture is opaque
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (!cam) return;
    cam->screenSize = vec2(static_cast<float>(width), static_cast<float>(height));
    const glm::mat4 view = cam->ViewMatrix();
    const glm::mat4 viewProjection = cam->ProjectionMatrix() * view;

    for (auto& v : solid) v.clear();
    for (auto& v : casters) v.clear();
    for (auto& v : seeThrough) v.clear();
    drawnRenderers.clear();
    if (Tracks(engine)) {
        for (const auto& e : meshRenderers.Items())
            if (MeshRenderer* r = e.ref.get()) drawnRenderers.push_back(r);
    } else {
        drawnRenderers = engine.FindComponents<MeshRenderer>();
    }
    for (MeshRenderer* r : drawnRenderers) {
        if (!r->isActiveAndEnabled()) continue;
        const auto kind = static_cast<size_t>(r->mesh);
        if (kind >= solid.size()) continue;
        const Material* mat = r->material.get();
        const vec4 color = mat ? mat->color : vec4(1.0f);
        if (color.a <= 0.0f) continue;
        const glm::mat4 model = r->transform().LocalToWorld();
        const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
        Instance in;
        std::copy_n(&model[0][0], 16, in.model);
        in.color[0] = color.r;
        in.color[1] = color.g;
        in.color[2] = color.b;
        in.color[3] = color.a;
        std::copy_n(&normal[0][0], 9, in.normal);
        in.lit = mat && mat->unlit ? 0.0f : 1.0f;
        ++stats.meshInstances;
        if (color.a < 1.0f) {
            const float depth = -(view * model[3]).z;
            seeThrough[kind].push_back({depth, in});
        } else {
            solid[kind].push_back(in);
            if (options.shadows && in.lit > 0 && TopOf(r->mesh, model) > options.shadowHeight + 0.02f)
                casters[kind].push_back(in);
        }
    }

    glUseProgram(meshProgram);
    glUniformMatrix4fv(uViewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    const vec3 toLight = -glm::normalize(options.lightDirection);
    glUniform3f(uToLight, toLight.x, toLight.y, toLight.z);
    glUniform3f(uLightColor, options.lightColor.r, options.lightColor.g, options.lightColor.b);
    glUniform1f(uAmbient, options.ambient);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The camera's view mirrors z (our world's axes appear left-handed on the screen), which
    // turns the meshes' counter-clockwise fronts clockwise.
    glFrontFace(glm::determinant(glm::mat3(view)) < 0 ? GL_CW : GL_CCW);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (size_t k = 0; k < solid.size(); ++k) DrawInstances(meshes[k], solid[k].data(), solid[k].size());
    if (options.shadows) {
        DrawShadows(viewProjection);
        glUseProgram(meshProgram);
    }

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    std::vector<Instance> sorted;
    for (size_t k = 0; k < seeThrough.size(); ++k) {
        auto& list = seeThrough[k];
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        sorted.clear();
        for (const auto& [d, in] : list) sorted.push_back(in);
        DrawInstances(meshes[k], sorted.data(), sorted.size());
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
}

void Renderer::Impl::FlushUi() {
    if (uiBatch.empty()) return;
    glBindTexture(GL_TEXTURE_2D, uiBatchTexture);
    glBindBuffer(GL_ARRAY_BUFFER, uiVertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiBatch.size() * sizeof(UiVertex)), uiBatch.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(uiBatch.size()));
    ++stats.uiDrawCalls;
    uiBatch.clear();
}

// A quad over `r` showing the texture from u = 0 to u1 (the texture's first row at the top).
void Renderer::Impl::Quad(GLuint texture, const PixelRect& r, float u1, const vec4& c) {
    if (texture != uiBatchTexture) {
        FlushUi();
        uiBatchTexture = texture;
    }
    const UiVertex a{r.min.x, r.min.y, 0, 1, c.r, c.g, c.b, c.a};
    const UiVertex b{r.max.x, r.min.y, u1, 1, c.r, c.g, c.b, c.a};
    const UiVertex d{r.max.x, r.max.y, u1, 0, c.r, c.g, c.b, c.a};
    const UiVertex e{r.min.x, r.max.y, 0, 0, c.r, c.g, c.b, c.a};
    uiBatch.insert(uiBatch.end(), {a, b, d, a, d, e});
    ++stats.uiQuads;
}

TTF_Font* Renderer::Impl::Font(int pixels, Log& log) {
    if (fontFailed) return nullptr;
    if (!TTF_WasInit()) {
        if (TTF_Init() != 0) {
            log.Error(std::string("text cannot be drawn: SDL_ttf does not start (") + TTF_GetError() + ")");
            fontFailed = true;
            return nullptr;
        }
        ttfStarted = true;
    }
    auto it = fonts.find(pixels);
    if (it != fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(options.fontPath.c_str(), pixels);
    if (!f) {
        log.Error("text cannot be drawn: the font '" + options.fontPath + "' does not open (" + TTF_GetError() + ")");
        fontFailed = true;
        return nullptr;
    }
    fonts[pixels] = f;
    return f;
}

namespace {
GLuint UploadRgba(const void* pixels, int w, int h) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

int WrapAlign(TextAlignment a) {
    switch (a) {
        case TextAlignment::TopLeft:
        case TextAlignment::Left:
        case TextAlignment::BottomLeft: return TTF_WRAPPED_ALIGN_LEFT;
        case TextAlignment::TopRight:
        case TextAlignment::Right:
        case TextAlignment::BottomRight: return TTF_WRAPPED_ALIGN_RIGHT;
        default: return TTF_WRAPPED_ALIGN_CENTER;
    }
}
}  // namespace

const Texture* Renderer::Impl::Text(const UIText& text, int pixels, int wrap, Log& log) {
    const TextKey key{text.text, pixels, wrap, WrapAlign(text.alignment)};
    auto it = texts.find(key);
    if (it == texts.end()) {
        TTF_Font* font = Font(pixels, log);
        if (!font) return nullptr;
        TTF_SetFontWrappedAlign(font, key.align);
        // Rendered white; the label's colour tints it when drawn.
        SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.text.c_str(), SDL_Color{255, 255, 255, 255},
                                                        static_cast<Uint32>(std::max(wrap, 1)));
        if (!s) return nullptr;
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        if (!rgba) return nullptr;
        Texture t;
        t.width = rgba->w;
        t.height = rgba->h;
        std::vector<uint8_t> packed(static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4);
        for (int y = 0; y < t.height; ++y)
            std::copy_n(static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch, t.width * 4,
                        packed.begin() + static_cast<ptrdiff_t>(y) * t.width * 4);
        SDL_FreeSurface(rgba);
        t.id = UploadRgba(packed.data(), t.width, t.height);
        it = texts.emplace(key, t).first;
    }
    it->second.lastUsed = frames;
    return &it->second;
}

const Texture* Renderer::Impl::Sprite(const std::string& path, Log& log) {
    auto it = sprites.find(path);
    if (it == sprites.end()) {
        Texture t;
        const std::filesystem::path file = options.contentRoot / path;
        int n = 0;
        if (stbi_uc* data = stbi_load(file.string().c_str(), &t.width, &t.height, &n, 4)) {
            t.id = UploadRgba(data, t.width, t.height);
            stbi_image_free(data);
        } else {
            log.Error("sprite '" + path + "' cannot be loaded from " + file.string() + "; drawing its colour");
        }
        it = sprites.emplace(path, t).first;
    }
    return it->second.id ? &it->second : nullptr;
}

void Renderer::Impl::DrawUi(Engine& engine) {
    auto* ui = engine.module<UiModule>();
    if (!ui) return;
    const vec2 target(static_cast<float>(width), static_cast<float>(height));
    const vec2 screen = ui->screenSize();
    const vec2 toTarget(screen.x > 0 ? target.x / screen.x : 1.0f, screen.y > 0 ? target.y / screen.y : 1.0f);

    glUseProgram(uiProgram);
    glUniform2f(uTargetSize, target.x, target.y);
    glUniform1i(uTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(uiVao);
    uiBatchTexture = 0;

    for (const UiDrawItem& item : ui->DrawList()) {
        PixelRect r{item.screenRect.min * toTarget, item.screenRect.max * toTarget};
        vec4 color = item.image ? item.image->color : item.text->color;
        if (item.dimmed) {
            // Greyed and darker, so a button that cannot be pressed reads as such at a glance.
            const float grey = 0.3f * color.r + 0.59f * color.g + 0.11f * color.b;
            color = vec4(glm::mix(vec3(color), vec3(grey), 0.6f) * 0.6f, color.a * 0.85f);
        }
        if (color.a <= 0.0f) continue;
        if (item.image) {
            const float fill = item.image->shownFill();
            if (fill <= 0.0f) continue;
            r.max.x = r.min.x + r.width() * fill;
            const Texture* tex = item.image->sprite.empty() ? nullptr : Sprite(item.image->sprite, engine.log());
            Quad(tex ? tex->id : white, r, tex ? fill : 1.0f, color);
        } else if (!item.text->text.empty()) {
            const int pixels = std::max(1, static_cast<int>(std::lround(item.text->fontSize * item.scale * toTarget.y)));
            const int wrap = std::max(1, static_cast<int>(std::ceil(r.width())));
            const Texture* tex = Text(*item.text, pixels, wrap, engine.log());
            if (!tex) continue;
            const vec2 size(static_cast<float>(tex->width), static_cast<float>(tex->height));
            const vec2 at = UIText::AlignmentPoint(item.text->alignment);
            vec2 min = r.min + at * (r.size() - size);
            min = glm::floor(min + 0.5f);  // whole pixels keep glyphs sharp
            Quad(tex->id, PixelRect::FromMinSize(min, size), 1.0f, color);
        }
    }
    FlushUi();
    glBindVertexArray(0);
    glDisable(GL_BLEND);

    for (auto it = texts.begin(); it != texts.end();) {
        if (frames - it->second.lastUsed > kTextKeepFrames) {
            glDeleteTextures(1, &it->second.id);
            it = texts.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::Impl::DrawScene(Engine& engine) {
    stats = {};
    if (width <= 0 || height <= 0) return;
    if (!targetFbo) ResizeTargets();
    glBindFramebuffer(GL_FRAMEBUFFER, samples > 0 ? msaaFbo : targetFbo);
    glViewport(0, 0, width, height);
    DrawMeshes(engine);
    DrawUi(engine);
    if (samples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFbo);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(windowFramebuffer));
    stats.drawCalls = stats.meshDrawCalls + stats.uiDrawCalls;
    ++frames;
}

// ---- Renderer ------------------------------------------------------------------------------

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::Create(const RendererOptions& options, std::string& whyNot) {
    std::unique_ptr<Renderer> r(new Renderer());
    r->impl_->options = options;
    if (!r->impl_->Init(whyNot)) return nullptr;
    return r;
}

void Renderer::SetTargetSize(int width, int height) {
    if (width == impl_->width && height == impl_->height) return;
    impl_->width = std::max(width, 0);
    impl_->height = std::max(height, 0);
    impl_->DeleteTargets();
}

vec2 Renderer::targetSize() const {
    return {static_cast<float>(impl_->width), static_cast<float>(impl_->height)};
}

void Renderer::Render(Engine& engine) {
    if (drawFrames_) Draw(engine);
}

void Renderer::Draw(Engine& engine) {
    if (!impl_->hookedEngine && engine.module<Renderer>() == this) impl_->hookedEngine = &engine;
    impl_->DrawScene(engine);
}

void Renderer::SetCamera(Camera* camera) { impl_->camera = camera; }

Camera* Renderer::CameraFor(Engine& engine) const { return impl_->CameraFor(engine); }

void Renderer::ComponentActivated(Component& c) {
    impl_->hookedEngine = &c.engine();
    if (auto* r = dynamic_cast<MeshRenderer*>(&c)) impl_->meshRenderers.Activated(*r);
    if (auto* cam = dynamic_cast<Camera*>(&c)) impl_->cameras.Activated(*cam);
}

void Renderer::ComponentDeactivated(Component& c) {
    if (dynamic_cast<MeshRenderer*>(&c)) impl_->meshRenderers.Deactivated();
    if (dynamic_cast<Camera*>(&c)) impl_->cameras.Deactivated();
}

void Renderer::WaitForGpu() const { glFinish(); }

const RenderStats& Renderer::stats() const { return impl_->stats; }
uint64_t Renderer::framesDrawn() const { return impl_->frames; }

Image Renderer::ReadPixels() const {
    Image img;
    if (!impl_->targetFbo) return img;
    img.width = impl_->width;
    img.height = impl_->height;
    img.rgba.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->targetFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(impl_->windowFramebuffer));
    // GL reads bottom row first; images keep the top row first.
    const size_t row = static_cast<size_t>(img.width) * 4;
    std::vector<uint8_t> tmp(row);
    for (int y = 0; y < img.height / 2; ++y) {
        uint8_t* a = &img.rgba[static_cast<size_t>(y) * row];
        uint8_t* b = &img.rgba[static_cast<size_t>(img.height - 1 - y) * row];
        std::copy_n(a, row, tmp.data());
        std::copy_n(b, row, a);
        std::copy_n(tmp.data(), row, b);
    }
    return img;
}

void Renderer::Present(int x, int y, int width, int height, int windowWidth, int windowHeight) {
    const auto fb = static_cast<GLuint>(impl_->windowFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
    glViewport(0, 0, windowWidth, windowHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (impl_->targetFbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->targetFbo);
        const GLenum filter = (width == impl_->width && height == impl_->height) ? GL_NEAREST : GL_LINEAR;
        glBlitFramebuffer(0, 0, impl_->width, impl_->height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT,
                          filter);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
}

}  // namespace mk
