// The HUD's screens drawn offscreen at phone shapes from 3:4 to 9:21 and read back from the
// pixels, through the UI's own rectangles:
//   - no two visible HUD elements overlap or touch,
//   - every element keeps inside the screen's safe area (clear of a notch and a home bar),
//   - every text stands out from what is drawn behind it (4.5:1, titles 3:1),
//   - the level camera keeps the whole board and the princess on the screen.
//
// An element is a drawn image or text that shows (some alpha, some fill, on the screen). An
// image stretched over its parent is the parent's face, and a text's extent is its ink, found
// by drawing the screen once more without it. Two elements of which one holds the other (by
// those faces) are one thing and are not compared. Not elements: the health bars and the
// tutorial's pointing hand and tap ring, which are drawn over the board or over what they point
// at on purpose. A full-screen backdrop (a modal dialog's dimming) hides what is behind it:
// only what is drawn after the last one counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "board/tile_info.h"
#include "flow/game_manager.h"
#include "flow/game_over_manager.h"
#include "flow/level_complete_manager.h"
#include "platform/by_name_call.h"
#include "platform/camera.h"
#include "platform/renderer.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "presentation/ui_manager.h"
#include "support/game_fixture.h"

namespace mk::game {
namespace {

struct Shape {
    const char* name;
    int width;
    int height;
};
const Shape kShapes[] = {{"3:4", 540, 720}, {"9:16", 540, 960}, {"9:21", 540, 1260}};

// Safe area: a notch or status bar takes about the top 5 % of a tall phone, a home bar the
// bottom 2 %.
constexpr float kTopInset = 0.05f;
constexpr float kBottomInset = 0.02f;
constexpr double kTextContrast = 4.5;
constexpr double kTitleContrast = 3.0;
constexpr float kTitleFontSize = 72.0f;  // reference pixels: headings of the screens

double Luminance(const vec4& c) {
    auto channel = [](float v) {
        return v <= 0.04045f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
double ContrastRatio(const vec4& a, const vec4& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
float Difference(const vec4& a, const vec4& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

bool IsAncestorOrSelf(const SceneObject* a, const SceneObject* b) {
    for (const Transform* t = &b->transform(); t; t = t->parent())
        if (&t->object() == a) return true;
    return false;
}
bool UnderComponent(const SceneObject* o, const char* typeName) {
    for (const Transform* t = &o->transform(); t; t = t->parent())
        if (t->object().FindComponentByTypeName(typeName)) return true;
    return false;
}
// The element an item is the face of: itself, or the parent it is stretched over.
SceneObject* OwnerOf(SceneObject* o) {
    while (Transform* parent = o->transform().parent()) {
        SceneObject& p = parent->object();
        if (p.GetComponent<Canvas>() || !p.GetComponent<UIRect>()) break;
        if (!(ScreenRectOf(*o) == ScreenRectOf(p))) break;
        o = &p;
    }
    return o;
}
PixelRect Intersection(const PixelRect& a, const PixelRect& b) {
    return {glm::max(a.min, b.min), glm::min(a.max, b.max)};
}
std::string Describe(const PixelRect& r) {
    std::ostringstream s;
    s << "(" << r.min.x << ", " << r.min.y << ")-(" << r.max.x << ", " << r.max.y << ")";
    return s.str();
}
std::string PathOf(const SceneObject* o) {
    std::string path = o->name();
    for (const Transform* t = o->transform().parent(); t && !t->object().GetComponent<Canvas>(); t = t->parent())
        path = t->object().name() + "/" + path;
    return path;
}

// Runs a by-name method of a component on a named object; false when there is none.
bool CallOn(Engine& engine, const char* object, const char* type, const char* method) {
    SceneObject* o = engine.FindObject(object);
    Component* c = o ? o->FindComponentByTypeName(type) : nullptr;
    return c && Succeeded(CallByName(*c, method));
}

struct Element {
    SceneObject* object = nullptr;
    SceneObject* owner = nullptr;
    PixelRect rect;  // screen pixels: an image's rect, a text's ink
    UIText* text = nullptr;
    double contrast = 0.0;  // texts: against the pixels behind them
};

class HudLook : public testing::GameFixture {
protected:
    static void SetUpTestSuite() {
        Window::UseOffscreenDriverWithoutDisplay();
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

    // Draws the game at `shape` from the start of the level at `level`; `reach` then takes it
    // to the screen under test (false: that screen is not in this game).
    bool Show(const Shape& shape, int32_t level, const std::function<bool()>& reach) {
        if (!window) {
            ADD_FAILURE() << "no window with a GL context: " << windowProblem;
            return false;
        }
        StoreProgressAt(level);
        RendererOptions ro;
        ro.contentRoot = MK_CONTENT_DIR;
        std::string why;
        auto r = Renderer::Create(ro, why);
        if (!r) {
            ADD_FAILURE() << why;
            return false;
        }
        renderer = &engine().AddModule(std::move(r));
        renderer->SetTargetSize(shape.width, shape.height);
        SetGameScreenSize(engine(), vec2(static_cast<float>(shape.width), static_cast<float>(shape.height)));
        renderer->SetDrawFrames(false);
        StartLevel();
        engine().RunFrames(30);
        if (!reach()) return false;
        engine().RunFrames(150);  // the screen's slides and fades come to rest
        return true;
    }

    Image Draw() {
        renderer->Draw(engine());
        return renderer->ReadPixels();
    }

    // The elements on the screen now, with each text's ink read from the pixels.
    std::vector<Element> Elements(const Image& full) {
        const vec2 screen(static_cast<float>(full.width), static_cast<float>(full.height));
        const PixelRect screenRect{vec2(0.0f), screen};
        std::vector<Element> out;
        for (const UiDrawItem& item : engine().module<UiModule>()->DrawList()) {
            SceneObject* o = item.object;
            if (UnderComponent(o, "HealthBars")) continue;
            const PixelRect r = Intersection(item.screenRect, screenRect);
            if (r.width() <= 0.0f || r.height() <= 0.0f) continue;
            if (item.image) {
                const std::string& sprite = item.image->sprite;
                if (sprite == "sprites/hand.png" || sprite == "sprites/tap_ring.png") continue;
                if (item.image->color.a <= 0.0f || item.image->shownFill() <= 0.0f) continue;
                const bool fullScreen = item.screenRect.min.x <= 0.0f && item.screenRect.min.y <= 0.0f &&
                                        item.screenRect.max.x >= screen.x && item.screenRect.max.y >= screen.y;
                if (fullScreen) {
                    if (item.image->color.a >= 0.5f) out.clear();  // a modal backdrop
                    continue;
                }
                out.push_back({o, OwnerOf(o), r, nullptr, 0.0});
            } else if (item.text && !item.text->text.empty() && item.text->color.a > 0.0f) {
                out.push_back({o, OwnerOf(o), item.screenRect, const_cast<UIText*>(item.text), 0.0});
            }
        }
        for (Element& e : out)
            if (e.text) Measure(e, full);
        std::erase_if(out, [](const Element& e) { return e.rect.width() <= 0.0f; });
        return out;
    }

    // A text's ink (the pixels that change when it is not drawn) and its contrast against what
    // is behind it: the colour of its fully covered pixels against the colour without the text
    // at each pixel of its ink; the 10th percentile, so a few pixels at the edge of a 3D shape
    // behind do not decide it.
    void Measure(Element& e, const Image& full) {
        const float alpha = e.text->color.a;
        e.text->color.a = 0.0f;
        const Image without = Draw();
        e.text->color.a = alpha;
        struct Ink {
            float coverage;
            vec4 drawn, behind;
        };
        std::vector<Ink> inks;
        float most = 0.0f;
        PixelRect ink{vec2(1e9f), vec2(-1e9f)};
        for (int y = 0; y < full.height; ++y)
            for (int x = 0; x < full.width; ++x) {
                const vec4 a = full.PixelAt(x, y), b = without.PixelAt(x, y);
                const float d = Difference(a, b);
                if (d <= 0.06f) continue;
                ink.min = glm::min(ink.min, vec2(x, y));
                ink.max = glm::max(ink.max, vec2(x + 1, y + 1));
                inks.push_back({d, a, b});
                most = std::max(most, d);
            }
        e.rect = ink.max.x > ink.min.x ? ink : PixelRect{};
        vec4 face(0.0f);
        int covered = 0;
        for (const Ink& i : inks)
            if (i.coverage >= 0.95f * most) {
                face += i.drawn;
                ++covered;
            }
        if (covered == 0) {
            e.contrast = 1.0;
            return;
        }
        face /= static_cast<float>(covered);
        std::vector<double> ratios;
        for (const Ink& i : inks) ratios.push_back(ContrastRatio(face, i.behind));
        std::sort(ratios.begin(), ratios.end());
        e.contrast = ratios[ratios.size() / 10];
    }

    // Every fault of the screen now, one line each.
    std::vector<std::string> Faults() {
        // The pointing hints pass over the hand and the buttons: texts are read without them.
        std::vector<std::pair<UIImage*, float>> hints;
        for (const UiDrawItem& item : engine().module<UiModule>()->DrawList())
            if (item.image && (item.image->sprite == "sprites/hand.png" || item.image->sprite == "sprites/tap_ring.png")) {
                auto* image = const_cast<UIImage*>(item.image);
                hints.push_back({image, image->color.a});
                image->color.a = 0.0f;
            }
        const Image full = Draw();
        std::vector<Element> elements = Elements(full);
        for (auto& [image, alpha] : hints) image->color.a = alpha;
        std::vector<std::string> faults;
        const float w = static_cast<float>(full.width), h = static_cast<float>(full.height);
        const PixelRect safe{vec2(0.0f, std::floor(h * kBottomInset)), vec2(w, std::ceil(h * (1.0f - kTopInset)))};
        for (size_t i = 0; i < elements.size(); ++i) {
            const Element& a = elements[i];
            if (a.rect.min.x < safe.min.x || a.rect.min.y < safe.min.y || a.rect.max.x > safe.max.x ||
                a.rect.max.y > safe.max.y)
                faults.push_back(PathOf(a.object) + " " + Describe(a.rect) + " leaves the safe area " +
                                 Describe(safe));
            for (size_t j = i + 1; j < elements.size(); ++j) {
                const Element& b = elements[j];
                if (IsAncestorOrSelf(a.owner, b.owner) || IsAncestorOrSelf(b.owner, a.owner)) continue;
                const PixelRect grownA{a.rect.min - 1.0f, a.rect.max + 1.0f};
                const PixelRect cut = Intersection(grownA, b.rect);
                if (cut.width() > 0.0f && cut.height() > 0.0f)
                    faults.push_back(PathOf(a.object) + " " + Describe(a.rect) + " overlaps " + PathOf(b.object) +
                                     " " + Describe(b.rect));
            }
        }
        for (Element& e : elements) {
            if (!e.text) continue;
            const bool title = e.text->fontSize >= kTitleFontSize;
            const double need = title ? kTitleContrast : kTextContrast;
            const double got = e.contrast;
            if (got < need) {
                std::ostringstream s;
                s.precision(2);
                s << std::fixed << "\"" << e.text->text << "\" (" << PathOf(e.object) << ") at " << got
                  << ":1, needs " << need << ":1";
                faults.push_back(s.str());
            }
        }
        Camera* camera = GameManager::instance ? GameManager::instance->mainCamera.get() : nullptr;
        if (!camera) {
            faults.push_back("the level has no camera");
            return faults;
        }
        // Every corner of every tile, and the princess from her feet to her head.
        std::vector<std::pair<const SceneObject*, vec3>> framed;
        for (TileInfo* tile : engine().FindComponents<TileInfo>()) {
            const Transform& t = tile->object().transform();
            const vec3 half = t.lossyScale() * 0.5f;
            for (float sx : {-1.0f, 1.0f})
                for (float sz : {-1.0f, 1.0f}) framed.push_back({&tile->object(), t.position() + vec3(sx * half.x, 0, sz * half.z)});
        }
        if (SceneObject* princess = engine().FindObject("Princess"))
            for (float up : {0.0f, 2.0f}) framed.push_back({princess, princess->transform().position() + vec3(0, up, 0)});
        if (framed.size() < 5) faults.push_back("no board or no princess to frame");
        for (const auto& [o, at] : framed) {
            const vec3 p = camera->WorldToScreenPoint(at);
            if (p.z <= 0.0f || p.x < 0.0f || p.y < 0.0f || p.x > w || p.y > h)
                faults.push_back(o->name() + " is off the screen at (" + std::to_string(static_cast<int>(p.x)) + ", " +
                                 std::to_string(static_cast<int>(p.y)) + ")");
        }
        return faults;
    }

    void ExpectClean(const Shape& shape, const char* screen) {
        const std::vector<std::string> faults = Faults();
        std::string all;
        for (const std::string& f : faults) all += "\n  " + f;
        EXPECT_TRUE(faults.empty()) << screen << " at " << shape.name << ":" << all;
    }

    static inline Window* window = nullptr;
    static inline std::string windowProblem;
    Renderer* renderer = nullptr;
};

struct HudScreen {
    const char* name;
    int32_t level;
    std::function<bool(Engine&)> reach;
};

const HudScreen kScreens[] = {
    {"the main menu with the hand", 1, [](Engine&) { return true; }},
    {"the fight", 2,
     [](Engine&) {
         GameManager::instance->GameStart();
         return true;
     }},
    {"level complete with the shop", 2,
     [](Engine&) {
         GameManager::instance->GameStart();
         GameManager::instance->levelCompleteManager->LevelComplete(0.0f);
         return true;
     }},
    {"game over with the shop", 2,
     [](Engine&) {
         GameManager::instance->GameStart();
         GameManager::instance->gameOverManager->GameOver(0.0f);
         return true;
     }},
    {"the pause menu", 2, [](Engine& e) { return CallOn(e, "PauseControls", "PauseMenu", "Pause"); }},
    {"the settings", 2,
     [](Engine& e) {
         return CallOn(e, "PauseControls", "PauseMenu", "Pause") &&
                CallOn(e, "PauseControls", "PauseMenu", "OpenSettings");
     }},
};

class HudScreens : public HudLook, public ::testing::WithParamInterface<std::tuple<Shape, HudScreen>> {};

TEST_P(HudScreens, ElementsApartInsideTheSafeAreaAndTextsReadable) {
    const auto& [shape, screen] = GetParam();
    bool reached = false;
    if (!Show(shape, screen.level, [&] { return reached = screen.reach(engine()); })) {
        if (!reached && !HasFailure()) GTEST_SKIP() << screen.name << " is not in this game";
        return;
    }
    ExpectClean(shape, screen.name);
}

std::string ScreenCaseName(const ::testing::TestParamInfo<std::tuple<Shape, HudScreen>>& info) {
    std::string name = std::string(std::get<1>(info.param).name) + " " + std::get<0>(info.param).name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(AtPhoneShapes, HudScreens,
                         ::testing::Combine(::testing::ValuesIn(kShapes), ::testing::ValuesIn(kScreens)),
                         ScreenCaseName);

}  // namespace
}  // namespace mk::game
