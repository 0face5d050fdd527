/*
 * Draws the game with OpenGL ES into an offscreen target, which can then be shown in the window or
 * read back as an image. Create checks the context and builds the programs; the targets are made
 * later, by the first draw after a size is set. A frame draws meshes, then UI, into the
 * multisampled target if there is one, and resolves that into the plain target that Present and
 * ReadPixels use. The same GL context must be current for all of this, destruction included.
 * Activation hooks keep the lists of mesh renderers and cameras up to date.
 */
#include "platform/renderer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/renderer_impl.h"

namespace mk {

// Here y counts from the bottom while rows are stored top first, so in an image 4 high y = 0 reads
// row 3. Colours come back in 0 to 1, and a point outside the image gives -1 in all four parts,
// which no real pixel can have.
vec4 Image::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return vec4(-1.0f);
    const size_t row = static_cast<size_t>(height - 1 - y);
    const uint8_t* p = &rgba[(row * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

// With a UI module the size goes through it, and the cameras are not touched here. Without one,
// each camera found is set directly.
void SetGameScreenSize(Engine& engine, const vec2& pixels) {
    if (auto* ui = engine.module<UiModule>()) {
        if (ui->screenSize() != pixels) ui->SetScreenSize(pixels);
        return;
    }
    for (Camera* c : engine.FindComponents<Camera>()) c->screenSize = pixels;
}

// ---- Lifetime, targets and the frame -------------------------------------------------------

Renderer::Impl::~Impl() {
    // Also runs when Init stopped halfway, so programs that were never built are still zero and
    // are skipped.
    DeleteTargets();
    DeleteMeshes();
    DeleteUiResources();
    if (meshProgram) glDeleteProgram(meshProgram);
    if (uiProgram) glDeleteProgram(uiProgram);
    if (shadowProgram) glDeleteProgram(shadowProgram);
    CloseFonts();
}

// On failure whyNot holds the reason and the object is fit only to be destroyed.
bool Renderer::Impl::Init(std::string& whyNot) {
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version) {
        whyNot = "no current GL context";
        return false;
    }
    // The version comes as ten times the major number plus the minor one, so 30 stands for 3.0.
    if (epoxy_gl_version() < 30) {
        whyNot = std::string("OpenGL ES 3.0 is needed, the context offers ") + reinterpret_cast<const char*>(version);
        return false;
    }
    // Whatever framebuffer is bound now is taken as the window's and is bound again after
    // offscreen work. It need not be 0, so the host has to bind its own before this call.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &windowFramebuffer);
    meshProgram = gfx::BuildProgram(gfx::Program::Mesh, whyNot);
    if (!meshProgram) return false;
    uiProgram = gfx::BuildProgram(gfx::Program::Ui, whyNot);
    if (!uiProgram) return false;
    shadowProgram = gfx::BuildProgram(gfx::Program::Shadow, whyNot);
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

    InitMeshes();
    InitUi();

    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Limited to what the context supports; 0 turns multisampling off.
    samples = std::clamp(options.samples, 0, static_cast<int>(maxSamples));
    return true;
}

// GL ignores the name 0 when deleting, so this may run before any target exists or twice in a row.
void Renderer::Impl::DeleteTargets() {
    glDeleteFramebuffers(1, &msaaFbo);
    glDeleteRenderbuffers(1, &msaaColor);
    glDeleteRenderbuffers(1, &msaaDepth);
    glDeleteFramebuffers(1, &targetFbo);
    glDeleteRenderbuffers(1, &targetColor);
    glDeleteRenderbuffers(1, &targetDepth);
    // A zero targetFbo is the sign for DrawScene to make new targets, and for ReadPixels and
    // Present that there is no picture.
    msaaFbo = msaaColor = msaaDepth = targetFbo = targetColor = targetDepth = 0;
}

void Renderer::Impl::ResizeTargets() {
    DeleteTargets();
    auto makeTarget = [&](GLuint& fbo, GLuint& color, GLuint& depth, int s) {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        // A sample count of 0 gives ordinary single-sample storage, so one function serves both
        // targets.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH24_STENCIL8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    };
    // The plain target is always made, because a multisampled one can't be read directly with
    // glReadPixels.
    makeTarget(targetFbo, targetColor, targetDepth, 0);
    if (samples > 0) makeTarget(msaaFbo, msaaColor, msaaDepth, samples);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(windowFramebuffer));
}

void Renderer::Impl::DrawScene(Engine& engine) {
    // Cleared before the size check, so a skipped frame reports no draw calls; it is not counted
    // in frames either.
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
        // Averages the samples into one colour per pixel. Both rectangles must be equal for such a
        // resolve, and depth is left behind because nothing later reads it.
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(windowFramebuffer));
    stats.drawCalls = stats.meshDrawCalls + stats.uiDrawCalls;
    ++frames;
}

// ---- Renderer ------------------------------------------------------------------------------

namespace {

// The renderer with its GL resources.
class GlRenderer final : public Renderer {
public:
    // The base class is set up before owned_, so impl is still valid when it is dereferenced and
    // the base refers to the object owned_ then holds.
    explicit GlRenderer(std::unique_ptr<Impl> impl) : Renderer(*impl), owned_(std::move(impl)) {}
    void Draw(Engine& engine) override;
    void ComponentActivated(Component& c) override;
    void ComponentDeactivated(Component& c) override;

private:
    std::unique_ptr<Impl> owned_;
};

}  // namespace

// Returns null with the reason in whyNot when Init fails; what had been built by then is released
// with the renderer. Options are set first because Init reads the sample count.
std::unique_ptr<Renderer> Renderer::Create(const RendererOptions& options, std::string& whyNot) {
    std::unique_ptr<Renderer> r = std::make_unique<GlRenderer>(std::make_unique<Impl>());
    r->impl_->options = options;
    if (!r->impl_->Init(whyNot)) return nullptr;
    return r;
}

// Only drops the old targets; the next draw makes new ones, so until then there is no picture to
// read or present. Negative sizes become 0, which makes drawing do nothing.
void Renderer::SetTargetSize(int width, int height) {
    if (width == impl_->width && height == impl_->height) return;
    impl_->width = std::max(width, 0);
    impl_->height = std::max(height, 0);
    impl_->DeleteTargets();
}

vec2 Renderer::targetSize() const {
    return {static_cast<float>(impl_->width), static_cast<float>(impl_->height)};
}

void GlRenderer::Draw(Engine& engine) {
    // Taken only if no engine is noted yet and this renderer is that engine's own module, so
    // drawing some other engine does not hook it.
    if (!impl_->hookedEngine && engine.module<Renderer>() == this) impl_->hookedEngine = &engine;
    impl_->DrawScene(engine);
}

void Renderer::SetCamera(Camera* camera) { impl_->camera = camera; }

Camera* Renderer::CameraFor(Engine& engine) const { return impl_->CameraFor(engine); }

void GlRenderer::ComponentActivated(Component& c) {
    impl_->hookedEngine = &c.engine();
    // Tested by dynamic_cast, so types derived from MeshRenderer or Camera are listed too.
    if (auto* r = dynamic_cast<MeshRenderer*>(&c)) impl_->meshRenderers.Activated(*r);
    if (auto* cam = dynamic_cast<Camera*>(&c)) impl_->cameras.Activated(*cam);
}

void GlRenderer::ComponentDeactivated(Component& c) {
    if (dynamic_cast<MeshRenderer*>(&c)) impl_->meshRenderers.Deactivated();
    if (dynamic_cast<Camera*>(&c)) impl_->cameras.Deactivated();
}

// Blocks until the GPU has finished all commands given so far.
void Renderer::WaitForGpu() const { glFinish(); }

const RenderStats& Renderer::stats() const { return impl_->stats; }
uint64_t Renderer::framesDrawn() const { return impl_->frames; }

Image Renderer::ReadPixels() const {
    Image img;
    // An empty image, 0 by 0, when nothing has been drawn since the start or the last size change.
    if (!impl_->targetFbo) return img;
    img.width = impl_->width;
    img.height = impl_->height;
    img.rgba.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->targetFbo);
    // Rows follow each other without padding, as the buffer size above assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(impl_->windowFramebuffer));
    // GL reads bottom row first; images keep the top row first.
    const size_t row = static_cast<size_t>(img.width) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from the outside in. With a height of 5 it swaps 0 with 4 and 1 with 3, and the
    // middle row stays.
    for (int y = 0; y < img.height / 2; ++y) {
        uint8_t* a = &img.rgba[static_cast<size_t>(y) * row];
        uint8_t* b = &img.rgba[static_cast<size_t>(img.height - 1 - y) * row];
        std::copy_n(a, row, tmp.data());
        std::copy_n(b, row, a);
        std::copy_n(tmp.data(), row, b);
    }
    return img;
}

// Copies the last frame into the given rectangle of the window, stretched to fit. The rectangle is
// in GL coordinates, so y counts from the bottom edge.
void Renderer::Present(int x, int y, int width, int height, int windowWidth, int windowHeight) {
    const auto fb = static_cast<GLuint>(impl_->windowFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
    glViewport(0, 0, windowWidth, windowHeight);
    glClearColor(0, 0, 0, 1);
    // Clears the whole window first, so the parts outside the rectangle are black, and so is
    // everything if there is no frame yet.
    glClear(GL_COLOR_BUFFER_BIT);
    if (impl_->targetFbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->targetFbo);
        // At equal size pixels are copied exactly; otherwise they are blended to smooth the
        // scaling.
        const GLenum filter = (width == impl_->width && height == impl_->height) ? GL_NEAREST : GL_LINEAR;
        glBlitFramebuffer(0, 0, impl_->width, impl_->height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT,
                          filter);
    }
    // Binds the window for both reading and drawing, undoing the separate read binding above.
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
}

}  // namespace mk
