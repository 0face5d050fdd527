#pragma once
// The tween manager: animates transforms and UI rects over game time.
//
//     engine.tweens().Move(door, {0, 3, 0}, 0.5f).SetEase(mk::Ease::Linear).SetDelay(1);
//
// Start values are taken when the start delay ends. The default easing is out-quad. A loop
// count of -1 loops forever. Pausing the tweens of a target leaves them paused, not finished.
// A tween whose target is destroyed is dropped without completing.
//
// Turns of one object do not pile up: when a turn begins, an earlier turn of the same object
// that it overrides to the end (it ends no later, has no completion and is not paused) is
// dropped; the later turn writes the rotation after it on every frame, so nothing shows.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/enum_names.h"
#include "platform/math.h"
#include "platform/ref.h"

namespace mk {

class SceneObject;
class UIRect;

enum class Ease {
    Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
    InSine, OutSine, InOutSine, InBack, OutBack, InOutBack, OutBounce, OutElastic
};
enum class LoopType { Restart, Yoyo, Incremental };

float Evaluate(Ease ease, float t);  // t in [0, 1]

enum class TweenKind : int;  // what a tween animates (tween.cpp)

class Tween {
public:
    Tween& SetEase(Ease e);
    Tween& SetDelay(float seconds);
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    Tween& OnComplete(std::function<void()> fn);
    uint64_t id() const { return id_; }

    struct Impl;  // what is animated and how

private:
    friend class TweenManager;
    uint64_t id_ = 0;
    Ease ease_ = Ease::OutQuad;
    float delay_ = 0;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    std::function<void()> onComplete_;
    std::unique_ptr<Impl> impl_;
    bool started_ = false;
    bool paused_ = false;
    bool finished_ = false;
    double elapsed_ = 0;  // unpaused time since creation, delay included

    bool Live() const;  // not finished and its target still exists
    bool Targets(const Object& target) const;
    bool Step(double dt);  // true when this step reached the end of the last loop
    double Remaining() const;  // seconds to the end of the last loop (infinite for endless loops)
    void Show(int64_t loop, double fraction);
    void JumpToEnd();

public:
    Tween();
    ~Tween();
    Tween& operator=(Tween&&) noexcept;  // a spare tween made afresh (TweenManager::Add)
};

class TweenManager {
public:
    TweenManager();
    ~TweenManager();

    // Transforms (world or local position, world or local Euler rotation the shortest way, look-at,
    // local scale, punch of the local scale that returns to where it started).
    Tween& Move(SceneObject& target, const vec3& to, float duration);
    Tween& MoveLocal(SceneObject& target, const vec3& to, float duration);
    Tween& Rotate(SceneObject& target, const vec3& eulerTo, float duration);
    Tween& RotateLocal(SceneObject& target, const vec3& eulerTo, float duration);  // in the parent's space
    Tween& LookAt(SceneObject& target, const vec3& worldPoint, float duration);
    Tween& Scale(SceneObject& target, const vec3& to, float duration);
    Tween& PunchScale(SceneObject& target, const vec3& punch, float duration, int vibrato = 10,
                      float elasticity = 1.0f);
    // UI rects.
    Tween& AnchorPos(UIRect& target, const vec2& to, float duration);
    Tween& AnchorPosY(UIRect& target, float to, float duration);

    void Pause(const Object& target);
    void Resume(const Object& target);
    // Removes the target's tweens; with complete, they jump to their end values first.
    void Kill(const Object& target, bool complete = false);
    void Kill(uint64_t tweenId);
    bool IsTweening(const Object& target) const;
    size_t Count() const;

    // Advances every tween by dt seconds of game time (called once a frame by the engine).
    void Advance(double dt);

private:
    Tween& Add(TweenKind kind, float duration);
    Tween& AddOn(TweenKind kind, SceneObject& target, const vec3& to, float duration);
    Tween& AddOn(TweenKind kind, UIRect& target, const vec2& to, float duration);
    void Finish(Tween& t);  // runs its completion (once, never for endless loops)
    void Tidy();            // drops finished tweens unless a pass over the list is running
    void Supersede(Tween& turn);  // `turn` has just begun: drops the earlier turn it overrides
    std::vector<std::unique_ptr<Tween>> tweens_;
    // A turret starts a turn for every enemy staying in its reach at every physics step, so a
    // big fight drops a few hundred turns a frame: the spares cover that.
    static constexpr size_t kSpareTweens = 1024;
    std::vector<std::unique_ptr<Tween>> spare_;  // finished tweens kept for the next ones (Add)
    std::unordered_map<const Object*, Tween*> latestTurn_;  // the last turn begun, by object
    uint64_t nextId_ = 0;
    int busy_ = 0;  // nesting of Advance / Kill passes (callbacks may start or kill tweens)
};

}  // namespace mk

// Content and by-name calls name the curves and loop types by these names.
MK_ENUM_NAMES(mk::Ease, {"Linear", 0}, {"InQuad", 1}, {"OutQuad", 2}, {"InOutQuad", 3}, {"InCubic", 4},
              {"OutCubic", 5}, {"InOutCubic", 6}, {"InSine", 7}, {"OutSine", 8}, {"InOutSine", 9}, {"InBack", 10},
              {"OutBack", 11}, {"InOutBack", 12}, {"OutBounce", 13}, {"OutElastic", 14});
MK_ENUM_NAMES(mk::LoopType, {"Restart", 0}, {"Yoyo", 1}, {"Incremental", 2});
