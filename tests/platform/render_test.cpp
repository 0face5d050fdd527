// The renderer on a real GL context (SDL's offscreen driver without a display): what the 3D
// and UI passes put where, material swaps, and draw calls that do not grow with instances.
#include "platform/renderer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/mesh_renderer.h"
#include "platform/ui.h"
#include "platform/window.h"

// The leak check is off in this test binary: at the exit of a test that drew through the
// software GL driver, the checker's own thread tracer crashed now and then ("Tracer caught signal
// 11", after the test had passed), whatever the driver's thread and cache settings. The game's
// test binaries keep it.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

using mk::PrimitiveMesh;
using mk::SceneObject;
using mk::vec2;
using mk::vec3;
using mk::vec4;

// The target is 9:16 and one twelfth of the canvas reference size in each direction, so UI sizes
// divided by twelve give pixels.
constexpr int kWidth = 90;
constexpr int kHeight = 160;
// The camera's clear colour. It differs from the colours drawn in the tests, so a pixel that shows
// it was left uncovered.
const vec4 kSky{0.2f, 0.4f, 0.8f, 1.0f};

// Compares red, green and blue only; alpha is ignored. The default tolerance is about five steps
// of an 8-bit channel, and a failure prints both colours.
testing::AssertionResult Near(const vec4& actual, const vec4& expected, float tolerance = 0.02f) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(actual[i] - expected[i]) > tolerance)
            return testing::AssertionFailure() << "pixel (" << actual.r << ", " << actual.g << ", " << actual.b
                                               << ") is not (" << expected.r << ", " << expected.g << ", "
                                               << expected.b << ")";
    return testing::AssertionSuccess();
}

// Shares one hidden window among the tests of a suite, while each test gets its own engine,
// renderer, UI and camera. Tests place objects with Mesh and UiImage, run Frame, and compare
// pixels of the returned picture at points projected by the same camera.
class RenderScene : public ::testing::Test {
protected:
    // Runs once per suite, and again for the derived ShadowScene. A failed Open leaves window null
    // and its reason in windowProblem for SetUp to report.
    static void SetUpTestSuite() {
        mk::WindowOptions wo;
        wo.width = kWidth;
        wo.height = kHeight;
        wo.hidden = true;
        // Without vsync, frames do not wait for a display.
        wo.vsync = false;
        // The raw static pointer takes over ownership, so TearDownTestSuite has to delete it.
        window = mk::Window::Open(wo, windowProblem).release();
    }
    static void TearDownTestSuite() {
        delete window;
        // Cleared so that a later suite sharing this static does not see a deleted window.
        window = nullptr;
    }

    void SetUp() override {
        // The renderer needs the window's GL context, so this comes first. A fatal failure in
        // SetUp also keeps the test body from running.
        ASSERT_NE(window, nullptr) << "no window with a GL context: " << windowProblem;
        std::string why;
        // Options is virtual so that a derived fixture can choose its light before the renderer is
        // made.
        auto r = mk::Renderer::Create(Options(), why);
        ASSERT_NE(r, nullptr) << why;
        // The engine takes ownership of the renderer; the fixture keeps just a pointer for reading
        // pixels and changing settings.
        renderer = &engine.AddModule(std::move(r));
        renderer->SetTargetSize(kWidth, kHeight);
        ui = &mk::AddUi(engine);

        SceneObject* camObject = engine.CreateObject("Camera");
        // Unrotated, the camera looks along +z, so from here the origin is in the middle of the
        // picture and smaller z is nearer.
        camObject->transform().SetPosition({0, 0, -10});
        camera = camObject->AddComponent<mk::Camera>();
        camera->backgroundColor = kSky;
        // The same size as the render target, so projected points and UI rectangles can be used
        // directly as pixel positions.
        mk::SetGameScreenSize(engine, {kWidth, kHeight});

        red = Material({1, 0, 0, 1});
        blue = Material({0, 0, 1, 1});
    }

    virtual mk::RendererOptions Options() const {
        mk::RendererOptions ro;
        ro.samples = 0;  // exact pixels at edges
        return ro;
    }

    // Makes a material owned by the fixture. Unlit is the default so that a covered pixel shows
    // exactly the given colour, whatever the light.
    mk::Material* Material(const vec4& color, bool unlit = true) {
        auto m = std::make_unique<mk::Material>();
        m->color = color;
        m->unlit = unlit;
        // Each material has its own allocation, so pointers handed out earlier stay valid when the
        // vector grows.
        materials.push_back(std::move(m));
        return materials.back().get();
    }

    // Places one primitive with a uniform scale. At scale 1 a box reaches 0.5 from its centre,
    // which the sample points in the tests rely on.
    mk::MeshRenderer* Mesh(PrimitiveMesh kind, const vec3& at, mk::Material* material, float scale = 1.0f) {
        SceneObject* o = engine.CreateObject("Mesh");
        o->transform().SetPosition(at);
        o->transform().SetLocalScale(vec3(scale));
        auto* r = o->AddComponent<mk::MeshRenderer>();
        r->mesh = kind;
        r->material = material;
        return r;
    }

    // A UI image on a canvas of the default reference size (1080 x 1920).
    mk::UIImage* UiImage(const std::string& name, vec2 anchoredPosition, vec2 size, const vec4& color,
                         SceneObject* parent = nullptr) {
        // The first call makes the canvas and later calls share it, so a test without UI images
        // has none.
        if (!canvasObject) {
            canvasObject = engine.CreateObject("Canvas");
            canvasObject->AddComponent<mk::Canvas>();
        }
        // Passing a parent nests the image, which affects both its rectangle and its place in the
        // drawing order.
        SceneObject* o = engine.CreateObject(name, parent ? parent : canvasObject);
        auto* rect = o->AddComponent<mk::UIRect>();
        rect->anchoredPosition = anchoredPosition;
        rect->sizeDelta = size;
        auto* img = o->AddComponent<mk::UIImage>();
        img->color = color;
        return img;
    }

    // Runs a whole engine frame before reading, so changes made since the last call show in the
    // picture. Every call therefore also advances the engine.
    mk::Image Frame() {
        engine.Frame();
        return renderer->ReadPixels();
    }
    // Gives the pixel where a world point projects. It shows whatever is nearest along that line
    // of sight, not necessarily something at the point itself.
    vec4 ScreenPixelOf(const mk::Image& img, const vec3& world) const {
        const vec3 s = camera->WorldToScreenPoint(world);
        return img.PixelAt(static_cast<int>(s.x), static_cast<int>(s.y));
    }

    static mk::Window* window;
    static std::string windowProblem;
    mk::Engine engine;
    mk::Renderer* renderer = nullptr;
    mk::UiModule* ui = nullptr;
    mk::Camera* camera = nullptr;
    SceneObject* canvasObject = nullptr;
    std::vector<std::unique_ptr<mk::Material>> materials;
    mk::Material* red = nullptr;
    mk::Material* blue = nullptr;
};

mk::Window* RenderScene::window = nullptr;
std::string RenderScene::windowProblem;

TEST_F(RenderScene, BoxShowsWhereTheCameraProjectsItAndTheClearColourElsewhere) {
    // Off centre in both directions, so a picture flipped along either axis would put the box
    // elsewhere.
    const vec3 at{2, 1, 0};
    Mesh(PrimitiveMesh::Box, at, red);
    const mk::Image img = Frame();
    ASSERT_EQ(img.width, kWidth);
    ASSERT_EQ(img.height, kHeight);
    EXPECT_TRUE(Near(ScreenPixelOf(img, at), {1, 0, 0, 1}));
    // The box's corners project inside the picture; just past them the sky shows.
    EXPECT_TRUE(Near(ScreenPixelOf(img, at + vec3(0.9f, 0, -0.5f)), kSky)) << "right of the box";
    // The front face lies at z -0.5 and ends 0.5 from the centre, so 0.9 is 0.4 past its edge.
    // Sampling in the plane of that face keeps perspective from shifting the comparison.
    EXPECT_TRUE(Near(ScreenPixelOf(img, at + vec3(0, -0.9f, -0.5f)), kSky)) << "below the box";
    EXPECT_TRUE(Near(ScreenPixelOf(img, -at), kSky)) << "mirror point";
    EXPECT_TRUE(Near(img.PixelAt(0, 0), kSky));
    EXPECT_TRUE(Near(img.PixelAt(kWidth - 1, kHeight - 1), kSky));
}

TEST_F(RenderScene, EveryPrimitiveCoversItsCentre) {
    const PrimitiveMesh kinds[] = {PrimitiveMesh::Box,  PrimitiveMesh::Sphere,  PrimitiveMesh::Cylinder,
                                   PrimitiveMesh::Cone, PrimitiveMesh::Capsule, PrimitiveMesh::Plane};
    for (PrimitiveMesh kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        // Scale 2 makes most half extents 1. The capsule reaches 2 upward but only 1 sideways, so
        // the point at 1.6, 1.6 is outside it as well.
        mk::MeshRenderer* r = Mesh(kind, {0, 0, 0}, red, 2.0f);
        // Unturned, the plane lies flat and this camera would see it edge on.
        if (kind == PrimitiveMesh::Plane)  // seen from above: face the camera
            r->transform().SetRotation(mk::QuatFromEuler({-90, 0, 0}));
        const mk::Image img = Frame();
        EXPECT_TRUE(Near(ScreenPixelOf(img, {0, 0, 0}), {1, 0, 0, 1}));
        EXPECT_TRUE(Near(ScreenPixelOf(img, {1.6f, 1.6f, 0}), kSky)) << "outside its bounds";
        // Removed at once, so the next primitive is not drawn together with this one.
        engine.DestroyImmediate(&r->object());
    }
}

TEST_F(RenderScene, LightShadesFacesByTheirAngleToIt) {
    // Two faces of one box: the one facing the camera and, turned 45 degrees, a side face.
    mk::MeshRenderer* r = Mesh(PrimitiveMesh::Box, {0, 0, 0}, Material({1, 1, 1, 1}, false), 3.0f);
    // The turn points a vertical edge at the camera, so the samples at x -0.8 and 0.8 land on two
    // different faces.
    r->transform().SetRotation(mk::QuatFromEuler({0, 45, 0}));
    const mk::Image img = Frame();
    const vec4 left = ScreenPixelOf(img, {-0.8f, 0, 0});
    const vec4 right = ScreenPixelOf(img, {0.8f, 0, 0});
    EXPECT_GT(std::abs(left.r - right.r), 0.05f) << "both faces shaded alike";
    // A channel at full brightness could hide a difference in shading, so both faces must stay
    // below white.
    EXPECT_LT(std::max(left.r, right.r), 1.0f);
    EXPECT_GT(std::min(left.r, right.r), 0.2f) << "ambient keeps the shaded side visible";
}

// Looking straight down on the ground; white light at 45 degrees, falling toward +x.
class ShadowScene : public RenderScene {
protected:
    // Starts from the base options to keep multisampling off, then fixes the light so that
    // brightness and shadow positions can be worked out by hand.
    mk::RendererOptions Options() const override {
        mk::RendererOptions ro = RenderScene::Options();
        ro.lightDirection = {1, -1, 0};
        ro.lightColor = {1, 1, 1};
        ro.ambient = 0.5f;
        return ro;
    }
};

TEST_F(ShadowScene, RaisedMeshesCastOneShadowOnTheGroundAndFlatOnesNone) {
    // Twenty units up and pitched by 90 degrees, the camera looks straight down at the origin.
    camera->transform().SetPosition({0, 20, 0});
    camera->transform().SetEulerAngles({90, 0, 0});
    const vec4 green{0.2f, 0.6f, 0.2f, 1};
    Mesh(PrimitiveMesh::Plane, {0, 0, 0}, Material(green, false), 30.0f);
    // Two boxes over the ground, 2 to 4 high: their shadows fall 2 to 4 further along x.
    mk::Material* lit = Material({1, 0, 0, 1}, false);
    // This box spans x -1 to 1 and heights 2 to 4, so its shadow runs from x 1 to 5. The second
    // box is one unit to the left, which puts its shadow from 0 to 4.
    Mesh(PrimitiveMesh::Box, {0, 3, 0}, lit, 2.0f);
    Mesh(PrimitiveMesh::Box, {-1, 3, 0}, lit, 2.0f);
    const mk::Image shot = Frame();

    // Lit ground facing up: ambient plus half the light at 45 degrees, and no shadow of its own.
    const vec4 ground = ScreenPixelOf(shot, {-5, 0, 5});
    // The brightness is 0.5 + 0.5 * 0.707, about 0.854, so the green channel of 0.6 should show as
    // about 0.51.
    EXPECT_TRUE(Near(ground, green * (0.5f + 0.5f * std::sqrt(0.5f)))) << "the flat ground shades itself";
    // Only the first shadow reaches x 4.6, while 2.5 lies in both. Neither point is hidden from
    // the camera by the boxes.
    const vec4 single = ScreenPixelOf(shot, {4.6f, 0, 0});   // only the right box's shadow
    const vec4 overlap = ScreenPixelOf(shot, {2.5f, 0, 0});  // both boxes' shadows
    EXPECT_LT(single.g, ground.g - 0.1f) << "a shadow darkens the ground";
    EXPECT_TRUE(Near(overlap, single, 0.01f)) << "overlapping shadows darken once";
    // Near ignores alpha, so it needs its own check.
    EXPECT_EQ(single.a, 1.0f) << "the picture stays opaque under shadows";
    // The light has no z part, so the shadows keep to the boxes' own z range of -1 to 1.
    EXPECT_TRUE(Near(ScreenPixelOf(shot, {4.6f, 0, 2}), ground)) << "beside the shadow";
}

TEST_F(RenderScene, SwappingTheMaterialShowsInTheNextFrame) {
    mk::MeshRenderer* box = Mesh(PrimitiveMesh::Box, {0, 0, 0}, red);
    EXPECT_TRUE(Near(ScreenPixelOf(Frame(), {0, 0, 0}), {1, 0, 0, 1}));
    box->SetMaterial(blue);
    EXPECT_TRUE(Near(ScreenPixelOf(Frame(), {0, 0, 0}), {0, 0, 1, 1}));
    // By now the pointer leads to the fixture's blue material. The edit shows only if the renderer
    // takes the colour from the material again for the next frame.
    box->material->color = {0, 1, 0, 1};  // editing the shared material shows as well
    EXPECT_TRUE(Near(ScreenPixelOf(Frame(), {0, 0, 0}), {0, 1, 0, 1}));
    box->object().SetActive(false);
    EXPECT_TRUE(Near(ScreenPixelOf(Frame(), {0, 0, 0}), kSky)) << "inactive objects are not drawn";
}

TEST_F(RenderScene, SeeThroughMaterialsBlendOverWhatIsBehind) {
    Mesh(PrimitiveMesh::Box, {0, 0, 2}, red, 2.0f);
    // Half blue over red gives 0.5 of each. If the back of the blue box blended as well, red would
    // fall to 0.25 and blue rise to 0.75.
    Mesh(PrimitiveMesh::Box, {0, 0, 0}, Material({0, 0, 1, 0.5f}), 1.0f);
    EXPECT_TRUE(Near(ScreenPixelOf(Frame(), {0, 0, 0}), {0.5f, 0, 0.5f, 1}, 0.03f));
}

// Meshes and cameras that were up before the renderer joined the engine are drawn, and so are
// those that come, go and come back later. Without a camera set, the first camera made that is
// active draws, also when it was switched off and on again after another one came up.
TEST_F(RenderScene, MeshesAndCamerasAreDrawnAsTheyComeAndGo) {
    // A separate engine is needed because the fixture's renderer joins before any object exists,
    // and here the objects must come first.
    mk::Engine local;
    auto makeCamera = [&](const std::string& name, float yaw, const vec4& background) {
        SceneObject* o = local.CreateObject(name);
        o->transform().SetPosition({0, 0, -10});
        o->transform().SetEulerAngles({0, yaw, 0});
        auto* c = o->AddComponent<mk::Camera>();
        c->backgroundColor = background;
        return c;
    };
    // Boxes line up along the view axis and differ in depth, so the middle pixel tells which one
    // is nearest.
    auto makeBox = [&](float z, float scale, mk::Material* material) {
        SceneObject* o = local.CreateObject("Box");
        o->transform().SetPosition({0, 0, z});
        o->transform().SetLocalScale(vec3(scale));
        auto* m = o->AddComponent<mk::MeshRenderer>();
        m->mesh = PrimitiveMesh::Box;
        m->material = material;
        return m;
    };
    mk::Camera* first = makeCamera("First", 0, kSky);
    mk::MeshRenderer* box = makeBox(0, 1, red);
    std::string why;
    auto& r = local.AddModule(mk::Renderer::Create(Options(), why));
    r.SetTargetSize(kWidth, kHeight);
    // Each call runs one frame before sampling, so every check below also gives the engine a step
    // in which to apply changes.
    auto centre = [&] {
        local.Frame();
        return r.ReadPixels().PixelAt(kWidth / 2, kHeight / 2);
    };
    EXPECT_TRUE(Near(centre(), {1, 0, 0, 1})) << "made before the renderer joined";

    box->SetEnabled(false);
    EXPECT_TRUE(Near(centre(), kSky));
    box->SetEnabled(true);
    EXPECT_TRUE(Near(centre(), {1, 0, 0, 1}));
    // At z -2 this box is nearer to the camera than the first one and hides it.
    mk::MeshRenderer* front = makeBox(-2, 1, blue);
    EXPECT_TRUE(Near(centre(), {0, 0, 1, 1}));
    local.Destroy(&front->object());
    local.Frame();  // gone at the end of this one
    EXPECT_TRUE(Near(centre(), {1, 0, 0, 1}));
    // The count must drop as well, since a leftover instance could sit behind the visible box
    // without changing the pixel.
    EXPECT_EQ(r.stats().meshInstances, 1);

    // The second camera looks away from the box, onto its own background.
    const vec4 green{0.1f, 0.7f, 0.2f, 1};
    mk::Camera* second = makeCamera("Second", 180, green);
    // A newly made camera does not take over while the first is active. CameraFor answers at once,
    // without a frame in between.
    EXPECT_EQ(r.CameraFor(local), first);
    first->SetEnabled(false);
    EXPECT_EQ(r.CameraFor(local), second);
    EXPECT_TRUE(Near(centre(), green));
    first->SetEnabled(true);
    EXPECT_EQ(r.CameraFor(local), first);
    EXPECT_TRUE(Near(centre(), {1, 0, 0, 1}));
    // An explicit choice wins over the first active camera, which is still switched on here.
    r.SetCamera(second);
    EXPECT_TRUE(Near(centre(), green));
    second->object().SetActive(false);
    EXPECT_EQ(r.CameraFor(local), first) << "a set camera that is off gives way to the first active one";
}

TEST_F(RenderScene, DrawCallsDependOnMeshKindsNotOnInstances) {
    struct Case {
        int boxes, spheres;
    };
    const Case cases[] = {{1, 1}, {100, 30}, {400, 200}};
    // Negative means not measured yet: the smallest scene sets the count and the larger ones must
    // match it.
    int expectedCalls = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.boxes << " boxes, " << c.spheres << " spheres");
        mk::Engine local;
        std::string why;
        mk::RendererOptions ro;
        auto& r = local.AddModule(mk::Renderer::Create(ro, why));
        r.SetTargetSize(kWidth, kHeight);
        SceneObject* cam = local.CreateObject("Camera");
        cam->transform().SetPosition({0, 0, -30});
        cam->AddComponent<mk::Camera>();
        // The smallest scene uses just two of these materials and the others all three on both
        // kinds, so extra colours must not add draw calls either.
        mk::Material* mats[] = {red, blue, Material({0, 1, 0, 1})};
        for (int i = 0; i < c.boxes + c.spheres; ++i) {
            SceneObject* o = local.CreateObject("Thing");
            // Fills rows of twenty: object 45 is in column 5 of row 2, at x -5 and y -8.
            o->transform().SetPosition({static_cast<float>(i % 20) - 10, static_cast<float>(i / 20) - 10, 0});
            auto* m = o->AddComponent<mk::MeshRenderer>();
            m->mesh = i < c.boxes ? PrimitiveMesh::Box : PrimitiveMesh::Sphere;
            m->material = mats[i % 3];
        }
        local.Frame();
        // Makes sure that a steady number of draw calls does not come from leaving instances out.
        EXPECT_EQ(r.stats().meshInstances, c.boxes + c.spheres);
        if (expectedCalls < 0) expectedCalls = r.stats().meshDrawCalls;
        EXPECT_EQ(r.stats().meshDrawCalls, expectedCalls);
    }
    EXPECT_LE(expectedCalls, 4) << "two kinds, each with its shadow";
}

TEST_F(RenderScene, UiImageCoversItsRectCutByItsFillAmount) {
    // On a 90 x 160 screen the 1080 x 1920 canvas is scaled by 1/12.
    mk::UIImage* img = UiImage("Bar", {0, 0}, {600, 240}, {0, 1, 0, 1});
    // The image of 600 x 240 units becomes 50 x 20 pixels. The samples sit one pixel inside and
    // one pixel outside two opposite corners, so a shift or a wrong scale shows.
    const mk::PixelRect r = mk::ScreenRectOf(img->object());
    ASSERT_NEAR(r.width(), 50.0f, 0.01f);
    const auto at = [](const mk::Image& i, vec2 p) { return i.PixelAt(static_cast<int>(p.x), static_cast<int>(p.y)); };

    mk::Image shot = Frame();
    EXPECT_TRUE(Near(at(shot, r.center()), {0, 1, 0, 1}));
    EXPECT_TRUE(Near(at(shot, r.min + vec2(1, 1)), {0, 1, 0, 1}));
    EXPECT_TRUE(Near(at(shot, r.max - vec2(1, 1)), {0, 1, 0, 1}));
    EXPECT_TRUE(Near(at(shot, r.max + vec2(1, 1)), kSky));
    EXPECT_TRUE(Near(at(shot, r.min - vec2(1, 1)), kSky));

    // The fill keeps the left quarter, 12.5 of 50 pixels: 0.1 is pixel 5 and still drawn, 0.4 is
    // pixel 20 and cut. The rectangle itself does not shrink, so r stays usable.
    img->fillAmount = 0.25f;
    shot = Frame();
    EXPECT_TRUE(Near(at(shot, r.PointAt({0.1f, 0.5f})), {0, 1, 0, 1}));
    EXPECT_TRUE(Near(at(shot, r.PointAt({0.4f, 0.5f})), kSky));
    EXPECT_TRUE(Near(at(shot, r.PointAt({0.9f, 0.5f})), kSky));
}

TEST_F(RenderScene, SpritesShowUprightTintedAndCutByTheirFill) {
    // A sprite file with a red top half and a white bottom half, loaded from the content root.
    const auto root = std::filesystem::temp_directory_path() / ("mk_sprite_" + std::to_string(::getpid()));
    mk::Image sprite;
    sprite.width = 4;
    sprite.height = 4;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool top = y < 2;  // rows are stored top first
            sprite.rgba.insert(sprite.rgba.end(), {255, static_cast<uint8_t>(top ? 0 : 255),
                                                   static_cast<uint8_t>(top ? 0 : 255), 255});
        }
    std::string why;
    // Nothing has made the folders before this, so WritePng has to create them along with the
    // file.
    ASSERT_TRUE(mk::WritePng(root / "ui" / "flag.png", sprite, why)) << why;
    mk::RendererOptions ro;
    ro.samples = 0;
    ro.contentRoot = root;
    // The content root is given when a renderer is created, so the fixture's renderer cannot be
    // used to load this sprite.
    mk::Engine local;
    auto& r = local.AddModule(mk::Renderer::Create(ro, why));
    r.SetTargetSize(kWidth, kHeight);
    mk::AddUi(local);
    mk::SetGameScreenSize(local, {kWidth, kHeight});
    SceneObject* canvas = local.CreateObject("Canvas");
    canvas->AddComponent<mk::Canvas>();
    SceneObject* o = local.CreateObject("Flag", canvas);
    // 960 units become 80 pixels, which fits within the 90 pixel width.
    o->AddComponent<mk::UIRect>()->sizeDelta = {960, 960};
    auto* img = o->AddComponent<mk::UIImage>();
    img->sprite = "ui/flag.png";
    img->color = {1, 1, 0, 1};  // tints white to yellow, keeps red red
    // Taken once for all the samples, since neither the fill nor the sprite changes the rectangle.
    const mk::PixelRect rect = mk::ScreenRectOf(*o);
    const auto at = [&](const mk::Image& i, vec2 f) {
        const vec2 p = rect.PointAt(f);
        return i.PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    };

    local.Frame();
    mk::Image shot = r.ReadPixels();
    EXPECT_TRUE(Near(at(shot, {0.5f, 0.8f}), {1, 0, 0, 1})) << "top half";
    EXPECT_TRUE(Near(at(shot, {0.5f, 0.2f}), {1, 1, 0, 1})) << "bottom half, tinted";

    img->fillAmount = 0.5f;
    local.Frame();
    shot = r.ReadPixels();
    // Red at a quarter of the width shows that the top of the picture stays in place. Where the
    // image is cut the frame is black, as this engine has no camera to clear with a sky colour.
    EXPECT_TRUE(Near(at(shot, {0.25f, 0.8f}), {1, 0, 0, 1})) << "the left half keeps its picture";
    EXPECT_TRUE(Near(at(shot, {0.75f, 0.8f}), {0, 0, 0, 1})) << "the right half is cut off";

    img->sprite = "ui/missing.png";
    local.Frame();
    // Sampled five pixels left of the middle because the fill is still one half and the image now
    // ends at the centre.
    EXPECT_TRUE(Near(r.ReadPixels().PixelAt(kWidth / 2 - 5, kHeight / 2), {1, 1, 0, 1})) << "a missing sprite draws its colour";
    EXPECT_TRUE(local.log().Contains("ui/missing.png", mk::LogLevel::Error));
    // The folder name holds the process id, so parallel runs do not delete each other's files.
    std::filesystem::remove_all(root);
}

TEST_F(RenderScene, UiDrawsOverTheSceneInHierarchyOrder) {
    Mesh(PrimitiveMesh::Box, {0, 0, 0}, red, 6.0f);
    mk::UIImage* back = UiImage("Back", {0, 0}, {600, 600}, {1, 1, 1, 1});
    // As a child of Back, this image is drawn after it and so on top.
    UiImage("Front", {0, 0}, {120, 120}, {0, 0, 0, 1}, &back->object());
    const mk::Image shot = Frame();
    EXPECT_TRUE(Near(shot.PixelAt(kWidth / 2, kHeight / 2), {0, 0, 0, 1}));
    // Back covers pixels 20 to 70 across and Front 40 to 50. Fifteen right of the centre is
    // therefore only in Back, and thirty-five is past both, where the box shows.
    EXPECT_TRUE(Near(shot.PixelAt(kWidth / 2 + 15, kHeight / 2), {1, 1, 1, 1}));
    EXPECT_TRUE(Near(shot.PixelAt(kWidth / 2 + 35, kHeight / 2), {1, 0, 0, 1}));
}

TEST_F(RenderScene, ButtonThatCannotBePressedIsDimmed) {
    mk::UIImage* img = UiImage("Ready", {0, 0}, {600, 240}, {1, 0.8f, 0.2f, 1});
    auto* button = img->object().AddComponent<mk::UIButton>();
    // Taken before the button is switched off, as the reference for both comparisons.
    const vec4 pressable = Frame().PixelAt(kWidth / 2, kHeight / 2);
    button->interactable = false;
    const vec4 dimmed = Frame().PixelAt(kWidth / 2, kHeight / 2);
    EXPECT_TRUE(Near(pressable, {1, 0.8f, 0.2f, 1}));
    // The undimmed channels add up to 2.0, so the dimmed ones must stay below 1.5.
    EXPECT_LT(dimmed.r + dimmed.g + dimmed.b, 0.75f * (pressable.r + pressable.g + pressable.b));
    // A smaller gap between red and blue means less colour, which plain darkening towards black
    // would also give.
    EXPECT_LT(std::abs(dimmed.r - dimmed.b), std::abs(pressable.r - pressable.b)) << "dimmed is greyer";
}

TEST_F(RenderScene, TextLabelsPutGlyphsInsideTheirRect) {
    mk::UIImage* panel = UiImage("Panel", {0, 0}, {1000, 400}, {1, 1, 1, 1});
    SceneObject* label = engine.CreateObject("Label", &panel->object());
    // Stretched over the panel, so the panel's rectangle also serves as the text's when counting
    // pixels.
    label->AddComponent<mk::UIRect>()->Stretch();
    auto* text = label->AddComponent<mk::UIText>();
    text->text = "12";
    text->fontSize = 200;
    text->color = {0, 0, 0, 1};
    const mk::PixelRect r = mk::ScreenRectOf(panel->object());

    // Counts dark pixels over the panel's full height between two fractions of its width. The
    // glyphs are black on white, so the threshold of one half leaves out faint smoothed edges.
    auto darkIn = [&](const mk::Image& shot, float x0, float x1) {
        int dark = 0;
        for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y)
            for (int x = static_cast<int>(r.PointAt({x0, 0}).x); x < static_cast<int>(r.PointAt({x1, 0}).x); ++x)
                if (shot.PixelAt(x, y).r < 0.5f) ++dark;
        return dark;
    };
    mk::Image shot = Frame();
    EXPECT_GT(darkIn(shot, 0.3f, 0.7f), 20) << "centred text covers the middle";
    // The outer strip must be empty, which rules out text that starts at the left edge or fills
    // the whole width.
    EXPECT_EQ(darkIn(shot, 0.0f, 0.05f), 0);

    text->alignment = mk::TextAlignment::Left;
    shot = Frame();
    EXPECT_GT(darkIn(shot, 0.0f, 0.2f), 10) << "left-aligned text starts at the left edge";
    EXPECT_EQ(darkIn(shot, 0.9f, 1.0f), 0);
}

TEST(Letterbox, GameAreaKeepsNineBySixteenCentred) {
    struct Case {
        int w, h;
        mk::Viewport expected;
    };
    // The expected values are x, y, width and height. For 1920 x 1080 the height limits the area:
    // 1080 * 9 / 16 is 607.5, rounded to 608, and half of the remaining 1312 gives 656. A window
    // without width gives an empty area.
    const Case cases[] = {
        {540, 960, {0, 0, 540, 960}},
        {1080, 960, {270, 0, 540, 960}},    // wide window: bars left and right
        {540, 1200, {0, 120, 540, 960}},    // tall window: bars above and below
        {1920, 1080, {656, 0, 608, 1080}},  // landscape desktop
        {0, 960, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_EQ(mk::LetterboxViewport(c.w, c.h), c.expected);
    }
}

// Checks the mesh data directly, so it needs neither a window nor the fixture.
TEST(PrimitiveMeshes, FacesPointOutwardAndStayInTheirBounds) {
    struct Case {
        PrimitiveMesh kind;
        vec3 halfExtent;
    };
    const Case cases[] = {
        {PrimitiveMesh::Box, {0.5f, 0.5f, 0.5f}},      {PrimitiveMesh::Sphere, {0.5f, 0.5f, 0.5f}},
        {PrimitiveMesh::Cylinder, {0.5f, 0.5f, 0.5f}}, {PrimitiveMesh::Cone, {0.5f, 0.5f, 0.5f}},
        {PrimitiveMesh::Capsule, {0.5f, 1.0f, 0.5f}},  {PrimitiveMesh::Plane, {0.5f, 0.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const mk::MeshData m = mk::BuildPrimitive(c.kind);
        ASSERT_FALSE(m.indices.empty());
        // Every three indices form one triangle, and the loop below reads them in threes.
        ASSERT_EQ(m.indices.size() % 3, 0u);
        // Starts from reversed extremes so that the first position replaces both.
        vec3 lo(1e9f), hi(-1e9f);
        for (const vec3& p : m.positions) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        for (int a = 0; a < 3; ++a) {
            // The mesh has to reach its bounds on both sides, not merely stay within them, so it
            // is also centred on the origin.
            EXPECT_NEAR(hi[a], c.halfExtent[a], 1e-4f);
            EXPECT_NEAR(lo[a], -c.halfExtent[a], 1e-4f);
        }
        // Counter-clockwise seen from outside: the face normal leaves the solid's centre
        // (the plane has no inside and faces up).
        int inward = 0;
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            const vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], d = m.positions[m.indices[i + 2]];
            // The cross product points to the side from which the corners run counter-clockwise. A
            // triangle without area gives a zero vector, which the comparison below counts as a
            // failure too.
            const vec3 face = glm::cross(b - a, d - a);
            // These solids are convex around the origin, so the direction from there to a
            // triangle's centre leads outward.
            const vec3 centre = (a + b + d) / 3.0f;
            const vec3 out = c.kind == PrimitiveMesh::Plane ? vec3(0, 1, 0) : centre;
            if (glm::dot(face, out) <= 0) ++inward;
        }
        EXPECT_EQ(inward, 0);
    }
}

}  // namespace
