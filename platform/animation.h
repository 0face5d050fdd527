#pragma once
// Animation state machines: the controller asset (parameters, states with clips, transitions)
// and the Animator component that runs one controller on its scene object.
//
// A controller in content:
//   {"asset": "AnimatorController", "fields": {
//     "parameters": [{"name": "Walking", "kind": "bool", "default": false},
//                    {"name": "Attack", "kind": "trigger"}],
//     "states": [{"name": "Idle", "clip": {"length": 1, "loop": true}},
//                {"name": "Attack", "clip": {"length": 0.8, "events": [{"time": 0.4, "method": "Shoot"}]}},
//                {"name": "Walk", "clip": {"length": 1, "loop": true, "rootVelocity": [0, 0, 1.5]}}],
//     "defaultState": "Idle",
//     "transitions": [{"from": "any", "to": "Attack", "conditions": [{"parameter": "Attack"}]},
//                     {"from": "Attack", "to": "Idle", "atEnd": true},
//                     {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Walking", "value": true}]}]}}
//
// One step of a machine (AnimationModule::Advance, after timed sequences and tweens):
//   1. Transitions are tried in the order they are listed; the first whose source matches
//      ("any" or the current state) and whose conditions all hold is taken, at most one per
//      step. A bool condition holds when the parameter equals `value`; a trigger condition
//      holds while the trigger is set, and taking the transition clears every trigger it used,
//      so a later transition that wants the same trigger does not see it. `atEnd` holds once
//      the state has played its clip through once. An "any" transition does not re-enter the
//      state the machine is in unless it says `toSelf`.
//   2. The state's time advances by the frame time. With root motion on, the object moves by
//      rotation * rootVelocity * (time played); a clip that does not loop stops moving at its
//      end.
//   3. Events whose time was passed in this step are called, in time order, on every
//      component of the object that has a by-name method of that name (looping clips call
//      them again on every loop; an event at time 0 fires on entering the state). If a call
//      disables the machine or changes its state, the remaining events of the step are
//      dropped.
// A disabled machine (Component::SetEnabled(false) or an inactive object) keeps its state and
// parameters, does not advance and fires nothing; enabled again it goes on where it stopped.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/data_asset.h"
#include "platform/engine.h"

namespace mk {

enum class AnimatorParameterKind { Bool, Trigger };

}  // namespace mk

MK_ENUM_NAMES(mk::AnimatorParameterKind, {"bool", 0}, {"trigger", 1});

namespace mk {

struct AnimatorParameter {
    static const char* StaticTypeName() { return "AnimatorParameter"; }
    static void Reflect(TypeBuilder<AnimatorParameter>& b);
    std::string name;
    AnimatorParameterKind kind = AnimatorParameterKind::Bool;
    bool defaultValue = false;  // "default" in content; bools only
};

// A by-name call at a moment of a clip.
struct AnimationEvent {
    static const char* StaticTypeName() { return "AnimationEvent"; }
    static void Reflect(TypeBuilder<AnimationEvent>& b);
    float time = 0;  // seconds from the start of the clip
    std::string method;
};

struct AnimationClip {
    static const char* StaticTypeName() { return "AnimationClip"; }
    static void Reflect(TypeBuilder<AnimationClip>& b);
    float length = 1;  // seconds
    bool loop = false;
    std::vector<AnimationEvent> events;
    vec3 rootVelocity{0.0f};  // local units per second; zero: the clip does not move its object
};

struct AnimatorState {
    static const char* StaticTypeName() { return "AnimatorState"; }
    static void Reflect(TypeBuilder<AnimatorState>& b);
    std::string name;
    AnimationClip clip;
};

struct AnimatorCondition {
    static const char* StaticTypeName() { return "AnimatorCondition"; }
    static void Reflect(TypeBuilder<AnimatorCondition>& b);
    std::string parameter;
    bool value = true;  // the value a bool must have; triggers must be set (true)
};

struct AnimatorTransition {
    static const char* StaticTypeName() { return "AnimatorTransition"; }
    static void Reflect(TypeBuilder<AnimatorTransition>& b);
    std::string from = "any";  // a state name, or "any"
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool atEnd = false;   // only once the current state's clip has played through
    bool toSelf = false;  // an "any" transition may restart the state it leads to
};

class AnimatorController : public DataAsset {
    MK_TYPE(AnimatorController)
public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::string defaultState;  // "" : the first state
    std::vector<AnimatorTransition> transitions;

    const AnimatorState* FindState(const std::string& name) const;
    const AnimatorParameter* FindParameter(const std::string& name) const;
    // What is wrong with the controller, one plain sentence each: unknown or duplicate
    // states and parameters, bad lengths and event times, transitions that fire at once.
    // Content loading reports these as content problems.
    struct Problem {
        std::string pointer;  // JSON pointer from the controller's fields ("/states/1/clip/length")
        std::string message;
    };
    std::vector<Problem> Check() const;
    std::vector<std::string> Problems() const;

private:
    friend class Animator;
    mutable bool problemsLogged_ = false;  // an animator has logged Problems() already
};

class Animator : public Component {
    MK_TYPE(Animator)
public:
    Ref<AnimatorController> controller;
    bool applyRootMotion = false;

    // Parameters. Unknown names (or the wrong kind) log one error per name and do nothing.
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const;

    // Jumps to a state at its start; false (and an error) for an unknown state.
    bool Play(const std::string& stateName);
    // "" when there is no controller (or it has no states).
    const std::string& currentState() const;
    bool IsInState(const std::string& name) const { return currentState() == name; }
    // Seconds since the current state was entered, and the same in clip lengths: the whole
    // part counts completed loops; a clip that does not loop goes past 1 once it has ended.
    double stateTime() const;
    double normalizedTime() const;

    // Reads the controller again and starts over in its default state with default values.
    // Happens by itself when `controller` points elsewhere; call it after editing a
    // controller that is in use.
    void Rebind();

    // One step of the machine (the animation module calls this every frame for each active,
    // enabled animator).
    void Step(double dt);

    // Content rule: every event of the controller reaches a method of this object.
    void CheckContent(ContentCheck& check) const;

private:
    struct Param {
        std::string name;
        bool trigger = false;
        bool value = false;
    };
    struct State {
        std::string name;
        double length = 0;
        bool loop = false;
        vec3 rootVelocity{0.0f};
        std::vector<AnimationEvent> events;
    };
    struct Condition {
        int param = -1;
        bool value = true;
    };
    struct Transition {
        int from = -1;  // -1: any state
        int to = 0;
        bool atEnd = false;
        bool toSelf = false;
        std::vector<Condition> conditions;
    };

    bool Bound() const;  // binds to the current controller when it changed
    void Bind() const;
    int ParamIndex(const std::string& name, bool trigger, const char* what) const;
    void SetParam(int index, bool value);  // -1: none (ParamIndex has complained)
    void Enter(int state);
    bool TryTransitions();
    void FireEvents(double from, double to, bool includeStart);
    std::string Describe() const;

    // The controller as read at binding; mutable so that const readers can bind lazily.
    mutable const AnimatorController* boundTo_ = nullptr;
    mutable Ref<AnimatorController> boundRef_;
    mutable std::vector<Param> params_;
    mutable std::vector<State> states_;
    mutable std::vector<Transition> transitions_;
    mutable int current_ = -1;
    mutable double elapsed_ = 0;
    mutable bool fresh_ = true;  // entered and not stepped yet: events at time 0 are due
    mutable uint64_t entries_ = 0;  // counts state entries, so event calls can see a change
    uint64_t paramChanges_ = 0;     // counts changes of a parameter's value
    // The last try of the transitions that took none, and what it depended on: a try with the
    // same parameter values (paramChanges_), in the same state entry (entries_) and with the
    // clip as far played through, would take none again, so it is not made.
    struct IdleTry {
        bool valid = false;
        uint64_t paramChanges = 0;
        uint64_t entries = 0;
        bool playedThrough = false;
    };
    IdleTry idleTry_;
    mutable std::vector<std::string> complainedAbout_;
};

// Runs every active, enabled animator once per frame in the order they were created.
class AnimationModule : public EngineModule {
public:
    void Advance(Engine& engine, double dt) override;
    void ComponentActivated(Component& c) override;
    void ComponentDeactivated(Component& c) override;
    // Animators that were active and enabled at the last step.
    size_t RunningCount() const { return running_.size(); }

private:
    std::vector<Ref<Animator>> running_;
    std::vector<Ref<Animator>> added_;
    bool scanned_ = false;
};

// Adds the animation module to the engine (once; later calls return the same module).
AnimationModule& AddAnimation(Engine& engine);

}  // namespace mk
