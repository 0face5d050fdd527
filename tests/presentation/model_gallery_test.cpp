// The models as a player sees them: every tower and unit model under content/models, every
// enemy look and the princess, each rendered alone on a board tile through the board camera's
// angle at the size a phone shows them. Each one must show, no two may look alike, the ones
// that matter most in a fight must differ a lot, and an upgraded tower must stand out from the
// one it was merged from. The pictures are written to the build folder as a gallery
// (model_gallery.png at phone size, model_gallery_large.png three times larger).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "platform/camera.h"
#include "platform/content.h"
#include "platform/mesh_renderer.h"
#include "platform/renderer.h"
#include "platform/window.h"

namespace mk {
namespace {

namespace fs = std::filesystem;

// The board camera: 50 degrees down, about 20 units from what it looks at, and a 540 x 960
// game area with a 60 degree view, which puts about 42 pixels on a unit at the board.
constexpr float kPitch = 50.0f;
constexpr float kDistance = 20.0f;
constexpr float kPhonePixelsPerUnit = 42.0f;
constexpr float kCellUnitsWide = 2.4f;
constexpr float kCellUnitsHigh = 4.6f;
const vec3 kAim{0.0f, 1.8f, 0.0f};

// Tower kinds in the order of their type, each with models for upgrade levels 0 to 2.
const char* const kTowerStems[] = {"archers", "cannon",      "fireball",    "mage",       "wall",
                                   "windfan", "knight_unit", "archer_unit", "gunman_unit"};

struct Look {
    std::string label;   // content path, or the path and object for looks inside a level
    const SceneObject* source;
    bool facesTheBoard;  // enemies are spawned turned round, facing the princess and the towers
};

// A plain copy of what a template shows: its objects' poses and mesh renderers, nothing that
// acts. Hidden objects are left out, as they draw nothing.
SceneObject* CopyLook(Engine& engine, const SceneObject& source, SceneObject* parent) {
    SceneObject* copy = engine.CreateObject(source.name(), parent);
    const Transform& from = source.transform();
    copy->transform().SetLocalPosition(from.localPosition());
    copy->transform().SetLocalRotation(from.localRotation());
    copy->transform().SetLocalScale(from.localScale());
    if (const auto* mesh = source.GetComponent<MeshRenderer>()) {
        auto* r = copy->AddComponent<MeshRenderer>();
        r->mesh = mesh->mesh;
        r->material = mesh->material.get();
    }
    for (const Transform* child : from.children())
        if (child->object().activeSelf()) CopyLook(engine, child->object(), copy);
    return copy;
}

bool OnlyLooks(const SceneObject& o, std::string& offender) {
    for (const auto& c : o.components())
        if (!dynamic_cast<const MeshRenderer*>(c.get())) {
            offender = o.name();
            return false;
        }
    for (const Transform* child : o.transform().children())
        if (!OnlyLooks(child->object(), offender)) return false;
    return true;
}

// Pixels of a shot that differ from the empty tile: the model and its shadow.
struct Footprint {
    Image shot;
    std::vector<bool> covered;
    int area = 0;
    int top = -1;  // highest covered row, counted from the bottom
    vec3 meanColor{0.0f};
};

bool Differs(const Image& a, const Image& b, size_t pixel) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(a.rgba[pixel * 4 + c]) - int(b.rgba[pixel * 4 + c])) > 12) return true;
    return false;
}

Footprint FootprintOf(Image shot, const Image& empty) {
    Footprint f;
    const size_t n = static_cast<size_t>(shot.width) * shot.height;
    f.covered.assign(n, false);
    for (size_t i = 0; i < n; ++i) {
        if (!Differs(shot, empty, i)) continue;
        f.covered[i] = true;
        ++f.area;
        const int rowFromBottom = shot.height - 1 - static_cast<int>(i) / shot.width;
        f.top = std::max(f.top, rowFromBottom);
        for (int c = 0; c < 3; ++c) f.meanColor[c] += shot.rgba[i * 4 + c] / 255.0f;
    }
    if (f.area > 0) f.meanColor /= static_cast<float>(f.area);
    f.shot = std::move(shot);
    return f;
}

// Share of the pixels covered by either look where the two pictures differ.
float Unlikeness(const Footprint& a, const Footprint& b) {
    int either = 0, differing = 0;
    for (size_t i = 0; i < a.covered.size(); ++i) {
        if (!a.covered[i] && !b.covered[i]) continue;
        ++either;
        if (Differs(a.shot, b.shot, i)) ++differing;
    }
    return either == 0 ? 0.0f : static_cast<float>(differing) / static_cast<float>(either);
}

class ModelGallery : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WindowOptions wo;
        wo.width = 64;
        wo.height = 64;
        wo.hidden = true;
        wo.vsync = false;
        window = Window::Open(wo, windowProblem).release();
    }
    static void TearDownTestSuite() {
        delete window;
        window = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(window, nullptr) << "no window with a GL context: " << windowProblem;
        app::SessionOptions options;
        options.inMemoryStore = true;
        options.echoLog = false;
        session = std::make_unique<app::GameSession>(options);
        ASSERT_TRUE(session->ok()) << session->problems().front().ToString();
        std::string why;
        auto r = Renderer::Create(RendererOptions(), why);
        ASSERT_NE(r, nullptr) << why;
        renderer = &engine().AddModule(std::move(r));

        SceneObject* camObject = engine().CreateObject("Gallery Camera");
        camObject->transform().SetEulerAngles({kPitch, 0, 0});
        const float down = glm::radians(kPitch);
        camObject->transform().SetPosition(kAim + vec3(0, std::sin(down), -std::cos(down)) * kDistance);
        camera = camObject->AddComponent<Camera>();
        camera->fieldOfView = glm::degrees(2.0f * std::atan(kCellUnitsHigh / 2.0f / kDistance));

        // The level's ground with one board tile, so a model's size reads against the tile
        // it will stand on.
        // The gallery shows every model of the folder, also those no scene reaches.
        ContentLibrary& content = *engine().content();
        content.ReadEverythingNow();
        ASSERT_TRUE(content.problems().empty()) << content.problems().front().ToString();
        SceneObject* ground = engine().CreateObject("Ground");
        ground->transform().SetLocalScale(vec3(60.0f));
        auto* g = ground->AddComponent<MeshRenderer>();
        g->mesh = PrimitiveMesh::Plane;
        g->material = content.AssetAs<Material>("materials/level_ground.json");
        SceneObject* tile = engine().CreateObject("Tile");
        tile->transform().SetPosition({0, 0.02f, 0});
        tile->transform().SetLocalScale({1.8f, 0.04f, 1.8f});
        auto* t = tile->AddComponent<MeshRenderer>();
        t->mesh = PrimitiveMesh::Box;
        t->material = content.AssetAs<Material>("materials/board_tile_light.json");
    }

    Engine& engine() { return session->engine(); }

    // The models first (towers by kind and level, then the rest of the folder), then the
    // enemies and the princess.
    std::vector<Look> Looks() const {
        ContentLibrary& content = *session->engine().content();
        std::vector<Look> out;
        for (int level = 0; level <= 2; ++level)
            for (const char* stem : kTowerStems) {
                const std::string path = "models/towers/" + std::string(stem) + "_" + std::to_string(level) + ".json";
                out.push_back({path, content.Template(path), false});
            }
        for (const std::string& path : content.TemplatePaths())
            if (path.rfind("models/", 0) == 0 && path.rfind("models/towers/", 0) != 0)
                out.push_back({path, content.Template(path), false});
        const SceneObject* level = content.Template("levels/level_01.json");
        const Transform* princess = level ? level->transform().Find("Princess") : nullptr;
        out.push_back({"levels/level_01.json Princess", princess ? &princess->object() : nullptr, false});
        for (const std::string& path : content.TemplatePaths())
            if (path.rfind("enemies/", 0) == 0 && path.find('/', 8) == std::string::npos)
                out.push_back({path, content.Template(path), true});
        return out;
    }

    Image Shoot(const SceneObject* look, bool facesTheBoard) {
        SceneObject* copy = nullptr;
        if (look) {
            copy = CopyLook(engine(), *look, nullptr);
            copy->transform().SetPosition({0, 0, 0});
            copy->transform().SetEulerAngles({0, facesTheBoard ? 180.0f : 0.0f, 0});
        }
        renderer->Draw(engine());
        Image shot = renderer->ReadPixels();
        if (copy) engine().DestroyImmediate(copy);
        return shot;
    }

    void SetScale(float pixelsPerUnit) {
        const int w = static_cast<int>(std::lround(kCellUnitsWide * pixelsPerUnit));
        const int h = static_cast<int>(std::lround(kCellUnitsHigh * pixelsPerUnit));
        renderer->SetTargetSize(w, h);
        SetGameScreenSize(engine(), {w, h});
    }

    // Every look's shot at this scale, and the gallery of them written to `file`.
    std::vector<Footprint> Gallery(const std::vector<Look>& looks, float pixelsPerUnit, const fs::path& file) {
        SetScale(pixelsPerUnit);
        const Image empty = Shoot(nullptr, false);
        std::vector<Footprint> prints;
        for (const Look& look : looks) prints.push_back(FootprintOf(Shoot(look.source, look.facesTheBoard), empty));

        constexpr int kColumns = 9;
        const int rows = (static_cast<int>(prints.size()) + kColumns - 1) / kColumns;
        Image sheet;
        sheet.width = empty.width * kColumns;
        sheet.height = empty.height * rows;
        sheet.rgba.resize(static_cast<size_t>(sheet.width) * sheet.height * 4);
        for (size_t i = 0; i < sheet.rgba.size(); i += 4) {  // dark grey where no cell is
            sheet.rgba[i] = sheet.rgba[i + 1] = sheet.rgba[i + 2] = 40;
            sheet.rgba[i + 3] = 255;
        }
        for (size_t k = 0; k < prints.size(); ++k) {
            const int x0 = static_cast<int>(k % kColumns) * empty.width, y0 = static_cast<int>(k / kColumns) * empty.height;
            for (int y = 0; y < empty.height; ++y)
                std::copy_n(prints[k].shot.rgba.begin() + static_cast<ptrdiff_t>(y) * empty.width * 4, empty.width * 4,
                            sheet.rgba.begin() + (static_cast<ptrdiff_t>(y0 + y) * sheet.width + x0) * 4);
        }
        std::string why;
        EXPECT_TRUE(WritePng(file, sheet, why)) << why;
        std::cout << "gallery: " << file.string() << "\n";
        return prints;
    }

    static fs::path BuildDir() { return fs::path(MK_BINARY).parent_path().parent_path(); }

    static Window* window;
    static std::string windowProblem;
    std::unique_ptr<app::GameSession> session;
    Renderer* renderer = nullptr;
    Camera* camera = nullptr;
};

Window* ModelGallery::window = nullptr;
std::string ModelGallery::windowProblem;

TEST_F(ModelGallery, EveryModelShowsAndNoTwoLookAlikeAtPhoneSize) {
    const std::vector<Look> looks = Looks();
    for (const Look& look : looks) {
        ASSERT_NE(look.source, nullptr) << "no model " << look.label;
        std::string offender;
        if (look.label.rfind("models/", 0) == 0) {
            EXPECT_TRUE(OnlyLooks(*look.source, offender))
                << look.label << ": '" << offender << "' carries more than a mesh renderer";
        }
    }
    Gallery(looks, 3.0f * kPhonePixelsPerUnit, BuildDir() / "model_gallery_large.png");
    const std::vector<Footprint> prints = Gallery(looks, kPhonePixelsPerUnit, BuildDir() / "model_gallery.png");

    std::map<std::string, size_t> index;
    for (size_t i = 0; i < looks.size(); ++i) {
        index[looks[i].label] = i;
        // A unit figure alone is about 25 x 50 pixels on the phone.
        EXPECT_GT(prints[i].area, 400) << looks[i].label << " barely shows";
    }
    for (size_t i = 0; i < looks.size(); ++i)
        for (size_t j = i + 1; j < looks.size(); ++j)
            EXPECT_GT(Unlikeness(prints[i], prints[j]), 0.2f) << looks[i].label << " looks like " << looks[j].label;

    // What a player must tell apart at a glance: their knight, the giant, the princess and a
    // cannon tower. Most of their pixels differ; and the three figures, one from each side of
    // the fight, differ in their overall colour too.
    struct Telling {
        const char* label;
        bool figure;
    };
    const Telling telling[] = {{"models/units/knight.json", true},
                               {"enemies/rock_man.json", true},
                               {"levels/level_01.json Princess", true},
                               {"models/towers/cannon_0.json", false}};
    for (const Telling& a : telling)
        for (const Telling& b : telling) {
            if (std::string(a.label) >= b.label) continue;
            ASSERT_TRUE(index.count(a.label) && index.count(b.label));
            const Footprint& fa = prints[index[a.label]];
            const Footprint& fb = prints[index[b.label]];
            EXPECT_GT(Unlikeness(fa, fb), 0.8f) << a.label << " and " << b.label;
            if (a.figure && b.figure) {
                EXPECT_GT(glm::length(fa.meanColor - fb.meanColor), 0.15f)
                    << a.label << " and " << b.label << " share a colour";
            }
        }
}

TEST_F(ModelGallery, EachUpgradeLevelStandsTallerAndCoversMoreThanTheOneBelow) {
    std::vector<Look> looks;
    ContentLibrary& content = *engine().content();
    for (const char* stem : kTowerStems)
        for (int level = 0; level <= 2; ++level) {
            const std::string path = "models/towers/" + std::string(stem) + "_" + std::to_string(level) + ".json";
            ASSERT_NE(content.Template(path), nullptr) << path;
            looks.push_back({path, content.Template(path), false});
        }
    SetScale(kPhonePixelsPerUnit);
    const Image empty = Shoot(nullptr, false);
    for (size_t k = 0; k < looks.size(); k += 3) {
        SCOPED_TRACE(looks[k].label);
        Footprint previous = FootprintOf(Shoot(looks[k].source, false), empty);
        for (size_t level = 1; level <= 2; ++level) {
            Footprint next = FootprintOf(Shoot(looks[k + level].source, false), empty);
            EXPECT_GE(next.top, previous.top + 6) << "level " << level << " is not taller";
            EXPECT_GT(next.area, previous.area * 6 / 5) << "level " << level << " is not bigger";
            EXPECT_GT(Unlikeness(previous, next), 0.4f) << "level " << level << " hardly changes";
            previous = std::move(next);
        }
    }
}

}  // namespace
}  // namespace mk
