// The 3D pass: the primitive meshes on the GPU, the mesh renderers and cameras to draw, and
// each frame's instances, solid, shadowed and see-through.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/renderer_impl.h"

namespace mk {

namespace {

// The highest world y of a primitive placed by `model` (from its box of half extents).
float TopOf(PrimitiveMesh kind, const glm::mat4& model) {
    // Half sizes of the untransformed primitive: a capsule is two units tall, a plane has no
    // thickness, and the other kinds fill a unit cube.
    const vec3 half(0.5f, kind == PrimitiveMesh::Capsule ? 1.0f : kind == PrimitiveMesh::Plane ? 0.0f : 0.5f, 0.5f);
    float top = model[3][1];
    // Each model axis adds the size of its y part times the half extent, so rotation and mirroring
    // are covered. A cube centred at y = 0 and turned 45 degrees about z gives 0.707 * 0.5 twice,
    // a top of about 0.707.
    for (int a = 0; a < 3; ++a) top += std::abs(model[a][1]) * half[a];
    return top;
}

}  // namespace

// Builds a vertex array per primitive kind, once in full detail for drawing and once coarse for
// shadows. The kind's value indexes both arrays, as it does the per-frame lists in DrawMeshes.
void Renderer::Impl::InitMeshes() {
    // Shadows are flat dark shapes: coarse meshes do for them and halve their vertex work.
    const MeshDetail coarse{8, 2};
    // The first half of the range fills `meshes`, the second `shadowMeshes`; the remainder gives
    // the kind in both halves.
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
        // The vertex array records this binding, so it must be made while `m.vao` is bound;
        // DrawInstances then binds the vertex array alone to get its indices.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        m.indexCount = static_cast<GLsizei>(data.indices.size());
        glGenBuffers(1, &m.instances);
        // glVertexAttribPointer captures the array buffer bound at that moment, so the instance
        // buffer has to be bound before `attr` runs. Refilling the buffer later keeps its name, so
        // these pointers stay valid.
        glBindBuffer(GL_ARRAY_BUFFER, m.instances);
        const auto stride = static_cast<GLsizei>(sizeof(Instance));
        auto attr = [&](GLuint loc, GLint n, size_t offsetFloats) {
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offsetFloats * sizeof(float)));
            // A divisor of 1 moves the attribute on once per instance instead of once per vertex.
            glVertexAttribDivisor(loc, 1);
        };
        // Offsets count floats and must follow the field order of Instance: model at 0, colour at
        // 16, normal matrix at 20, lit at 29. A matrix takes one location per column, hence
        // locations 2 to 5 and 7 to 9.
        for (GLuint c = 0; c < 4; ++c) attr(2 + c, 4, c * 4);
        attr(6, 4, 16);
        for (GLuint c = 0; c < 3; ++c) attr(7 + c, 3, 20 + c * 3);
        attr(10, 1, 29);
    }
}

// GL ignores the name 0, so entries that InitMeshes never filled do no harm here.
void Renderer::Impl::DeleteMeshes() {
    for (auto* set : {&meshes, &shadowMeshes})
        for (auto& m : *set) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vertices);
            glDeleteBuffers(1, &m.indices);
            glDeleteBuffers(1, &m.instances);
        }
}

// Draws with whatever program and state the caller has set. An empty list returns before any GL
// call, so a kind not in use costs no draw call.
void Renderer::Impl::DrawInstances(GpuMesh& mesh, const Instance* data, size_t count) {
    if (count == 0) return;
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.instances);
    // The whole store is replaced on each call, so the see-through pass can reuse the buffer that
    // the solid pass of the same frame has just drawn from.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Instance)), data, GL_STREAM_DRAW);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(count));
    ++stats.meshDrawCalls;
}

// Flattens every caster onto the level plane along the light. The stencil lets each pixel
// darken once, so overlapping shadows do not get darker.
void Renderer::Impl::DrawShadows(const glm::mat4& viewProjection) {
    vec3 l = glm::normalize(options.lightDirection);
    // The limit also keeps the divisions by `l.y` below bounded: at -0.05 a shadow already reaches
    // about 20 times the caster's height sideways.
    if (l.y > -0.05f) return;  // light from below or grazing: no sensible shadow
    const float h = options.shadowHeight;
    glm::mat4 flatten(1.0f);
    // A point p slides along l until its y is h: x' = p.x + (h - p.y) * l.x / l.y, and z likewise.
    // glm indexes columns first, so column 1 holds the factors of p.y and column 3 the constants.
    // With the default light and h = 0.05, the point (0, 1.05, 0) lands at (-0.35, 0.05, 0.45).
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
    // Flattening puts triangles of both windings on the plane, so neither may be culled; the
    // stencil stops the doubled ones from darkening twice.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    // The count rises only where a fragment passes the depth test too, so shadow hidden behind a
    // solid mesh leaves its pixel untouched. This relies on DrawMeshes having cleared the stencil
    // to 0.
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    for (size_t k = 0; k < casters.size(); ++k) DrawInstances(shadowMeshes[k], casters[k].data(), casters[k].size());
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

// Tells whether the lists kept from the hooks can be used for this engine; on false the callers
// search the engine themselves.
bool Renderer::Impl::Tracks(const Engine& engine) {
    if (hookedEngine != &engine) return false;
    if (!scanned) {
        // What was active before the renderer joined the engine.
        scanned = true;
        // A component the hooks have already reported may be added a second time here; Items()
        // drops duplicates by component id.
        meshRenderers.Scan(engine);
        cameras.Scan(engine);
    }
    return true;
}

// A camera that was set counts only while it is active and enabled; otherwise the first active one
// takes over. Null when there is none.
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

// Draws into the framebuffer that is bound. The order matters: solid meshes fill the depth buffer,
// then shadows and see-through meshes are tested against it without writing to it.
void Renderer::Impl::DrawMeshes(Engine& engine) {
    Camera* cam = CameraFor(engine);
    // Without a camera the target is still cleared, to black, so no earlier picture stays in it.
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
        // The cast to an unsigned type turns a negative value into a huge one, so this single test
        // catches both ends before the kind is used as an index.
        if (kind >= solid.size()) continue;
        const Material* mat = r->material.get();
        const vec4 color = mat ? mat->color : vec4(1.0f);
        if (color.a <= 0.0f) continue;
        const glm::mat4 model = r->transform().LocalToWorld();
        // The inverse transpose keeps normals perpendicular to their surface under uneven scale: a
        // scale of (2, 1, 1) multiplies normals by (0.5, 1, 1).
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
            // Distance ahead of the camera, measured at the mesh's origin: a view z of -12 gives
            // 12, and larger means farther.
            const float depth = -(view * model[3]).z;
            seeThrough[kind].push_back({depth, in});
        } else {
            solid[kind].push_back(in);
            // The margin keeps nearly flat things from casting: with the default height of 0.05
            // the top must be above 0.07, so a tile ending at 0.06 casts nothing while a unit cube
            // standing on the ground does.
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
        // DrawShadows may have left its own program bound. The mesh program keeps its uniforms, so
        // binding it again is enough.
        glUseProgram(meshProgram);
    }

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    std::vector<Instance> sorted;
    for (size_t k = 0; k < seeThrough.size(); ++k) {
        auto& list = seeThrough[k];
        // Blending needs the far ones first. The order holds within one kind, as each kind is a
        // single call; the stable sort keeps equal depths in list order, so they do not swap
        // between frames.
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        sorted.clear();
        for (const auto& [d, in] : list) sorted.push_back(in);
        DrawInstances(meshes[k], sorted.data(), sorted.size());
    }
    // The depth mask governs glClear as well: left off, it would stop the next frame's depth clear
    // from working.
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
}

}  // namespace mk
