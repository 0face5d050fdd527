#pragma once
// The UI toolkit: canvases of UI elements laid out in reference pixels, images, text labels,
// buttons, and the pointer events the UI module sends to the element under the pointer.
//
// Canvas. A canvas is the root of a UI tree and covers the whole screen. It is laid out in
// pixels of its reference resolution (1080 x 1920, portrait) and scaled to the screen by
//     scale = min(screen.x / reference.x, screen.y / reference.y)
// so the whole reference area always fits on the screen and keeps its shape; on a screen of
// another shape the canvas is that much longer in the other direction (a taller phone gets a
// 1080-wide canvas more than 1920 high), and elements anchored to the edges follow them.
// Canvas pixels and screen pixels both have their origin bottom-left, y up.
//
// Drawing order. Canvases draw by sort order, then in hierarchy order. Inside a canvas,
// parents draw before their children and earlier siblings before later ones, so later
// siblings and deeper children are on top.
//
// Pointer events. Each frame, after physics, the UI module finds the topmost raycast target
// under the pointer: an active, enabled image with raycastTarget set (texts only when their
// raycastTarget is set; it is off by default so labels never catch the pointer). The element
// that gets the events is that object, or, if it only draws (it has nothing but rect, image
// and text components), its nearest ancestor that does more, up to the canvas. That element
//   - gets OnPointerEnter when the pointer comes onto it (a finger that touches down comes
//     onto what it touches, even if its last touch lifted off the same element),
//   - gets OnPointerPress when the pointer goes down on it,
//   - gets a click when the pointer goes up on the element it went down on: its buttons run
//     their click lists and listeners first (when interactable), then OnPointerClick of its
//     other components.
// Events reach only active, enabled components.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/callbacks.h"
#include "platform/engine.h"
#include "platform/ui_rect.h"

namespace mk {

class Canvas : public Component {
    MK_TYPE(Canvas)
public:
    vec2 referenceResolution{1080.0f, 1920.0f};
    int32_t sortOrder = 0;  // higher draws on top

    // The rule above, on its own.
    static float ScaleFactor(const vec2& reference, const vec2& screen);
    static vec2 Size(const vec2& reference, const vec2& screen);  // canvas pixels

    vec2 screenSize() const;  // the UI module's screen, or the reference without one
    float scaleFactor() const { return ScaleFactor(referenceResolution, screenSize()); }
    vec2 size() const { return Size(referenceResolution, screenSize()); }
    PixelRect rect() const { return {vec2(0.0f), size()}; }
    vec2 CanvasToScreen(const vec2& p) const { return p * scaleFactor(); }
    vec2 ScreenToCanvas(const vec2& p) const;
};

class UIImage : public Component {
    MK_TYPE(UIImage)
public:
    std::string sprite;  // path under content/; empty: a plain colour
    vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    float fillAmount = 1.0f;  // 0..1 of the image shown, from its left edge
    bool raycastTarget = true;

    float shownFill() const { return Clamp01(fillAmount); }
};

enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

class UIText : public Component {
    MK_TYPE(UIText)
public:
    std::string text;
    float fontSize = 36.0f;  // canvas pixels
    vec4 color{0.0f, 0.0f, 0.0f, 1.0f};
    TextAlignment alignment = TextAlignment::Center;
    bool raycastTarget = false;

    // Where the alignment puts the text in its rect: (0, 0) bottom-left .. (1, 1) top-right.
    static vec2 AlignmentPoint(TextAlignment a);
};

class UIButton : public Component {
    MK_TYPE(UIButton)
public:
    bool interactable = true;
    CallbackList onClick;  // set in content

    using ListenerId = uint64_t;
    // Listeners added in code run after the content list, in the order added.
    ListenerId AddListener(std::function<void()> fn);
    void RemoveListener(ListenerId id);
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }

    // Runs the click list and then the listeners, only while interactable, active and enabled.
    void Click();
    void OnPointerClick() override { Click(); }

private:
    std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
    ListenerId nextListener_ = 1;
};

// Where an element sits: its rect in its own layout space, and the map from that space to
// canvas pixels (the local scales of it and its parents, each about its pivot).
struct UiPlacement {
    PixelRect rect;
    vec2 pivotPoint{0.0f};
    vec2 scale{1.0f};
    vec2 offset{0.0f};

    vec2 ToCanvas(const vec2& p) const { return offset + scale * p; }
    vec2 FromCanvas(const vec2& p) const;
    PixelRect canvasRect() const;
};

// Objects that are not under a canvas are placed as if they were under one of the default
// reference resolution.
UiPlacement PlacementOf(const SceneObject& element);
// The placement the element's own rect is laid out in (its parent's, or its canvas's).
UiPlacement ParentPlacementOf(const SceneObject& element);
float CanvasScaleOf(const SceneObject& element);
PixelRect ScreenRectOf(const SceneObject& element);

// One thing to draw, in drawing order.
struct UiDrawItem {
    SceneObject* object = nullptr;
    const Canvas* canvas = nullptr;
    PixelRect screenRect;
    const UIImage* image = nullptr;  // one of image and text is set
    const UIText* text = nullptr;
    float scale = 1.0f;  // canvas pixels to screen pixels (font sizes)
    bool dimmed = false;  // its nearest button, on it or above it, is not interactable
    bool pressed = false;  // that button is interactable and held down with the pointer on it
};

class UiModule : public EngineModule {
public:
    explicit UiModule(Engine& engine);

    void PointerEvents(Engine&) override;
    void SceneUnloading(Engine&) override;

    // The screen the canvases scale to: the window's drawable size (headless: the reference).
    // Cameras share it (their screen conversions), also those that become active later.
    void SetScreenSize(const vec2& pixels);
    void ComponentActivated(Component& c) override;
    void ComponentDeactivated(Component& c) override;
    vec2 screenSize() const { return screenSize_; }

    // This frame's pointer (as of the UI events, after physics).
    bool pointerOverUi() const { return overUi_; }
    SceneObject* hovered() const { return hovered_.get(); }
    // The element the pointer went down on, until the release.
    SceneObject* pressed() const { return pressed_.get(); }

    // Queries at any screen point.
    SceneObject* ElementAt(const vec2& screenPoint) const;      // topmost raycast target
    SceneObject* EventTargetAt(const vec2& screenPoint) const;  // the element that gets events
    bool IsOverUi(const vec2& screenPoint) const { return ElementAt(screenPoint) != nullptr; }
    std::vector<UiDrawItem> DrawList() const;

    // For play scripts: the first active element of that name under a canvas (hierarchy
    // order), and the centre of its rect on the screen.
    SceneObject* FindElement(const std::string& name) const;
    std::optional<vec2> ScreenCenterOf(const std::string& name) const;

    // Components of this type (or derived from it) let events through to the parent like the
    // drawing components do.
    void LetEventsThrough(const std::string& typeName) { passThrough_.insert(typeName); }
    SceneObject* EventTargetOf(SceneObject& hit) const;

private:
    struct CanvasEntry;
    std::vector<CanvasEntry> Canvases() const;
    // Visits every element of every canvas in drawing order, each with its placement and the
    // nearest button on it or above it.
    template <class Visit>
    void ForEachElement(Visit&& visit) const;
    template <class Visit>
    void Walk(SceneObject& o, const UiPlacement& placement, const UIButton* button, Visit& visit) const;

    Engine& engine_;
    // The active, enabled canvases, kept from the activation hooks (in no particular order).
    std::vector<Ref<Canvas>> canvases_;
    vec2 screenSize_{1080.0f, 1920.0f};
    std::set<std::string> passThrough_{"UIRect", "UIImage", "UIText", "Canvas"};
    Ref<SceneObject> hovered_;
    Ref<SceneObject> pressed_;
    bool overUi_ = false;
};

// Adds the UI module (once, with the input module it reads) and returns it.
UiModule& AddUi(Engine& engine);

}  // namespace mk

MK_ENUM_NAMES(mk::TextAlignment, {"TopLeft", 0}, {"Top", 1}, {"TopRight", 2}, {"Left", 3}, {"Center", 4},
              {"Right", 5}, {"BottomLeft", 6}, {"Bottom", 7}, {"BottomRight", 8});
