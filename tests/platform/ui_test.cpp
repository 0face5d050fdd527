// The UI toolkit: rect layout on the canvas, scaling to the screen, which element is under the
// pointer, and the enter / press / click events it gets.
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/reflect.h"

namespace {

using mk::PixelRect;
using mk::SceneObject;
using mk::vec2;
using mk::vec3;
using Events = std::vector<std::string>;

Events g_events;

Events Take() {
    Events out;
    out.swap(g_events);
    return out;
}

// Writes "object:event" for the pointer events it gets; `Note` is reachable by name from a
// button's click list.
class UiProbe : public mk::Component {
    MK_TYPE(UiProbe)
public:
    bool hideOnPress = false;
    void OnPointerEnter() override { g_events.push_back(object().name() + ":enter"); }
    void OnPointerPress() override {
        g_events.push_back(object().name() + ":press");
        if (hideOnPress) object().SetActive(false);
    }
    void OnPointerClick() override { g_events.push_back(object().name() + ":click"); }
    void Note(std::string what) { g_events.push_back("list:" + what); }
};

void UiProbe::Reflect(mk::TypeBuilder<UiProbe>& b) { b.Method("Note", &UiProbe::Note); }

void ExpectRect(const PixelRect& actual, const PixelRect& expected, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.min.x, expected.min.x, 1e-3f);
    EXPECT_NEAR(actual.min.y, expected.min.y, 1e-3f);
    EXPECT_NEAR(actual.max.x, expected.max.x, 1e-3f);
    EXPECT_NEAR(actual.max.y, expected.max.y, 1e-3f);
}

TEST(UiRectLayout, AnchorsPivotAndOffsetsPlaceTheRectInItsParent) {
    const PixelRect parent{{100, 200}, {500, 600}};
    struct Case {
        const char* what;
        vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        PixelRect expected;
    };
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {{250, 375}, {350, 425}}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {{110, 220}, {210, 270}}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {{390, 530}, {490, 580}}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {{110, 220}, {490, 580}}},
        {"bar along the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 80}, {{100, 510}, {500, 590}}},
        {"stretched, pivot bottom-left", {0, 0}, {1, 1}, {0, 0}, {5, 5}, {-10, -10}, {{105, 205}, {495, 595}}},
        {"stretched across the middle", {0.25f, 0.5f}, {0.75f, 0.5f}, {0.5f, 0}, {0, 30}, {20, 60},
         {{190, 430}, {410, 490}}},
        {"off-centre pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.2f, 0.8f}, {10, -10}, {100, 50}, {{290, 350}, {390, 400}}},
    };
    for (const Case& c : cases)
        ExpectRect(mk::UIRect::Layout(parent, c.anchorMin, c.anchorMax, c.pivot, c.anchoredPosition, c.sizeDelta),
                   c.expected, c.what);
}

TEST(UiRectLayout, ContainsIsHalfOpenSoNeighboursNeverShareAPoint) {
    const PixelRect left{{0, 0}, {10, 10}};
    const PixelRect right{{10, 0}, {20, 10}};
    EXPECT_TRUE(left.Contains({0, 0}));
    EXPECT_TRUE(left.Contains({9.99f, 9.99f}));
    EXPECT_FALSE(left.Contains({10, 5}));
    EXPECT_TRUE(right.Contains({10, 5}));
    EXPECT_FALSE(left.Contains({5, 10}));
    EXPECT_FALSE(left.Contains({-0.01f, 5}));
}

TEST(UiCanvas, ScaleKeepsTheWholeReferenceAreaOnScreen) {
    struct Case {
        vec2 screen;
        float scale;
        vec2 canvasSize;
    };
    const Case cases[] = {
        {{1080, 1920}, 1.0f, {1080, 1920}},
        {{540, 960}, 0.5f, {1080, 1920}},
        {{1080, 2340}, 1.0f, {1080, 2340}},       // taller phone: more canvas height
        {{1536, 2048}, 2048.0f / 1920.0f, {1440, 1920}},  // tablet: more canvas width
        {{720, 1280}, 720.0f / 1080.0f, {1080, 1920}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        EXPECT_NEAR(mk::Canvas::ScaleFactor({1080, 1920}, c.screen), c.scale, 1e-5f);
        const vec2 size = mk::Canvas::Size({1080, 1920}, c.screen);
        EXPECT_NEAR(size.x, c.canvasSize.x, 1e-2f);
        EXPECT_NEAR(size.y, c.canvasSize.y, 1e-2f);
    }
}

class UiScene : public ::testing::Test {
protected:
    void SetUp() override {
        mk::RegisterComponent<UiProbe>();
        g_events.clear();
        ui = &mk::AddUi(engine);
        pointer = engine.module<mk::InputModule>()->scripted();
        canvasObject = engine.CreateObject("Canvas");
        canvas = canvasObject->AddComponent<mk::Canvas>();
    }
    void TearDown() override { g_events.clear(); }

    // A centred element with an image, `size` big, its centre `offset` from its parent's centre.
    SceneObject* Element(const std::string& name, SceneObject* parent, vec2 offset, vec2 size) {
        SceneObject* o = engine.CreateObject(name, parent ? parent : canvasObject);
        auto* rect = o->AddComponent<mk::UIRect>();
        rect->anchoredPosition = offset;
        rect->sizeDelta = size;
        o->AddComponent<mk::UIImage>();
        return o;
    }
    std::string NameAt(vec2 p) const {
        SceneObject* o = ui->ElementAt(p);
        return o ? o->name() : "-";
    }

    mk::Engine engine;
    mk::UiModule* ui = nullptr;
    mk::ScriptedPointer* pointer = nullptr;
    SceneObject* canvasObject = nullptr;
    mk::Canvas* canvas = nullptr;
};

TEST_F(UiScene, NestedRectsFollowTheirParentsScaleAndTheScreen) {
    SceneObject* panel = Element("Panel", nullptr, {0, 0}, {400, 400});
    panel->transform().SetLocalScale({0.5f, 0.5f, 1});
    SceneObject* corner = Element("Corner", panel, {0, 0}, {100, 100});
    auto* cornerRect = corner->GetComponent<mk::UIRect>();
    cornerRect->SetAnchors({1, 1}, {1, 1});
    cornerRect->pivot = {1, 1};

    // The panel shrinks about its centre; the corner stays in its shrunken top-right corner.
    ExpectRect(panel->GetComponent<mk::UIRect>()->screenRect(), {{440, 860}, {640, 1060}}, "panel");
    ExpectRect(cornerRect->screenRect(), {{590, 1010}, {640, 1060}}, "corner");

    cornerRect->SetScreenPosition({600, 1000, 7});
    EXPECT_NEAR(cornerRect->anchoredPosition.x, -80.0f, 1e-3f);
    EXPECT_NEAR(cornerRect->anchoredPosition.y, -120.0f, 1e-3f);
    const vec3 at = cornerRect->screenPosition();
    EXPECT_NEAR(at.x, 600.0f, 1e-3f);
    EXPECT_NEAR(at.y, 1000.0f, 1e-3f);
    EXPECT_EQ(at.z, 0.0f);

    // Half the reference size on screen: the same canvas layout at half the pixels. The corner
    // is where it was just moved to (550..600 x 950..1000 on the full-size screen).
    ExpectRect(cornerRect->screenRect(), {{550, 950}, {600, 1000}}, "corner after the move");
    ui->SetScreenSize({540, 960});
    ExpectRect(cornerRect->screenRect(), {{275, 475}, {300, 500}}, "corner on a small screen");
    cornerRect->SetScreenPosition({300, 500, 0});
    EXPECT_NEAR(cornerRect->anchoredPosition.x, -80.0f, 1e-3f);
    EXPECT_NEAR(cornerRect->anchoredPosition.y, -120.0f, 1e-3f);
}

TEST_F(UiScene, EdgeAnchoredElementsFollowTheEdgeOfATallerScreenAndStillCatchThePointer) {
    SceneObject* bar = Element("TopBar", nullptr, {0, -50}, {200, 100});
    auto* rect = bar->GetComponent<mk::UIRect>();
    rect->SetAnchors({0.5f, 1}, {0.5f, 1});
    rect->pivot = {0.5f, 1};

    ui->SetScreenSize({1080, 2340});
    ExpectRect(rect->screenRect(), {{440, 2190}, {640, 2290}}, "full-size tall screen");
    ui->SetScreenSize({540, 1170});
    ExpectRect(rect->screenRect(), {{220, 1095}, {320, 1145}}, "half-size tall screen");
    EXPECT_EQ(NameAt({270, 1120}), "TopBar");
    EXPECT_EQ(NameAt({270, 1150}), "-");
}

TEST_F(UiScene, TopmostElementUnderThePointerWins) {
    SceneObject* back = Element("Back", nullptr, {0, 0}, {0, 0});
    back->GetComponent<mk::UIRect>()->Stretch();
    SceneObject* card = Element("Card", back, {0, 0}, {400, 400});        // 340..740 x 760..1160
    SceneObject* badge = Element("Badge", card, {100, 100}, {100, 100});  // 590..690 x 1010..1110
    SceneObject* overlay = Element("Overlay", nullptr, {-150, 0}, {300, 300});  // 240..540 x 810..1110

    struct Probe {
        vec2 at;
        const char* expected;
    };
    auto check = [&](const char* stage, std::initializer_list<Probe> probes) {
        SCOPED_TRACE(stage);
        for (const Probe& p : probes) EXPECT_EQ(NameAt(p.at), p.expected) << p.at.x << "," << p.at.y;
    };
    check("all shown", {{{10, 10}, "Back"},
                        {{700, 800}, "Card"},
                        {{640, 1060}, "Badge"},     // a child is above its parent
                        {{450, 900}, "Overlay"},    // a later sibling is above the earlier's children
                        {{260, 1500}, "Back"}});

    badge->GetComponent<mk::UIImage>()->raycastTarget = false;
    overlay->SetActive(false);
    check("badge lets the pointer through, overlay hidden", {{{640, 1060}, "Card"}, {{450, 900}, "Card"}});

    card->GetComponent<mk::UIImage>()->SetEnabled(false);
    check("card image off", {{{700, 800}, "Back"}});

    // Another canvas: below this one by sort order although it comes later, then above it.
    SceneObject* other = engine.CreateObject("OtherCanvas");
    auto* otherCanvas = other->AddComponent<mk::Canvas>();
    otherCanvas->sortOrder = -1;
    SceneObject* sheet = Element("Sheet", other, {0, 0}, {0, 0});
    sheet->GetComponent<mk::UIRect>()->Stretch();
    check("other canvas below", {{{10, 10}, "Back"}});
    otherCanvas->sortOrder = 1;
    check("other canvas above", {{{10, 10}, "Sheet"}, {{640, 1060}, "Sheet"}});
}

TEST_F(UiScene, ButtonCallbacksRunBeforeOtherClickHandlersOfItsObject) {
    SceneObject* buy = Element("Buy", nullptr, {0, 0}, {200, 100});
    buy->AddComponent<UiProbe>();  // added before the button on purpose
    auto* button = buy->AddComponent<mk::UIButton>();
    button->onClick.entries.push_back({buy, "UiProbe", "Note", mk::Value(std::string("purchase"))});
    button->AddListener([] { g_events.push_back("listener"); });

    pointer->Tap({540, 960});
    engine.Frame();
    EXPECT_EQ(Take(), (Events{"Buy:enter", "Buy:press"}));
    engine.Frame();
    EXPECT_EQ(Take(), (Events{"list:purchase", "listener", "Buy:click"}));
    engine.RunFrames(3);
    EXPECT_TRUE(Take().empty());
}

TEST_F(UiScene, NoClickUnlessPressAndReleaseHappenOnTheSameElement) {
    SceneObject* a = Element("A", nullptr, {-300, 0}, {200, 200});
    SceneObject* b = Element("B", nullptr, {300, 0}, {200, 200});
    int clicksA = 0, clicksB = 0;
    a->AddComponent<mk::UIButton>()->AddListener([&] { ++clicksA; });
    b->AddComponent<mk::UIButton>()->AddListener([&] { ++clicksB; });
    a->AddComponent<UiProbe>();
    b->AddComponent<UiProbe>();
    const vec2 onA{240, 960}, onB{840, 960}, nowhere{540, 300};

    pointer->Press(onA).MoveTo(onB).Release();
    engine.RunFrames(3);
    EXPECT_EQ(Take(), (Events{"A:enter", "A:press", "B:enter"}));
    EXPECT_EQ(clicksA + clicksB, 0);

    pointer->Press(nowhere).MoveTo(onA).Release();
    engine.RunFrames(3);
    EXPECT_EQ(Take(), (Events{"A:enter"}));
    EXPECT_EQ(clicksA, 0);

    // Leaving and coming back before the release still clicks.
    pointer->Press(onA).MoveTo(nowhere).MoveTo(onA).Release();
    engine.RunFrames(4);
    EXPECT_EQ(Take(), (Events{"A:enter", "A:press", "A:enter", "A:click"}));
    EXPECT_EQ(clicksA, 1);
    EXPECT_EQ(clicksB, 0);
}

TEST_F(UiScene, ANonInteractableButtonKeepsItsCallbacksButOtherHandlersStillHearTheClick) {
    SceneObject* ready = Element("Ready", nullptr, {0, 0}, {200, 100});
    auto* button = ready->AddComponent<mk::UIButton>();
    ready->AddComponent<UiProbe>();
    button->onClick.entries.push_back({ready, "UiProbe", "Note", mk::Value(std::string("start"))});
    button->AddListener([] { g_events.push_back("listener"); });

    auto tap = [&] {
        pointer->Tap({540, 960});
        engine.RunFrames(2);
        Events clickEvents;
        for (const std::string& e : Take())
            if (e != "Ready:enter" && e != "Ready:press") clickEvents.push_back(e);
        return clickEvents;
    };
    button->interactable = false;
    EXPECT_EQ(tap(), (Events{"Ready:click"}));
    button->interactable = true;
    button->SetEnabled(false);
    EXPECT_EQ(tap(), (Events{"Ready:click"}));
    button->SetEnabled(true);
    EXPECT_EQ(tap(), (Events{"list:start", "listener", "Ready:click"}));
}

TEST_F(UiScene, EnterComesWhenThePointerArrivesAndPressWhenItGoesDown) {
    SceneObject* a = Element("A", nullptr, {-300, 0}, {200, 200});
    SceneObject* b = Element("B", nullptr, {300, 0}, {200, 200});
    a->AddComponent<UiProbe>();
    b->AddComponent<UiProbe>();
    const vec2 onA{240, 960}, alsoOnA{260, 980}, onB{840, 960};

    // A mouse hovers: one enter per arrival, none while it moves about inside.
    pointer->SetLeavesOnRelease(false);
    pointer->MoveTo(onA).MoveTo(alsoOnA).MoveTo(onB).MoveTo(onA);
    engine.RunFrames(4);
    EXPECT_EQ(Take(), (Events{"A:enter", "B:enter", "A:enter"}));
    pointer->Press(onA).Release().Press(onA).Release();
    engine.RunFrames(4);
    EXPECT_EQ(Take(), (Events{"A:press", "A:click", "A:press", "A:click"}));

    // A finger lifts off the screen after each tap, so each tap comes in again.
    pointer->SetLeavesOnRelease(true);
    pointer->Tap(onB).Wait(1).Tap(onB);
    engine.RunFrames(5);
    EXPECT_EQ(Take(), (Events{"B:enter", "B:press", "B:click", "B:enter", "B:press", "B:click"}));
}

TEST_F(UiScene, DecorationsPassTheirEventsToTheElementThatHandlesThem) {
    SceneObject* hand = Element("HandButton", nullptr, {0, 0}, {300, 300});
    hand->AddComponent<UiProbe>();
    int clicks = 0;
    hand->AddComponent<mk::UIButton>()->AddListener([&] { ++clicks; });
    Element("Icon", hand, {0, 50}, {100, 100});  // 490..590 x 960..1060, a raycast image
    SceneObject* label = engine.CreateObject("Count", hand);
    label->AddComponent<mk::UIRect>()->sizeDelta = {300, 60};  // 390..690 x 930..990
    label->AddComponent<mk::UIText>()->raycastTarget = true;

    EXPECT_EQ(NameAt({540, 1040}), "Icon");
    EXPECT_EQ(NameAt({400, 950}), "Count");
    EXPECT_EQ(ui->EventTargetAt({540, 1040}), hand);
    EXPECT_EQ(ui->EventTargetAt({400, 950}), hand);

    pointer->Press({540, 1040}).MoveTo({400, 950}).Release();
    engine.RunFrames(3);
    EXPECT_EQ(Take(), (Events{"HandButton:enter", "HandButton:press", "HandButton:click"}));
    EXPECT_EQ(clicks, 1);

    // An element with a component of its own takes the events itself.
    SceneObject* flag = Element("Flag", hand, {100, -100}, {60, 60});
    flag->AddComponent<UiProbe>();
    EXPECT_EQ(ui->EventTargetAt({640, 860}), flag);
}

TEST_F(UiScene, HandlersThatHideOrDestroyTheirElementEndTheClick) {
    SceneObject* shy = Element("Shy", nullptr, {-300, 0}, {200, 200});
    shy->AddComponent<UiProbe>()->hideOnPress = true;
    SceneObject* doomed = Element("Doomed", nullptr, {300, 0}, {200, 200});
    int doomedClicks = 0;
    doomed->AddComponent<mk::UIButton>()->AddListener([&] { ++doomedClicks; });

    pointer->Tap({240, 960});
    engine.RunFrames(2);
    EXPECT_EQ(Take(), (Events{"Shy:enter", "Shy:press"}));

    pointer->Press({840, 960});
    engine.Frame();
    engine.Destroy(doomed);
    engine.Frame();  // the destruction lands at the end of this frame
    pointer->Release();
    engine.RunFrames(2);
    EXPECT_EQ(doomedClicks, 0);
    EXPECT_EQ(ui->ElementAt({840, 960}), nullptr);
}

TEST_F(UiScene, PlayScriptsFindElementsByNameAndSeeWhetherThePointerIsOverUi) {
    SceneObject* dialog = Element("Dialog", nullptr, {0, 400}, {600, 400});
    SceneObject* next = Element("NextBtn", dialog, {150, -100}, {200, 100});
    int clicks = 0;
    next->AddComponent<mk::UIButton>()->AddListener([&] { ++clicks; });
    dialog->SetActive(false);
    EXPECT_EQ(ui->FindElement("NextBtn"), nullptr);
    EXPECT_FALSE(ui->ScreenCenterOf("NextBtn").has_value());

    dialog->SetActive(true);
    EXPECT_EQ(ui->FindElement("NextBtn"), next);
    const std::optional<vec2> center = ui->ScreenCenterOf("NextBtn");
    ASSERT_TRUE(center.has_value());
    EXPECT_NEAR(center->x, 690.0f, 1e-3f);
    EXPECT_NEAR(center->y, 1260.0f, 1e-3f);

    pointer->Tap(*center).Wait(1).Tap({540, 100});
    engine.Frame();
    EXPECT_TRUE(ui->pointerOverUi());
    EXPECT_EQ(ui->hovered(), next);
    engine.Frame();
    EXPECT_EQ(clicks, 1);
    engine.Frame();  // the finger has lifted
    EXPECT_FALSE(ui->pointerOverUi());
    EXPECT_EQ(ui->hovered(), nullptr);
    engine.Frame();  // a touch on the board, away from the dialog
    EXPECT_FALSE(ui->pointerOverUi());
}

// Canvases of one sort order stack in hierarchy order however they came up: roots in the order
// they were made, a canvas inside another above the whole of it, and a canvas switched off and
// on again back in its old place rather than on top.
TEST_F(UiScene, CanvasesOfOneSortOrderStackInHierarchyOrder) {
    auto sheetOn = [&](SceneObject* canvasHolder, const std::string& name) {
        SceneObject* sheet = Element(name, canvasHolder, {0, 0}, {0, 0});
        sheet->GetComponent<mk::UIRect>()->Stretch();
        return sheet;
    };
    SceneObject* base = sheetOn(canvasObject, "Base");
    SceneObject* early = engine.CreateObject("EarlyRoot");
    SceneObject* late = engine.CreateObject("LateRoot");
    late->AddComponent<mk::Canvas>();
    sheetOn(late, "LateSheet");
    // Its canvas comes up last, but its root was made before the other's.
    SceneObject* earlyHolder = engine.CreateObject("EarlyHolder", early);
    earlyHolder->AddComponent<mk::Canvas>();
    sheetOn(earlyHolder, "EarlySheet");
    EXPECT_EQ(NameAt({10, 10}), "LateSheet");

    late->SetActive(false);
    EXPECT_EQ(NameAt({10, 10}), "EarlySheet");
    late->SetActive(true);
    canvasObject->GetComponent<mk::Canvas>()->SetEnabled(false);
    canvasObject->GetComponent<mk::Canvas>()->SetEnabled(true);
    EXPECT_EQ(NameAt({10, 10}), "LateSheet") << "switched off and on, the first canvas stays at the bottom";

    // A canvas inside the first one: above all of the first, below the later roots.
    SceneObject* inner = engine.CreateObject("Inner", base);
    inner->AddComponent<mk::Canvas>();
    sheetOn(inner, "InnerSheet");
    sheetOn(canvasObject, "BaseTop");  // a later sibling of the inner canvas's parent
    late->SetActive(false);
    earlyHolder->SetActive(false);
    EXPECT_EQ(NameAt({10, 10}), "InnerSheet");
    auto drawOrder = [&] {
        std::vector<std::string> order;
        for (const mk::UiDrawItem& item : ui->DrawList()) order.push_back(item.object->name());
        return order;
    };
    EXPECT_EQ(drawOrder(), (std::vector<std::string>{"Base", "BaseTop", "InnerSheet"}));
    inner->GetComponent<mk::Canvas>()->SetEnabled(false);
    EXPECT_EQ(NameAt({10, 10}), "BaseTop") << "without its canvas it is one more element of the base";
    EXPECT_EQ(drawOrder(), (std::vector<std::string>{"Base", "InnerSheet", "BaseTop"}));
}

TEST(UiCanvases, ThoseUpBeforeTheUiJoinedTheEngineCountAndDestroyedOnesLeave) {
    mk::Engine engine;
    SceneObject* first = engine.CreateObject("First");
    first->AddComponent<mk::Canvas>();
    SceneObject* sheet = engine.CreateObject("Sheet", first);
    sheet->AddComponent<mk::UIRect>()->Stretch();
    sheet->AddComponent<mk::UIImage>();
    mk::UiModule& ui = mk::AddUi(engine);
    SceneObject* hit = ui.ElementAt({10, 10});
    EXPECT_EQ(hit, sheet);

    engine.Destroy(first);
    engine.Frame();
    EXPECT_EQ(ui.ElementAt({10, 10}), nullptr);
    EXPECT_TRUE(ui.DrawList().empty());
}

// An element is drawn dimmed when its nearest button, on it or on an ancestor (also above its
// canvas), cannot be pressed; a pressable button nearer to it wins over one further up.
TEST_F(UiScene, DrawItemsUnderAButtonThatCannotBePressedAreDimmed) {
    SceneObject* panel = Element("Panel", nullptr, {0, 0}, {600, 600});
    auto* panelButton = panel->AddComponent<mk::UIButton>();
    SceneObject* label = engine.CreateObject("Label", panel);
    label->AddComponent<mk::UIRect>();
    label->AddComponent<mk::UIText>()->text = "Buy";
    SceneObject* own = Element("Own", panel, {0, 0}, {100, 100});
    auto* ownButton = own->AddComponent<mk::UIButton>();
    Element("OwnChild", own, {0, 0}, {50, 50});
    Element("Free", nullptr, {0, 300}, {100, 100});
    // A canvas whose holder sits under a button.
    SceneObject* holder = Element("Holder", nullptr, {0, -300}, {100, 100});
    auto* holderButton = holder->AddComponent<mk::UIButton>();
    SceneObject* nested = engine.CreateObject("Nested", holder);
    nested->AddComponent<mk::Canvas>();
    Element("NestedImage", nested, {0, 0}, {10, 10});

    struct Case {
        bool panel, own, holder;
        std::vector<std::string> dimmed;  // in drawing order
    };
    const Case cases[] = {
        {true, true, true, {}},
        {false, true, true, {"Panel", "Label"}},
        {true, false, true, {"Own", "OwnChild"}},
        {false, false, true, {"Panel", "Label", "Own", "OwnChild"}},
        {true, true, false, {"Holder", "NestedImage"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "panel " << c.panel << ", own " << c.own << ", holder " << c.holder);
        panelButton->interactable = c.panel;
        ownButton->interactable = c.own;
        holderButton->interactable = c.holder;
        std::vector<std::string> dimmed;
        for (const mk::UiDrawItem& item : ui->DrawList())
            if (item.dimmed) dimmed.push_back(item.object->name());
        EXPECT_EQ(dimmed, c.dimmed);
    }
}

// A button held down with the pointer on it draws as held, its children too; sliding off it
// lets it go until the pointer comes back, and a locked button never looks held.
TEST_F(UiScene, DrawItemsOfAButtonHeldWithThePointerOnItAreHeld) {
    SceneObject* button = Element("Button", nullptr, {-300, 0}, {200, 200});
    auto* uiButton = button->AddComponent<mk::UIButton>();
    Element("Icon", button, {0, 0}, {50, 50});
    Element("Other", nullptr, {300, 0}, {200, 200})->AddComponent<mk::UIButton>();
    const vec2 onButton{240, 960}, onOther{840, 960}, nowhere{540, 300};
    auto held = [&] {
        std::vector<std::string> names;
        for (const mk::UiDrawItem& item : ui->DrawList())
            if (item.pressed) names.push_back(item.object->name());
        return names;
    };
    const std::vector<std::string> none, buttonAndIcon{"Button", "Icon"};

    pointer->Press(onButton);
    engine.RunFrames(1);
    EXPECT_EQ(held(), buttonAndIcon);
    pointer->MoveTo(onOther);
    engine.RunFrames(1);
    EXPECT_EQ(held(), none);
    pointer->MoveTo(onButton);
    engine.RunFrames(1);
    EXPECT_EQ(held(), buttonAndIcon);
    pointer->Release();
    engine.RunFrames(1);
    EXPECT_EQ(held(), none);

    pointer->Press(nowhere).MoveTo(onButton);
    engine.RunFrames(2);
    EXPECT_EQ(held(), none);  // it went down elsewhere
    pointer->Release();
    engine.RunFrames(1);

    uiButton->interactable = false;
    pointer->Press(onButton);
    engine.RunFrames(1);
    EXPECT_EQ(held(), none);
    EXPECT_EQ(ui->pressed(), button);  // the press still reached it
}

// Cameras convert screen points in the same pixels as the UI, including cameras that appear
// after the screen size was set (a level's camera is cloned when the level starts).
TEST(UiScreenSize, CamerasShareItWhenItChangesAndWhenTheyAppear) {
    mk::Engine engine;
    mk::UiModule& ui = mk::AddUi(engine);
    mk::Camera* early = engine.CreateObject("early")->AddComponent<mk::Camera>();
    ui.SetScreenSize({540.0f, 960.0f});
    EXPECT_EQ(early->screenSize, mk::vec2(540.0f, 960.0f));
    mk::SceneObject* late = engine.CreateObject("late");
    late->SetActive(false);
    mk::Camera* lateCamera = late->AddComponent<mk::Camera>();
    late->SetActive(true);
    EXPECT_EQ(lateCamera->screenSize, mk::vec2(540.0f, 960.0f));
}

}  // namespace
