// Render frame time and draw calls under SDL's offscreen driver (Mesa llvmpipe on CI): a
// board with enemies and towers built from primitives, seen through the level camera.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/mesh_renderer.h"
#include "platform/renderer.h"
#include "platform/ui.h"
#include "platform/window.h"

namespace {

using mk::PrimitiveMesh;
using mk::SceneObject;
using mk::vec3;
using mk::vec4;

// One piece of a model. Position and scale are local to the model's root object, and material is
// an index into RenderScene::materials.
struct Part {
    PrimitiveMesh mesh;
    vec3 position, scale;
    int material;
};

// An enemy (body, head, shield, sword) and a tower (base, body, roof, barrel).
const std::vector<Part> kEnemy = {
    {PrimitiveMesh::Capsule, {0, 0.7f, 0}, {0.5f, 0.35f, 0.5f}, 0},
    {PrimitiveMesh::Sphere, {0, 1.25f, 0}, {0.35f, 0.35f, 0.35f}, 1},
    {PrimitiveMesh::Box, {-0.3f, 0.7f, 0.15f}, {0.08f, 0.5f, 0.4f}, 2},
    {PrimitiveMesh::Box, {0.3f, 0.8f, 0.2f}, {0.05f, 0.05f, 0.6f}, 3},
};
const std::vector<Part> kTower = {
    {PrimitiveMesh::Cylinder, {0, 0.15f, 0}, {0.9f, 0.3f, 0.9f}, 4},
    {PrimitiveMesh::Cylinder, {0, 0.8f, 0}, {0.6f, 1.0f, 0.6f}, 5},
    {PrimitiveMesh::Cone, {0, 1.6f, 0}, {0.8f, 0.6f, 0.8f}, 6},
    {PrimitiveMesh::Box, {0, 0.9f, 0.4f}, {0.15f, 0.15f, 0.6f}, 3},
};

// Construction can fail without throwing: renderer then stays null and error holds the reason, so
// test renderer before using the scene.
class RenderScene {
public:
    RenderScene(int enemies, int towers, int samples, bool shadows) {
        mk::RendererOptions ro;
        ro.samples = samples;
        ro.shadows = shadows;
        std::string why;
        auto r = mk::Renderer::Create(ro, why);
        if (!r) {
            error = why;
            return;
        }
        renderer = &engine.AddModule(std::move(r));
        renderer->SetTargetSize(540, 960);
        mk::AddUi(engine);
        mk::SetGameScreenSize(engine, {540, 960});

        // The parts refer to these by index: 0 to 3 are the enemy's, 4 to 6 the tower's, 7 the
        // ground's. The tower's barrel reuses 3, the sword's colour. Adding or reordering entries
        // changes what the part tables point at.
        const vec4 colours[] = {{0.8f, 0.2f, 0.2f, 1}, {0.95f, 0.8f, 0.65f, 1}, {0.55f, 0.35f, 0.2f, 1},
                                {0.7f, 0.7f, 0.75f, 1}, {0.45f, 0.45f, 0.5f, 1}, {0.85f, 0.8f, 0.7f, 1},
                                {0.2f, 0.35f, 0.8f, 1}, {0.36f, 0.62f, 0.3f, 1}};
        for (const vec4& c : colours) {
            materials.push_back(std::make_unique<mk::Material>());
            materials.back()->color = c;
        }
        SceneObject* cam = engine.CreateObject("Level Camera");
        cam->transform().SetPosition({0, 16, -12});
        cam->transform().SetEulerAngles({50, 0, 0});
        cam->AddComponent<mk::Camera>()->fieldOfView = 50;
        Add(PrimitiveMesh::Box, {0, -0.5f, 2}, {16, 1, 24}, 7, nullptr);

        // Ten enemies a row, counted by integer division before the cast: enemy 23 has column 3
        // and row 2, so it stands at x = -1.5, z = 5.6.
        for (int i = 0; i < enemies; ++i)
            Model(kEnemy, {static_cast<float>(i % 10) - 4.5f, 0, 4 + static_cast<float>(i / 10) * 0.8f});
        // Six towers a row: tower 8 has column 2 and row 1, so it stands at x = -0.8, z = -1.6.
        for (int i = 0; i < towers; ++i)
            Model(kTower, {static_cast<float>(i % 6) * 1.6f - 4, 0, -3 + static_cast<float>(i / 6) * 1.4f});
        // One frame runs here so that the first update of the new objects stays out of the timed
        // loop, which only draws.
        engine.Frame();
    }

    void Model(const std::vector<Part>& parts, const vec3& at) {
        SceneObject* root = engine.CreateObject("Model");
        root->transform().SetPosition(at);
        for (const Part& p : parts) Add(p.mesh, p.position, p.scale, p.material, root);
    }
    // Needs materials to be filled already, since the index is not checked. A null parent makes
    // position a world position, as for the ground.
    void Add(PrimitiveMesh mesh, const vec3& position, const vec3& scale, int material, SceneObject* parent) {
        SceneObject* o = engine.CreateObject("Part", parent);
        o->transform().SetLocalPosition(position);
        o->transform().SetLocalScale(scale);
        auto* r = o->AddComponent<mk::MeshRenderer>();
        r->mesh = mesh;
        r->material = materials[static_cast<size_t>(material)].get();
    }

    mk::Engine engine;
    mk::Renderer* renderer = nullptr;
    // Held by pointer so that a material keeps its address when the vector grows; the mesh
    // renderers are given raw pointers to them.
    std::vector<std::unique_ptr<mk::Material>> materials;
    std::string error;
};

// Opened on the first call and shared by every later run. A failure is kept as well: the null
// result is not retried, so each run is skipped.
mk::Window* SharedWindow() {
    static std::unique_ptr<mk::Window> window = [] {
        mk::WindowOptions wo;
        wo.hidden = true;
        wo.vsync = false;
        std::string why;
        return mk::Window::Open(wo, why);
    }();
    return window.get();
}

// Args: enemies, towers, multisampling, shadows.
void BM_RenderFrame(benchmark::State& state) {
    if (!SharedWindow()) {
        state.SkipWithError("no GL context");
        return;
    }
    RenderScene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                      static_cast<int>(state.range(2)), state.range(3) != 0);
    if (!scene.renderer) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    for (auto _ : state) {
        scene.renderer->Draw(scene.engine);
        // GL may queue the commands and return early; without this wait the time could cover
        // little more than submitting them.
        scene.renderer->WaitForGpu();
    }
    const mk::RenderStats& s = scene.renderer->stats();
    state.counters["drawCalls"] = s.drawCalls;
    state.counters["meshInstances"] = s.meshInstances;
}
// The empty board gives the base cost, drawing the ground alone. With 100 enemies and 30 towers
// there are 100 * 4 + 30 * 4 + 1 = 521 parts, and the next two runs change only shadows or only
// multisampling against it. The last has 2081 parts.
BENCHMARK(BM_RenderFrame)
    ->ArgNames({"enemies", "towers", "msaa", "shadows"})
    ->Args({0, 0, 4, 1})
    ->Args({100, 30, 4, 1})
    ->Args({100, 30, 4, 0})
    ->Args({100, 30, 0, 1})
    ->Args({400, 120, 4, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
