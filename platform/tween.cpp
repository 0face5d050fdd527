/*
 * Animates positions, rotations, scales and UI anchors over time. The manager's factory methods
 * queue a tween, and Advance steps the queue in start order: once its delay has passed, a tween
 * reads its start values, and each step turns elapsed time into a loop number and a fraction,
 * eases the fraction and writes the result to the target. Ending a tween only marks it finished;
 * Tidy removes it later, when no pass is running, so completions may start or kill tweens in the
 * middle of a pass. Removed tweens are kept for reuse, so a pointer to one must not outlive it.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/scene_object.h"
#include "platform/ui_rect.h"

namespace mk {

namespace {

// Frame times are summed in doubles (60 x 1/60 is not exactly 1), so a tween counts as
// having reached a moment when it is this close to it.
constexpr double kTimeSlack = 1e-7;

constexpr float kPi = std::numbers::pi_v<float>;

// Four parabolas with the same curvature, each meeting the next at height 1. For t = 0.5 the
// second one applies: t becomes about -0.0455, and 7.5625 * t * t + 0.75 gives about 0.766.
float BounceOut(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Blend that lands exactly on `a` at 0 and on `b` at 1.
vec3 Blend(const vec3& a, const vec3& b, float p) { return a * (1.0f - p) + b * p; }

}  // namespace

float Evaluate(Ease ease, float t) {
    // Written as a negation so that NaN also yields 0. With the check below it pins both ends
    // exactly, whatever rounding the curves would add, so a finished tween lands on its end value.
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    constexpr float back = 1.70158f;
    constexpr float backInOut = back * 1.525f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1.0f - (1.0f - t) * (1.0f - t);
        case Ease::InOutQuad: {
            if (t < 0.5f) return 2.0f * t * t;
            const float u = 2.0f - 2.0f * t;
            return 1.0f - u * u / 2.0f;
        }
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            const float u = 2.0f - 2.0f * t;
            return 1.0f - u * u * u / 2.0f;
        }
        case Ease::InSine: return 1.0f - std::cos(t * kPi / 2.0f);
        case Ease::OutSine: return std::sin(t * kPi / 2.0f);
        case Ease::InOutSine: return (1.0f - std::cos(t * kPi)) / 2.0f;
        case Ease::InBack: return (back + 1.0f) * t * t * t - back * t * t;
        // The Back and Elastic curves leave the 0..1 range on purpose: here t = 0.5 gives about
        // 1.088. Whatever consumes the result has to cope with values outside the range.
        case Ease::OutBack: {
            const float u = t - 1.0f;
            return 1.0f + (back + 1.0f) * u * u * u + back * u * u;
        }
        case Ease::InOutBack: {
            if (t < 0.5f) {
                const float u = 2.0f * t;
                return u * u * ((backInOut + 1.0f) * u - backInOut) / 2.0f;
            }
            const float u = 2.0f * t - 2.0f;
            return (u * u * ((backInOut + 1.0f) * u + backInOut) + 2.0f) / 2.0f;
        }
        case Ease::OutBounce: return BounceOut(t);
        case Ease::OutElastic:
            return std::pow(2.0f, -10.0f * t) * std::sin((10.0f * t - 0.75f) * (2.0f * kPi / 3.0f)) +
                   1.0f;
    }
    return t;
}

// What a tween animates. Start values are read by Begin (when the start delay ends).
enum class TweenKind : int { Move, MoveLocal, Rotate, RotateLocal, LookAt, Scale, Punch, Anchor, AnchorY };

// The kind decides which fields count: the anchor kinds use rect and the others object, while
// rotating kinds use the quaternion pair and the rest from and end.
struct Tween::Impl {
    using Kind = TweenKind;

    explicit Impl(Kind k) : kind(k) {}

    Kind kind;
    Ref<SceneObject> object;
    Ref<UIRect> rect;
    float duration = 0;
    vec3 to{0.0f};  // position, Euler angles, look-at point, scale or anchored position (x, y)
    vec3 punch{0.0f};
    int vibrato = 10;
    float elasticity = 1.0f;

    vec3 from{0.0f}, end{0.0f};
    quat fromRot{1, 0, 0, 0}, endRot{1, 0, 0, 0};

    bool rotates() const { return kind == Kind::Rotate || kind == Kind::RotateLocal || kind == Kind::LookAt; }
    Object* target() const {
        if (kind == Kind::Anchor || kind == Kind::AnchorY) return rect.get();
        return object.get();
    }
    // The scene object the animated thing belongs to.
    const SceneObject* owner() const {
        if (kind == Kind::Anchor || kind == Kind::AnchorY) {
            const UIRect* r = rect.get();
            return r ? &r->object() : nullptr;
        }
        return object.get();
    }

    // Dereferences the target, so it must still exist. Reading the start here and not at creation
    // lets a delayed tween continue from wherever the target is by then.
    void Begin() {
        switch (kind) {
            case Kind::Move:
                from = object->transform().position();
                end = to;
                break;
            case Kind::MoveLocal:
                from = object->transform().localPosition();
                end = to;
                break;
            case Kind::Scale:
                from = object->transform().localScale();
                end = to;
                break;
            case Kind::Punch:
                // A punch starts and ends at the current scale; the swing itself is added in
                // Apply.
                from = end = object->transform().localScale();
                break;
            case Kind::Rotate:
                fromRot = object->transform().rotation();
                endRot = QuatFromEuler(to);
                break;
            case Kind::RotateLocal:
                fromRot = object->transform().localRotation();
                endRot = QuatFromEuler(to);
                break;
            case Kind::LookAt: {
                const Transform& tr = object->transform();
                fromRot = tr.rotation();
                const vec3 dir = to - tr.position();
                // Closer than about 1e-6 there is no usable direction, so the current rotation is
                // kept. The direction is fixed here and does not follow later movement of the
                // target.
                endRot = glm::dot(dir, dir) > 1e-12f ? LookRotation(dir) : fromRot;
                break;
            }
            case Kind::Anchor:
                from = vec3(rect->anchoredPosition, 0.0f);
                end = vec3(to.x, to.y, 0.0f);
                break;
            case Kind::AnchorY:
                from = vec3(0.0f, rect->anchoredPosition.y, 0.0f);
                end = vec3(0.0f, to.y, 0.0f);
                break;
        }
    }

    // Shows progress p (eased, may overshoot 0..1) of loop `cycle` of an incremental run
    // (0 for every other run).
    void Apply(int64_t cycle, float p) {
        if (kind == Kind::Punch) {
            // A sine of `vibrato` full swings fades linearly, and elasticity scales only its
            // negative halves. With vibrato 10, q = 0.025 gives 0.975; q = 0.075 gives -0.925, or
            // -0.4625 at elasticity 0.5. At q = 1 the fade is 0, so the scale returns to its
            // start.
            const float q = Clamp01(p);
            float wave = (1.0f - q) * std::sin(2.0f * kPi * static_cast<float>(vibrato) * q);
            if (wave < 0) wave *= elasticity;
            object->transform().SetLocalScale(from + punch * wave);
            return;
        }
        if (rotates()) {
            quat a = fromRot, b = endRot;
            if (cycle != 0) {
                // Later incremental loops go on from where the previous one ended, so the turn of
                // one loop is taken as axis and angle and multiplied by the loop number. A turn
                // from 0 to 90 degrees about an axis runs from 180 to 270 in loop 2.
                quat step = glm::normalize(endRot * glm::inverse(fromRot));
                // q and -q are the same rotation; a non-negative w selects the turn of at most 180
                // degrees. The min below keeps acos from returning NaN when rounding pushes w just
                // above 1.
                if (step.w < 0) step = -step;
                const float angle = 2.0f * std::acos(std::min(step.w, 1.0f));
                const vec3 axis(step.x, step.y, step.z);
                if (angle > 1e-6f && glm::dot(axis, axis) > 0) {
                    const quat turn =
                        glm::angleAxis(angle * static_cast<float>(cycle), glm::normalize(axis));
                    a = turn * fromRot;
                    b = turn * endRot;
                }
            }
            // The ends bypass slerp so they are hit exactly. In between, slerp takes the shorter
            // way round, so a turn from 0 to 270 degrees about one axis goes 90 degrees backwards.
            const quat q = p == 0.0f ? a : p == 1.0f ? b : glm::slerp(a, b, p);
            if (kind == Kind::RotateLocal)
                object->transform().SetLocalRotation(q);
            else
                object->transform().SetRotation(q);
            return;
        }
        vec3 a = from, b = end;
        if (cycle != 0) {
            // Moves the whole span along: from 0 to 5, loop 2 runs from 10 to 15.
            const vec3 shift = (end - from) * static_cast<float>(cycle);
            a += shift;
            b += shift;
        }
        const vec3 v = Blend(a, b, p);
        switch (kind) {
            case Kind::Move: object->transform().SetPosition(v); break;
            case Kind::MoveLocal: object->transform().SetLocalPosition(v); break;
            case Kind::Scale: object->transform().SetLocalScale(v); break;
            case Kind::Anchor: rect->anchoredPosition = vec2(v.x, v.y); break;
            // Writes y alone, which leaves x free for another tween or for layout.
            case Kind::AnchorY: rect->anchoredPosition.y = v.y; break;
            default: break;
        }
    }
};

// Defined here, where Impl is complete, because destroying the owned Impl needs its full type.
Tween::Tween() = default;
Tween::~Tween() = default;
Tween& Tween::operator=(Tween&&) noexcept = default;

Tween& Tween::SetEase(Ease e) {
    ease_ = e;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    delay_ = std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
    // Any negative count means endless, stored as -1, and 0 is raised to 1, so loops_ is never 0.
    loops_ = count < 0 ? -1 : std::max(1, count);
    loopType_ = type;
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    onComplete_ = std::move(fn);
    return *this;
}

bool Tween::Live() const { return !finished_ && impl_->target() != nullptr; }

// A scene object and the UI rect on it are one target: pausing or killing either reaches
// the tweens of both.
bool Tween::Targets(const Object& target) const {
    if (impl_->target() == &target) return true;
    const SceneObject* key = dynamic_cast<const SceneObject*>(&target);
    if (!key)
        if (const auto* r = dynamic_cast<const UIRect*>(&target)) key = &r->object();
    // The owner is null once the target is gone, and key is not null here, so a dead tween matches
    // nothing.
    return key && impl_->owner() == key;
}

void Tween::Show(int64_t loop, double fraction) {
    const float f = static_cast<float>(fraction);
    switch (loopType_) {
        case LoopType::Restart: impl_->Apply(0, Evaluate(ease_, f)); break;
        case LoopType::Yoyo:
            // Time is mirrored before easing, so odd loops retrace the same curve backwards. An
            // even number of loops therefore ends at the start value.
            impl_->Apply(0, Evaluate(ease_, loop % 2 != 0 ? 1.0f - f : f));
            break;
        case LoopType::Incremental: impl_->Apply(loop, Evaluate(ease_, f)); break;
    }
}

bool Tween::Step(double dt) {
    elapsed_ += dt;
    if (!started_) {
        if (elapsed_ < delay_ - kTimeSlack) return false;
        started_ = true;
        impl_->Begin();
    }
    // Time past the delay is not lost: with a delay of 0.5 and 0.6 elapsed, the first shown frame
    // is already 0.1 in.
    const double local = std::max(0.0, elapsed_ - delay_);
    const double d = impl_->duration;
    // Tested before the loop split below, which would otherwise show a finished run as fraction 0
    // of a loop that does not exist.
    if (loops_ > 0 && local >= d * loops_ - kTimeSlack) {
        Show(loops_ - 1, 1.0);
        return true;
    }
    if (d <= 0) {  // endless loops of an instant tween: hold the end
        Show(0, 1.0);
        return false;
    }
    // With a duration of 0.5 and 1.2 elapsed, pos is 2.4: loop 2 at fraction 0.4.
    const double pos = local / d;
    const double loop = std::floor(pos);
    Show(static_cast<int64_t>(loop), pos - loop);
    return false;
}

double Tween::Remaining() const {
    if (loops_ < 0) return std::numeric_limits<double>::infinity();
    return delay_ + impl_->duration * loops_ - elapsed_;
}

void Tween::JumpToEnd() {
    // A tween killed during its delay has no start or end values yet, so they are read before the
    // end is shown.
    if (!started_) {
        started_ = true;
        impl_->Begin();
    }
    if (loops_ > 0) {
        Show(loops_ - 1, 1.0);
        return;
    }
    // Endless: the end of the loop it is in.
    const double d = impl_->duration;
    const double local = std::max(0.0, elapsed_ - delay_);
    Show(d > 0 ? static_cast<int64_t>(std::floor(local / d)) : 0, 1.0);
}

TweenManager::TweenManager() = default;
TweenManager::~TweenManager() = default;

// A tween dropped by Tidy goes to spare_ whole, with its Impl, and the next one started is
// that object made afresh: both are assigned new ones, so nothing of the old tween stays.
// A turret that turns toward its target on every physics step starts and drops tweens all
// fight long without asking the heap for either part.
Tween& TweenManager::Add(TweenKind kind, float duration) {
    std::unique_ptr<Tween> t;
    if (spare_.empty()) {
        t = std::make_unique<Tween>();
        t->impl_ = std::make_unique<Tween::Impl>(kind);
    } else {
        t = std::move(spare_.back());
        spare_.pop_back();
        // Impl is taken out first, since assigning a new Tween would free it and lose the
        // allocation being reused.
        std::unique_ptr<Tween::Impl> impl = std::move(t->impl_);
        *impl = Tween::Impl(kind);
        *t = Tween();
        t->impl_ = std::move(impl);
    }
    // A reused object gets a new id too, so an id kept from its former life cannot reach the new
    // tween. Ids rise in queue order, which Supersede relies on.
    t->id_ = ++nextId_;
    t->impl_->duration = std::max(0.0f, duration);
    tweens_.push_back(std::move(t));
    return *tweens_.back();
}

Tween& TweenManager::AddOn(TweenKind kind, SceneObject& target, const vec3& to, float duration) {
    Tween& t = Add(kind, duration);
    t.impl_->object = &target;
    t.impl_->to = to;
    return t;
}

Tween& TweenManager::AddOn(TweenKind kind, UIRect& target, const vec2& to, float duration) {
    Tween& t = Add(kind, duration);
    t.impl_->rect = &target;
    t.impl_->to = vec3(to, 0.0f);
    return t;
}

namespace {
using Kind = Tween::Impl::Kind;
}  // namespace

Tween& TweenManager::Move(SceneObject& target, const vec3& to, float duration) {
    return AddOn(Kind::Move, target, to, duration);
}

Tween& TweenManager::MoveLocal(SceneObject& target, const vec3& to, float duration) {
    return AddOn(Kind::MoveLocal, target, to, duration);
}

Tween& TweenManager::Rotate(SceneObject& target, const vec3& eulerTo, float duration) {
    return AddOn(Kind::Rotate, target, eulerTo, duration);
}

Tween& TweenManager::RotateLocal(SceneObject& target, const vec3& eulerTo, float duration) {
    return AddOn(Kind::RotateLocal, target, eulerTo, duration);
}

Tween& TweenManager::LookAt(SceneObject& target, const vec3& worldPoint, float duration) {
    return AddOn(Kind::LookAt, target, worldPoint, duration);
}

Tween& TweenManager::Scale(SceneObject& target, const vec3& to, float duration) {
    return AddOn(Kind::Scale, target, to, duration);
}

Tween& TweenManager::PunchScale(SceneObject& target, const vec3& punch, float duration,
                                int vibrato, float elasticity) {
    Tween& t = AddOn(Kind::Punch, target, vec3(0.0f), duration);
    t.impl_->punch = punch;
    t.impl_->vibrato = std::max(1, vibrato);
    t.impl_->elasticity = Clamp01(elasticity);
    return t;
}

Tween& TweenManager::AnchorPos(UIRect& target, const vec2& to, float duration) {
    return AddOn(Kind::Anchor, target, to, duration);
}

Tween& TweenManager::AnchorPosY(UIRect& target, float to, float duration) {
    return AddOn(Kind::AnchorY, target, vec2(0.0f, to), duration);
}

void TweenManager::Pause(const Object& target) {
    for (auto& t : tweens_)
        if (t->Live() && t->Targets(target)) t->paused_ = true;
}

void TweenManager::Resume(const Object& target) {
    for (auto& t : tweens_)
        if (t->Live() && t->Targets(target)) t->paused_ = false;
}

namespace {
// Holds the manager's pass counter up for a scope and tidies after it, also when a completion
// throws (a stuck counter would keep finished tweens forever).
struct PassGuard {
    PassGuard(int& n, std::function<void()> after) : n_(n), after_(std::move(after)) { ++n_; }
    ~PassGuard() {
        // The count drops first because Tidy does nothing while it is above 0. In nested passes,
        // such as a Kill inside a completion, only the outermost one tidies.
        --n_;
        after_();
    }
    int& n_;
    std::function<void()> after_;
};
}  // namespace

void TweenManager::Kill(const Object& target, bool complete) {
    PassGuard pass(busy_, [this] { Tidy(); });
    // Targets are collected before any completion runs, because a completion may grow tweens_ and
    // break the iteration. Tweens it starts on the same target are spared.
    std::vector<Tween*> hit;
    for (auto& t : tweens_)
        if (t->Live() && t->Targets(target)) hit.push_back(t.get());
    // All are marked before the first completion, so one that calls Kill again cannot complete
    // them twice.
    for (Tween* t : hit) t->finished_ = true;
    if (complete) {
        for (Tween* t : hit) {
            if (!t->impl_->target()) continue;  // an earlier completion destroyed it
            t->JumpToEnd();
            Finish(*t);
        }
    }
}

void TweenManager::Kill(uint64_t tweenId) {
    for (auto& t : tweens_)
        if (t->id_ == tweenId) t->finished_ = true;
    Tidy();
}

bool TweenManager::IsTweening(const Object& target) const {
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [&](const auto& t) { return t->Live() && t->Targets(target); });
}

size_t TweenManager::Count() const {
    return static_cast<size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return t->Live(); }));
}

void TweenManager::Advance(double dt) {
    PassGuard pass(busy_, [this] { Tidy(); });
    // Tweens started by completions wait for the next frame.
    const size_t count = tweens_.size();
    for (size_t i = 0; i < count; ++i) {
        // Index and reference both hold through completions: Tidy waits for the pass to end, and
        // the tween stays put on the heap even when tweens_ reallocates.
        Tween& t = *tweens_[i];
        if (t.finished_) continue;
        if (!t.impl_->target()) {  // target destroyed: dropped, no completion
            t.finished_ = true;
            continue;
        }
        if (t.paused_) continue;
        const bool begins = !t.started_;
        if (t.Step(dt)) {
            t.finished_ = true;
            Finish(t);
        } else if (begins && t.started_ && t.impl_->rotates()) {
            Supersede(t);
        }
    }
}

// The earlier turn has already written this frame's rotation, which `turn` took as its start;
// from here on `turn` comes after it in every pass and overwrites whatever it writes.
void TweenManager::Supersede(Tween& turn) {
    Tween*& slot = latestTurn_[turn.impl_->object.get()];
    Tween* earlier = slot;
    // A delayed tween with id 5 may start after id 8 is already turning the object; 8 still runs
    // later in each pass, so it keeps the slot.
    if (earlier && earlier->Live() && earlier->id_ > turn.id_) return;  // that one writes last
    slot = &turn;
    // The earlier turn is dropped only if nobody could notice. One with 0.3 seconds left goes when
    // `turn` has 0.5; with 0.8 left it stays, as its rotation would show again afterwards. Paused,
    // endless or completion-carrying turns also stay.
    if (!earlier || earlier == &turn || !earlier->Live() || !earlier->started_ || earlier->paused_ ||
        earlier->loops_ < 0 || earlier->onComplete_ || earlier->Remaining() > turn.Remaining() + kTimeSlack)
        return;
    earlier->finished_ = true;
}

void TweenManager::Finish(Tween& t) {
    if (t.loops_ < 0) return;
    // Moved out before the call, so the completion runs at most once.
    std::function<void()> fn = std::move(t.onComplete_);
    t.onComplete_ = nullptr;
    if (fn) fn();
}

void TweenManager::Tidy() {
    if (busy_ > 0) return;
    // Done before recycling, while the pointers still refer to the tweens they were stored for.
    std::erase_if(latestTurn_, [](const auto& entry) { return entry.second->finished_; });
    // Finished tweens keep their place in spare_ (up to kSpareTweens) for the next ones; their
    // completion and their references let go now, as a freed tween's would.
    size_t kept = 0;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        std::unique_ptr<Tween>& t = tweens_[i];
        if (!t->finished_) {
            // Survivors slide forward without changing order. If the second of three is finished,
            // the third moves to index 1 and the list shrinks to two.
            if (kept != i) tweens_[kept] = std::move(t);
            ++kept;
            continue;
        }
        // With the spare list full, the tween stays in its slot and is freed when a survivor
        // overwrites it or the resize cuts it off.
        if (spare_.size() >= kSpareTweens) continue;
        t->onComplete_ = nullptr;
        t->impl_->object.Reset();
        t->impl_->rect.Reset();
        spare_.push_back(std::move(t));
    }
    tweens_.resize(kept);
}

}  // namespace mk
