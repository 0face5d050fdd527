/*
 * Turns canvas trees into rectangles, a draw list and pointer events. Placements are computed on
 * demand from the canvas down, each child inside its parent's, and the same walk over the canvases
 * serves drawing, hit testing and lookup by name, so what is drawn last is also what is hit first.
 * Each frame PointerEvents finds the element under the pointer, climbs to the one that takes
 * events, and compares it with hovered_ and pressed_ to decide on enter, press and click. The
 * canvas list is kept up to date by the activation hooks, while its order is worked out afresh for
 * each walk.
 */
#include "platform/ui.h"

#include <algorithm>

#include "platform/camera.h"
#include "platform/input.h"
#include "platform/reflect.h"

namespace mk {

// ---- components -------------------------------------------------------------------------------

void Canvas::Reflect(TypeBuilder<Canvas>& b) {
    b.Field("referenceResolution", &Canvas::referenceResolution).Field("sortOrder", &Canvas::sortOrder);
}

// Takes the smaller of the two axis ratios, so neither axis of the reference overflows the screen.
// A 1080 x 1920 reference on a 540 x 1200 screen gives min(0.5, 0.625) = 0.5. A zero or negative
// size on either side gives 1, which also keeps the division in Size away from zero.
float Canvas::ScaleFactor(const vec2& reference, const vec2& screen) {
    if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
    return std::min(screen.x / reference.x, screen.y / reference.y);
}

// Dividing the screen by the scale lets the axis with room to spare grow: 540 x 1200 at 0.5 is a
// canvas of 1080 x 2400. With no usable screen size the canvas is just its reference.
vec2 Canvas::Size(const vec2& reference, const vec2& screen) {
    if (screen.x <= 0 || screen.y <= 0) return reference;
    return screen / ScaleFactor(reference, screen);
}

vec2 Canvas::screenSize() const {
    if (const UiModule* ui = engine().module<UiModule>()) return ui->screenSize();
    return referenceResolution;
}

vec2 Canvas::ScreenToCanvas(const vec2& p) const {
    const float s = scaleFactor();
    return s > 0 ? p / s : p;
}

void UIImage::Reflect(TypeBuilder<UIImage>& b) {
    b.Field("sprite", &UIImage::sprite).Media(MediaKind::Png)
        .Field("color", &UIImage::color)
        .Field("fillAmount", &UIImage::fillAmount)
        .Field("raycastTarget", &UIImage::raycastTarget);
}

void UIText::Reflect(TypeBuilder<UIText>& b) {
    b.Field("text", &UIText::text)
        .Field("fontSize", &UIText::fontSize)
        .Field("color", &UIText::color)
        .Field("alignment", &UIText::alignment)
        .Field("raycastTarget", &UIText::raycastTarget);
}

// Relies on the enumerators running row by row, three to a row, from the top. Left is 3, so column
// 0 and row 1 give (0, 0.5); BottomRight is 8, so column 2 and row 2 give (1, 0). Reordering the
// enum would break this.
vec2 UIText::AlignmentPoint(TextAlignment a) {
    const int i = static_cast<int>(a);
    const int column = i % 3;  // left, centre, right
    const int row = i / 3;     // top, middle, bottom
    return {column * 0.5f, 1.0f - row * 0.5f};
}

void UIButton::Reflect(TypeBuilder<UIButton>& b) {
    b.Field("interactable", &UIButton::interactable).Field("onClick", &UIButton::onClick);
}

// Ids count up from 1 and are not reused after a removal, so removing an id a second time finds
// nothing and does nothing.
UIButton::ListenerId UIButton::AddListener(std::function<void()> fn) {
    const ListenerId id = nextListener_++;
    listeners_.emplace_back(id, std::move(fn));
    return id;
}

void UIButton::RemoveListener(ListenerId id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void UIButton::Click() {
    if (!interactable || !isActiveAndEnabled()) return;
    // Copies: a call may add or remove listeners, or change the list, while this click runs.
    const CallbackList list = onClick;
    // Because the copy is what runs, a listener removed during this click is still called once,
    // and one added during it waits for the next click.
    const auto listeners = listeners_;
    list.Invoke(engine());
    for (const auto& l : listeners)
        if (l.second) l.second();
}

// ---- placement --------------------------------------------------------------------------------

vec2 UiPlacement::FromCanvas(const vec2& p) const {
    // The inverse of ToCanvas, axis by axis. An axis scaled to zero has no inverse, since all its
    // points land on one spot, so the rect's centre stands in for it.
    return {scale.x != 0 ? (p.x - offset.x) / scale.x : rect.center().x,
            scale.y != 0 ? (p.y - offset.y) / scale.y : rect.center().y};
}

// A negative scale mirrors the corners, so they are sorted again: x from 0 to 100 with scale -1
// and offset 100 maps to 100 and 0, and comes out as 0 to 100.
PixelRect UiPlacement::canvasRect() const {
    const vec2 a = ToCanvas(rect.min);
    const vec2 b = ToCanvas(rect.max);
    return {glm::min(a, b), glm::max(a, b)};
}

namespace {

vec2 ScreenOf(const Engine& engine, const vec2& fallback) {
    if (const UiModule* ui = engine.module<UiModule>()) return ui->screenSize();
    return fallback;
}

const vec2 kReference{1080.0f, 1920.0f};

// Scale 1 and offset 0 stay at their defaults, so at the root layout space and canvas pixels are
// the same.
UiPlacement RootPlacement(const vec2& canvasSize) {
    UiPlacement p;
    p.rect = {vec2(0.0f), canvasSize};
    p.pivotPoint = canvasSize * 0.5f;
    return p;
}

// Lays the object out in its parent's rect, then adds its local scale to the map. Without a UIRect
// it fills the parent's rect and scales about the centre.
UiPlacement ChildPlacement(const UiPlacement& parent, const SceneObject& o) {
    UiPlacement p;
    const UIRect* r = o.GetComponent<UIRect>();
    p.rect = r ? r->RectIn(parent.rect) : parent.rect;
    if (r && r->followTransform) {
        // Placed by its transform: the world position is the pivot point in canvas pixels.
        const vec2 pivotPoint = parent.FromCanvas(vec2(o.transform().position()));
        // Keeps the size from the layout and moves only the position, so that the pivot lands on
        // the transform's point.
        p.rect = PixelRect::FromMinSize(pivotPoint - r->pivot * p.rect.size(), p.rect.size());
    }
    p.pivotPoint = p.rect.PointAt(r ? r->pivot : vec2(0.5f));
    const vec2 s(o.transform().localScale());
    p.scale = parent.scale * s;
    // Scaling about the pivot sends q to pivot + s * (q - pivot), and the parent's map is applied
    // to that; this is the constant part of the result. Under an unscaled parent, s = 0.5 and a
    // pivot at 200 give offset 100, so 200 stays at 200 and 300 moves to 250.
    p.offset = parent.offset + parent.scale * (vec2(1.0f) - s) * p.pivotPoint;
    return p;
}

UiPlacement RootFor(const SceneObject& o, const Canvas* canvas) {
    return RootPlacement(canvas ? canvas->size() : Canvas::Size(kReference, ScreenOf(o.engine(), kReference)));
}

// The placement of `o`: its canvas's root placement (or the default one above the top of a
// tree with no canvas), then each object below it down to `o` placed in its parent's.
UiPlacement PlaceDownTo(const SceneObject& o) {
    // The recursion ends at the nearest object with a canvas, starting with `o` itself, so
    // transforms above that canvas have no effect on the placement.
    if (const Canvas* c = o.GetComponent<Canvas>()) return RootFor(o, c);
    const Transform* parent = o.transform().parent();
    return ChildPlacement(parent ? PlaceDownTo(parent->object()) : RootFor(o, nullptr), o);
}

// One active, enabled graphic that wants the pointer is enough; its other graphics may have
// raycastTarget off.
bool Raycastable(const SceneObject& o) {
    for (const auto& c : o.components()) {
        if (const auto* img = dynamic_cast<const UIImage*>(c.get())) {
            if (img->raycastTarget && img->isActiveAndEnabled()) return true;
        } else if (const auto* txt = dynamic_cast<const UIText*>(c.get())) {
            if (txt->raycastTarget && txt->isActiveAndEnabled()) return true;
        }
    }
    return false;
}

// Handlers can add or remove components while events are being sent, so the senders loop over this
// list of Refs instead of the live one, and test each for null and for activity just before its
// call.
std::vector<Ref<Component>> Snapshot(const SceneObject& o) {
    std::vector<Ref<Component>> out;
    for (const auto& c : o.components()) out.emplace_back(c.get());
    return out;
}

template <class Fn>
void SendToAll(SceneObject& target, Fn fn) {
    for (const Ref<Component>& r : Snapshot(target))
        if (Component* c = r.get(); c && c->isActiveAndEnabled()) fn(*c);
}

// Both passes use one snapshot taken before any handler runs: buttons first, then everything else.
// A component that a button's handler adds misses this click, and one it switches off is passed
// over in the second pass.
void SendClick(SceneObject& target) {
    const std::vector<Ref<Component>> comps = Snapshot(target);
    for (const Ref<Component>& r : comps)
        if (auto* b = dynamic_cast<UIButton*>(r.get()); b && b->isActiveAndEnabled())
            GuardedCall(*b, "OnPointerClick", [&] { b->OnPointerClick(); });
    for (const Ref<Component>& r : comps) {
        Component* c = r.get();
        if (c && !dynamic_cast<UIButton*>(c) && c->isActiveAndEnabled())
            GuardedCall(*c, "OnPointerClick", [&] { c->OnPointerClick(); });
    }
}

}  // namespace

UiPlacement PlacementOf(const SceneObject& element) { return PlaceDownTo(element); }

// A canvas, or an object with no parent, has no parent rect to be laid out in, so it gets the root
// placement.
UiPlacement ParentPlacementOf(const SceneObject& element) {
    const Transform* parent = element.transform().parent();
    if (element.GetComponent<Canvas>() || !parent) return RootFor(element, element.GetComponent<Canvas>());
    return PlacementOf(parent->object());
}

float CanvasScaleOf(const SceneObject& element) {
    if (const Canvas* c = element.GetComponentInParent<Canvas>()) return c->scaleFactor();
    return Canvas::ScaleFactor(kReference, ScreenOf(element.engine(), kReference));
}

PixelRect ScreenRectOf(const SceneObject& element) {
    const PixelRect r = PlacementOf(element).canvasRect();
    const float s = CanvasScaleOf(element);
    return {r.min * s, r.max * s};
}

// ---- the module -------------------------------------------------------------------------------

struct UiModule::CanvasEntry {
    Canvas* canvas;
    SceneObject* object;
    // Compared as a whole to put canvases in hierarchy order.
    std::vector<uint64_t> place;  // root's id, then sibling indices down to the canvas
};

UiModule::UiModule(Engine& engine) : engine_(engine) {
    // Canvases that were up before the module joined; the hooks bring the later ones.
    for (Canvas* c : engine.FindComponents<Canvas>())
        if (c->isActiveAndEnabled()) canvases_.emplace_back(c);
}

// By sort order, then in hierarchy order: roots in the order they were made (their ids rise
// with it), a parent before its children, earlier siblings first.
std::vector<UiModule::CanvasEntry> UiModule::Canvases() const {
    std::vector<CanvasEntry> out;
    out.reserve(canvases_.size());
    for (const Ref<Canvas>& r : canvases_) {
        Canvas* c = r.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        CanvasEntry e{c, &c->object(), {}};
        const Transform* t = &c->transform();
        // The indices are gathered from the canvas upwards with the root's id last, then reversed,
        // so that the comparison starts at the root.
        for (; t->parent(); t = t->parent()) e.place.push_back(t->SiblingIndex());
        e.place.push_back(t->object().InstanceId());
        std::reverse(e.place.begin(), e.place.end());
        out.push_back(std::move(e));
    }
    std::sort(out.begin(), out.end(), [](const CanvasEntry& a, const CanvasEntry& b) {
        if (a.canvas->sortOrder != b.canvas->sortOrder) return a.canvas->sortOrder < b.canvas->sortOrder;
        // Vectors compare element by element and a prefix comes first, so {7} sorts before {7, 0,
        // 2}, which sorts before {7, 1}: a canvas precedes those nested in it.
        return a.place < b.place;
    });
    return out;
}

// Visits an object before its children, which is what makes the order a drawing order. The caller
// hands in the nearest button from above, and a button on the object itself replaces it for the
// whole subtree.
template <class Visit>
void UiModule::Walk(SceneObject& o, const UiPlacement& placement, const UIButton* button, Visit& visit) const {
    if (const UIButton* b = o.GetComponent<UIButton>()) button = b;
    visit(o, placement, button);
    for (Transform* t : o.transform().children()) {
        SceneObject& child = t->object();
        if (!child.activeInHierarchy()) continue;
        // An active nested canvas has its own entry in the canvas list; walking into it here would
        // visit its elements twice.
        if (const Canvas* c = child.GetComponent<Canvas>(); c && c->isActiveAndEnabled()) continue;  // its own tree
        Walk(child, ChildPlacement(placement, child), button, visit);
    }
}

// The visitor gets (object, canvas, placement, nearest button).
template <class Visit>
void UiModule::ForEachElement(Visit&& visit) const {
    for (const CanvasEntry& e : Canvases()) {
        const Canvas& canvas = *e.canvas;
        const Transform* above = e.object->transform().parent();
        // The walk starts afresh at each canvas, so for a nested one the button above it has to be
        // looked up here, or its elements would not show as dimmed or held with that button.
        const UIButton* button = above ? above->object().GetComponentInParent<UIButton>() : nullptr;
        auto inCanvas = [&](SceneObject& o, const UiPlacement& p, const UIButton* b) { visit(o, canvas, p, b); };
        Walk(*e.object, RootPlacement(canvas.size()), button, inCanvas);
    }
}

std::vector<UiDrawItem> UiModule::DrawList() const {
    std::vector<UiDrawItem> out;
    const Canvas* lastCanvas = nullptr;
    float s = 1.0f;
    ForEachElement([&](SceneObject& o, const Canvas& canvas, const UiPlacement& p, const UIButton* button) {
        // Elements of one canvas arrive together, so its scale is worked out once, when the canvas
        // changes.
        if (&canvas != lastCanvas) {
            lastCanvas = &canvas;
            s = canvas.scaleFactor();
        }
        const PixelRect r = p.canvasRect();
        const PixelRect screen{r.min * s, r.max * s};
        const bool dimmed = button && !button->interactable;
        // Held needs the press to have begun on the button's own object and the pointer to be
        // there still: sliding off ends the held look, and sliding back brings it back until the
        // release.
        const bool held = button && !dimmed && pressed_ && &button->object() == pressed_.get() && hovered_ == pressed_;
        // Two passes put an object's texts after its images whatever the order of its components,
        // so a label on the same object is drawn over its picture.
        for (const auto& c : o.components())
            if (const auto* img = dynamic_cast<const UIImage*>(c.get()); img && img->isActiveAndEnabled())
                out.push_back({&o, &canvas, screen, img, nullptr, s, dimmed, held});
        for (const auto& c : o.components())
            if (const auto* txt = dynamic_cast<const UIText*>(c.get()); txt && txt->isActiveAndEnabled())
                out.push_back({&o, &canvas, screen, nullptr, txt, s, dimmed, held});
    });
    return out;
}

SceneObject* UiModule::ElementAt(const vec2& screenPoint) const {
    SceneObject* top = nullptr;
    const Canvas* lastCanvas = nullptr;
    vec2 point(0.0f);
    ForEachElement([&](SceneObject& o, const Canvas& canvas, const UiPlacement& p, const UIButton*) {
        if (&canvas != lastCanvas) {
            lastCanvas = &canvas;
            // Canvases may have different reference resolutions, so the same screen point is
            // converted again for each: (540, 960) at scale 0.5 is (1080, 1920) in canvas pixels.
            point = canvas.ScreenToCanvas(screenPoint);
        }
        if (!Raycastable(o)) return;
        if (p.canvasRect().Contains(point)) top = &o;  // later is on top
    });
    return top;
}

// Climbs from the hit object to the first one with a component outside the pass-through types.
// Returns null when it gets through the canvas without finding one.
SceneObject* UiModule::EventTargetOf(SceneObject& hit) const {
    for (Transform* t = &hit.transform(); t; t = t->parent()) {
        SceneObject& o = t->object();
        for (const auto& c : o.components()) {
            const TypeInfo& type = c->type();
            const bool drawsOnly = std::any_of(passThrough_.begin(), passThrough_.end(),
                                               [&](const std::string& n) { return type.IsOrDerivesFrom(n); });
            if (!drawsOnly) return &o;
        }
        // Tested after the canvas object's own components, so a canvas that carries something more
        // can still take the events.
        if (o.GetComponent<Canvas>()) break;
    }
    return nullptr;
}

SceneObject* UiModule::EventTargetAt(const vec2& screenPoint) const {
    SceneObject* hit = ElementAt(screenPoint);
    return hit ? EventTargetOf(*hit) : nullptr;
}

void UiModule::PointerEvents(Engine& engine) {
    const InputModule* input = engine.module<InputModule>();
    SceneObject* hit = input && input->pointerPresent() ? ElementAt(input->pointerPosition()) : nullptr;
    // Follows the hit and not the event target, so a plain picture that nobody handles still
    // counts as being over the UI.
    overUi_ = hit != nullptr;
    SceneObject* target = hit ? EventTargetOf(*hit) : nullptr;
    if (!input) return;

    // A new touch comes onto its element even when the last one lifted off that same element.
    if (input->pointerArrived()) hovered_.Reset();
    // Leaving an element sends nothing but does change hovered_, so coming back to it is a new
    // enter. It is set before the handlers run, and they already see the new element through
    // hovered().
    if (target != hovered_.get()) {
        hovered_ = target;
        if (target) SendToAll(*target, [](Component& c) { GuardedCall(c, "OnPointerEnter", [&] { c.OnPointerEnter(); }); });
    }
    // A handler may have destroyed or switched off the target; Refs and the activity checks
    // keep the later steps away from it.
    if (input->pointerPressed()) {
        // Set even when there is no target, so a press on empty space forgets the previous one and
        // its release clicks nothing.
        pressed_ = target;
        if (target && target->activeInHierarchy()) SendToAll(*target, [](Component& c) { GuardedCall(c, "OnPointerPress", [&] { c.OnPointerPress(); }); });
    }
    // Handled after the press, so a tap that goes down and up within one frame still clicks.
    // pressed_ is cleared before the click is sent, so its handlers see no pressed element.
    if (input->pointerReleased()) {
        SceneObject* down = pressed_.get();
        pressed_.Reset();
        if (down && down == target && down->activeInHierarchy()) SendClick(*down);
    }
}

// Forgets the press as well as the hover, so a press begun in the old scene cannot end as a click
// in the next.
void UiModule::SceneUnloading(Engine&) {
    hovered_.Reset();
    pressed_.Reset();
    overUi_ = false;
}

// The walk has no early exit; the test on `found` keeps the first match. With equal names, the
// element on the canvas that draws first wins.
SceneObject* UiModule::FindElement(const std::string& name) const {
    SceneObject* found = nullptr;
    ForEachElement([&](SceneObject& o, const Canvas&, const UiPlacement&, const UIButton*) {
        if (!found && o.name() == name) found = &o;
    });
    return found;
}

std::optional<vec2> UiModule::ScreenCenterOf(const std::string& name) const {
    const SceneObject* o = FindElement(name);
    if (!o) return std::nullopt;
    return ScreenRectOf(*o).center();
}

// Canvases ask for the screen size whenever they need it, but each camera holds its own copy,
// which has to be written here.
void UiModule::SetScreenSize(const vec2& pixels) {
    screenSize_ = pixels;
    for (Camera* c : engine_.FindComponents<Camera>()) c->screenSize = pixels;
}

// A canvas the constructor has already picked up may be announced here too; a second entry would
// draw its elements twice.
void UiModule::ComponentActivated(Component& c) {
    if (auto* camera = dynamic_cast<Camera*>(&c)) camera->screenSize = screenSize_;
    if (auto* canvas = dynamic_cast<Canvas*>(&c))
        if (std::find(canvases_.begin(), canvases_.end(), canvas) == canvases_.end()) canvases_.emplace_back(canvas);
}

// Also clears out entries whose canvas no longer exists.
void UiModule::ComponentDeactivated(Component& c) {
    if (dynamic_cast<Canvas*>(&c))
        std::erase_if(canvases_, [&c](const Ref<Canvas>& r) { return !r || r.get() == &c; });
}

// Calling it again returns the existing module. Input is added first because PointerEvents reads
// it.
UiModule& AddUi(Engine& engine) {
    AddInput(engine);
    if (UiModule* m = engine.module<UiModule>()) return *m;
    return engine.AddModule(std::make_unique<UiModule>(engine));
}

}  // namespace mk
