/*
 * Validates animation controllers and runs them as state machines that move their object and call
 * its methods by name. Bind copies a controller into tables that refer to each other by index;
 * Bound repeats this when the controller reference changes. Each frame Advance calls Step on the
 * running animators, which tries transitions, advances the clip's time, applies root motion and
 * fires events last, because a handler may change or destroy the machine. The counters entries_
 * and paramChanges_ let FireEvents notice a state change and TryTransitions skip a search that
 * would fail again.
 */
#include "platform/animation.h"

#include <algorithm>
#include <cmath>
#include <set>
#include "platform/reflect.h"
#include "platform/by_name_call.h"
#include "platform/content.h"
#include "platform/scene_object.h"

namespace mk {

namespace {
// Frame times add up with rounding errors (60 steps of 1/60 s are not exactly 1 s); event
// times and clip ends within this of the step's end count as reached.
constexpr double kTimeEpsilon = 1e-6;
// A looping clip fires each event at most this many times in one step (a tiny clip and a long
// frame would otherwise flood the object with calls).
constexpr int kMaxLoopsPerStep = 64;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }
}  // namespace

// ---- controller ---------------------------------------------------------------------------

void AnimatorParameter::Reflect(TypeBuilder<AnimatorParameter>& b) {
    // The third key is a C++ keyword, so the member behind it has to be called defaultValue.
    b.Field("name", &AnimatorParameter::name)
        .Field("kind", &AnimatorParameter::kind)
        .Field("default", &AnimatorParameter::defaultValue);
}

void AnimationEvent::Reflect(TypeBuilder<AnimationEvent>& b) {
    b.Field("time", &AnimationEvent::time).Field("method", &AnimationEvent::method);
}

void AnimationClip::Reflect(TypeBuilder<AnimationClip>& b) {
    b.Field("length", &AnimationClip::length)
        .Field("loop", &AnimationClip::loop)
        .Field("events", &AnimationClip::events)
        .Field("rootVelocity", &AnimationClip::rootVelocity);
}

void AnimatorState::Reflect(TypeBuilder<AnimatorState>& b) {
    b.Field("name", &AnimatorState::name).Field("clip", &AnimatorState::clip);
}

void AnimatorCondition::Reflect(TypeBuilder<AnimatorCondition>& b) {
    b.Field("parameter", &AnimatorCondition::parameter).Field("value", &AnimatorCondition::value);
}

void AnimatorTransition::Reflect(TypeBuilder<AnimatorTransition>& b) {
    b.Field("from", &AnimatorTransition::from)
        .Field("to", &AnimatorTransition::to)
        .Field("conditions", &AnimatorTransition::conditions)
        .Field("atEnd", &AnimatorTransition::atEnd)
        .Field("toSelf", &AnimatorTransition::toSelf);
}

void AnimatorController::Reflect(TypeBuilder<AnimatorController>& b) {
    b.Field("parameters", &AnimatorController::parameters)
        .Field("states", &AnimatorController::states)
        .Field("defaultState", &AnimatorController::defaultState)
        .Field("transitions", &AnimatorController::transitions);
}

// The result points into states, so it is good only until that vector changes. Of two states with
// one name the first is found, as in Bind.
const AnimatorState* AnimatorController::FindState(const std::string& name) const {
    for (const auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

const AnimatorParameter* AnimatorController::FindParameter(const std::string& name) const {
    for (const auto& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

// Gathers all problems instead of stopping at the first, so one run shows everything there is to
// mend. Indices in the pointers count from 0.
std::vector<AnimatorController::Problem> AnimatorController::Check() const {
    std::vector<Problem> out;
    auto add = [&](std::string pointer, std::string message) { out.push_back({std::move(pointer), std::move(message)}); };
    if (states.empty()) add("/states", "the controller has no states");

    std::set<std::string> seen;
    for (size_t i = 0; i < states.size(); ++i) {
        const AnimatorState& s = states[i];
        const std::string at = "/states/" + std::to_string(i);
        const std::string where = "state " + (s.name.empty() ? std::to_string(i) : Quoted(s.name));
        // The chain gives a state at most one naming problem, and keeps empty names and 'any' out
        // of the set used to find duplicates.
        if (s.name.empty()) add(at, where + " has no name");
        else if (s.name == "any") add(at + "/name", "a state cannot be named 'any' (transitions use it for every state)");
        else if (!seen.insert(s.name).second) add(at + "/name", "two states are named " + Quoted(s.name));

        const AnimationClip& c = s.clip;
        // Written as a negated comparison so that NaN, for which every comparison is false, is
        // caught as well.
        if (!(c.length >= 0) || !std::isfinite(c.length))
            add(at + "/clip/length", where + ": the clip length must be 0 or more seconds");
        else if (c.loop && c.length == 0)
            add(at + "/clip/length", where + ": a looping clip needs a length above 0");
        for (size_t k = 0; k < c.events.size(); ++k) {
            const AnimationEvent& e = c.events[k];
            const std::string eat = at + "/clip/events/" + std::to_string(k);
            if (e.method.empty()) add(eat, where + ": an event has no method name");
            // Both ends of the clip are allowed: in a clip of 0.8 s an event at 0.8 passes and one
            // at 0.9 is reported.
            if (!(e.time >= 0) || e.time > c.length)
                add(eat + "/time", where + ": event " + Quoted(e.method) + " at " + std::to_string(e.time) +
                                       " s lies outside the clip (0 to " + std::to_string(c.length) + " s)");
        }
    }
    if (!defaultState.empty() && !FindState(defaultState))
        add("/defaultState", "default state " + Quoted(defaultState) + " is not a state");

    // States and parameters are separate name spaces, so a state and a trigger may both be called
    // "Attack".
    seen.clear();
    for (size_t i = 0; i < parameters.size(); ++i) {
        const AnimatorParameter& p = parameters[i];
        const std::string at = "/parameters/" + std::to_string(i);
        if (p.name.empty()) add(at, "parameter " + std::to_string(i) + " has no name");
        else if (!seen.insert(p.name).second) add(at + "/name", "two parameters are named " + Quoted(p.name));
        if (p.kind == AnimatorParameterKind::Trigger && p.defaultValue)
            add(at + "/default", "trigger " + Quoted(p.name) + " cannot start set");
    }

    for (size_t i = 0; i < transitions.size(); ++i) {
        const AnimatorTransition& t = transitions[i];
        const std::string at = "/transitions/" + std::to_string(i);
        const std::string where = "transition " + std::to_string(i) + " (" + t.from + " to " + t.to + ")";
        if (t.from != "any" && !FindState(t.from)) add(at + "/from", where + ": no state " + Quoted(t.from) + " to leave");
        if (!FindState(t.to)) add(at + "/to", where + ": no state " + Quoted(t.to) + " to enter");
        for (size_t k = 0; k < t.conditions.size(); ++k) {
            const AnimatorCondition& c = t.conditions[k];
            const std::string cat = at + "/conditions/" + std::to_string(k);
            const AnimatorParameter* p = FindParameter(c.parameter);
            if (!p) add(cat + "/parameter", where + ": no parameter " + Quoted(c.parameter));
            else if (p->kind == AnimatorParameterKind::Trigger && !c.value)
                add(cat + "/value", where + ": trigger " + Quoted(c.parameter) + " can only be tested for being set");
        }
        if (t.from == "any" && t.conditions.empty() && !t.atEnd)
            add(at, where + " has no condition: it would fire on every step");
    }
    return out;
}

std::vector<std::string> AnimatorController::Problems() const {
    std::vector<std::string> out;
    for (auto& p : Check()) out.push_back(std::move(p.message));
    return out;
}

// ---- animator -----------------------------------------------------------------------------

void Animator::Reflect(TypeBuilder<Animator>& b) {
    b.Field("controller", &Animator::controller)
        .Field("applyRootMotion", &Animator::applyRootMotion)
        .Method("SetBool", &Animator::SetBool)
        .Method("SetTrigger", &Animator::SetTrigger)
        .Method("ResetTrigger", &Animator::ResetTrigger)
        .Method("Play", &Animator::Play)
        .ContentRule(&Animator::CheckContent);
}

// Every event of the controller calls a method of this object's components by name, without
// arguments: each must reach one, or the machine logs an error every time the clip plays.
void Animator::CheckContent(ContentCheck& check) const {
    // An animator without a controller passes: it has no events that could miss.
    const AnimatorController* c = controller.get();
    if (!c) return;
    // A method name is reported once, with the first state that uses it, however many events call
    // it.
    std::set<std::string> reported;
    for (const AnimatorState& state : c->states) {
        for (const AnimationEvent& event : state.clip.events) {
            if (event.method.empty() || reported.count(event.method)) continue;
            bool reaches = false;
            for (const auto& component : object().components()) {
                const MethodInfo* m = component->type().FindMethod(event.method, 0);
                // One matching component is enough; the args test turns down a method that still
                // wants arguments.
                reaches = reaches || (m && m->args.empty());
            }
            if (reaches) continue;
            reported.insert(event.method);
            check.Problem("/controller", "the event " + Quoted(event.method) + " of state " + Quoted(state.name) +
                                             " reaches no method: no component of " + Quoted(object().name()) +
                                             " has a method " + Quoted(event.method) + " taking no arguments");
        }
    }
}

std::string Animator::Describe() const {
    std::string s = "animator on " + Quoted(object().name());
    if (boundTo_ && !boundTo_->contentPath().empty()) s += " (" + boundTo_->contentPath() + ")";
    return s;
}

// True means current_ is a valid index into states_, so callers may use states_[current_] without
// a further check. It is false without a controller or when the controller has no states.
bool Animator::Bound() const {
    const AnimatorController* c = controller.get();
    // A controller destroyed and another made at the same address still counts as a change.
    if (c != boundTo_ || (c && boundRef_.get() != c)) Bind();
    return current_ >= 0;
}

void Animator::Rebind() {
    // Called after an edit: the controller may have new problems to tell.
    if (const AnimatorController* c = controller.get()) c->problemsLogged_ = false;
    // Bound would see the same controller and keep the old tables, so the copy is forced here.
    // Parameter values set so far are lost.
    Bind();
}

void Animator::Bind() const {
    const AnimatorController* c = controller.get();
    // Recorded before the early return, or a removed controller would be bound anew on every call.
    // Describe, used for the error below, reads it too.
    boundTo_ = c;
    boundRef_ = controller;
    params_.clear();
    states_.clear();
    transitions_.clear();
    current_ = -1;
    elapsed_ = 0;
    fresh_ = true;
    // Counted up and never reset: this stops an event loop that is under way in FireEvents and
    // makes the remembered idle try stale.
    ++entries_;
    if (!c) return;

    // Told once per controller, not once per animator (every enemy clone binds the same one).
    // Content controllers were checked at load already, where problems stop the start.
    const std::vector<std::string> problems = c->problemsLogged_ ? std::vector<std::string>{} : c->Problems();
    c->problemsLogged_ = true;
    if (!problems.empty()) {
        std::string text = Describe() + ": the animation controller has problems:";
        for (const auto& p : problems) text += " " + p + ";";
        // Drops the semicolon after the last problem.
        text.pop_back();
        engine().log().Error(text);
    }

    for (const auto& p : c->parameters) {
        const bool trigger = p.kind == AnimatorParameterKind::Trigger;
        params_.push_back({p.name, trigger, trigger ? false : p.defaultValue});
    }
    for (const auto& s : c->states) {
        State st;
        st.name = s.name;
        // A bad length was only reported, so it is made harmless here: negative, infinite and NaN
        // all become 0. A clip of length 0 must not loop, because FireEvents divides by the length
        // of looping clips.
        st.length = std::isfinite(s.clip.length) ? std::max(0.0, static_cast<double>(s.clip.length)) : 0.0;
        st.loop = s.clip.loop && st.length > 0;
        st.rootVelocity = s.clip.rootVelocity;
        st.events = s.clip.events;
        states_.push_back(std::move(st));
    }
    // Names become positions once, here, so that a step compares integers. An unknown name gives
    // -1.
    auto stateIndex = [&](const std::string& name) {
        for (size_t i = 0; i < states_.size(); ++i)
            if (states_[i].name == name) return static_cast<int>(i);
        return -1;
    };
    auto paramIndex = [&](const std::string& name) {
        for (size_t i = 0; i < params_.size(); ++i)
            if (params_[i].name == name) return static_cast<int>(i);
        return -1;
    };
    // Transitions that name unknown states or parameters can never be taken; they are
    // reported above and left out here.
    for (const auto& t : c->transitions) {
        Transition tr;
        // -1 stands for "any" but also comes back for an unknown name, which is why usable looks
        // at t.from again below.
        tr.from = t.from == "any" ? -1 : stateIndex(t.from);
        tr.to = stateIndex(t.to);
        tr.atEnd = t.atEnd;
        tr.toSelf = t.toSelf;
        bool usable = tr.to >= 0 && (t.from == "any" || tr.from >= 0);
        for (const auto& cond : t.conditions) {
            const int p = paramIndex(cond.parameter);
            // p is tested first, since -1 must not reach params_. Other conditions are still
            // copied, but an unusable transition is thrown away whole.
            if (p < 0 || (params_[p].trigger && !cond.value)) usable = false;
            tr.conditions.push_back({p, cond.value});
        }
        if (usable) transitions_.push_back(std::move(tr));
    }
    if (states_.empty()) return;
    const int initial = c->defaultState.empty() ? 0 : stateIndex(c->defaultState);
    // An unknown default state gives -1 and falls back to the first state, so a controller with
    // states always starts in one.
    current_ = std::max(initial, 0);
}

// Finds a parameter of the wanted kind, or logs the reason and returns -1, which the callers take
// as "do nothing" or false. Each distinct text is logged once per animator; as the text contains
// `what`, an unknown name given to SetBool and then to GetBool is logged once for each.
int Animator::ParamIndex(const std::string& name, bool trigger, const char* what) const {
    auto complain = [&](const std::string& text) {
        if (std::find(complainedAbout_.begin(), complainedAbout_.end(), text) != complainedAbout_.end()) return;
        complainedAbout_.push_back(text);
        engine().log().Error(Describe() + ": " + text);
    };
    // Called for its binding only. The result is ignored because parameters exist even when the
    // controller has no states.
    Bound();
    if (!boundTo_) {
        complain(std::string("has no animation controller (") + what + " " + Quoted(name) + ")");
        return -1;
    }
    for (size_t i = 0; i < params_.size(); ++i) {
        if (params_[i].name != name) continue;
        if (params_[i].trigger != trigger) {
            complain(Quoted(name) + " is a " + (params_[i].trigger ? "trigger" : "bool") + ", not a " +
                     (trigger ? "trigger" : "bool") + " (" + what + ")");
            return -1;
        }
        return static_cast<int>(i);
    }
    complain("no parameter " + Quoted(name) + " (" + what + ")");
    return -1;
}

void Animator::SetParam(int i, bool value) {
    // Setting the value a parameter already has does not count as a change, so a SetBool repeated
    // every frame leaves the remembered idle try in force.
    if (i < 0 || params_[i].value == value) return;
    params_[i].value = value;
    ++paramChanges_;
}

void Animator::SetBool(const std::string& name, bool value) { SetParam(ParamIndex(name, false, "SetBool"), value); }

bool Animator::GetBool(const std::string& name) const {
    const int i = ParamIndex(name, false, "GetBool");
    return i >= 0 && params_[i].value;
}

void Animator::SetTrigger(const std::string& name) { SetParam(ParamIndex(name, true, "SetTrigger"), true); }

void Animator::ResetTrigger(const std::string& name) { SetParam(ParamIndex(name, true, "ResetTrigger"), false); }

bool Animator::IsTriggerSet(const std::string& name) const {
    const int i = ParamIndex(name, true, "IsTriggerSet");
    return i >= 0 && params_[i].value;
}

// Playing the current state restarts it. Parameters keep their values, so a trigger that is still
// set can lead out of the new state at the next step.
bool Animator::Play(const std::string& stateName) {
    Bound();
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == stateName) {
            Enter(static_cast<int>(i));
            return true;
        }
    engine().log().Error(Describe() + ": no state " + Quoted(stateName) + " to play");
    return false;
}

const std::string& Animator::currentState() const {
    // The function returns a reference, so the empty name needs static storage. Otherwise the
    // reference points into states_ and is good only until the next Bind.
    static const std::string none;
    return Bound() ? states_[current_].name : none;
}

double Animator::stateTime() const { return Bound() ? elapsed_ : 0.0; }

double Animator::normalizedTime() const {
    if (!Bound()) return 0;
    const double length = states_[current_].length;
    // 2.5 s into a clip of 1 s gives 2.5. A clip without length counts as played once, which also
    // avoids dividing by zero.
    return length > 0 ? elapsed_ / length : 1.0;
}

// Time past the end of the old clip is not carried over. Raising entries_ even when the state
// stays the same lets FireEvents see a restart.
void Animator::Enter(int state) {
    current_ = state;
    elapsed_ = 0;
    fresh_ = true;
    ++entries_;
}

bool Animator::TryTransitions() {
    const State& now = states_[current_];
    // elapsed_ is never wrapped for loops, so this stays true after the first pass of a looping
    // clip. A clip of length 0 has played through at once.
    const bool playedThrough = elapsed_ + kTimeEpsilon >= now.length;
    // Which transition holds depends on nothing but the parameters, the state and whether its
    // clip has played through (Bind and Enter count as entries, every value change in SetParam).
    if (idleTry_.valid && idleTry_.paramChanges == paramChanges_ && idleTry_.entries == entries_ &&
        idleTry_.playedThrough == playedThrough)
        return false;
    for (const Transition& t : transitions_) {
        if (t.from >= 0 && t.from != current_) continue;
        // Without this, an "any" transition whose bool stays true would restart its own target at
        // every step.
        if (t.from < 0 && t.to == current_ && !t.toSelf) continue;
        if (t.atEnd && !playedThrough) continue;
        const bool holds = std::all_of(t.conditions.begin(), t.conditions.end(), [&](const Condition& c) {
            const Param& p = params_[c.param];
            return p.trigger ? p.value : p.value == c.value;
        });
        if (!holds) continue;
        // A trigger is used up by the transition it allowed; left set, it could fire another at
        // the next step. Triggers the transition did not test stay set.
        for (const Condition& c : t.conditions)
            if (params_[c.param].trigger) SetParam(c.param, false);
        Enter(t.to);
        return true;
    }
    // Nothing was changed on the way here, so the counters still describe the values that were
    // just tried.
    idleTry_ = {true, paramChanges_, entries_, playedThrough};
    return false;
}

void Animator::Step(double dt) {
    if (!isActiveAndEnabled() || !Bound()) return;
    // Comes before the time advances, so a state entered here receives the whole dt in this same
    // step. The state reference below must be taken afterwards, as the current state may be a new
    // one.
    TryTransitions();

    const State& s = states_[current_];
    const double before = elapsed_;
    const bool includeStart = fresh_;
    // Cleared before the events fire: a handler that enters a state sets it again, and that must
    // last until the next step.
    fresh_ = false;
    elapsed_ += dt;

    if (applyRootMotion && s.rootVelocity != vec3(0.0f)) {
        // Both times are capped at the clip's end: from 0.9 s with a dt of 0.2 s, a clip of 1 s
        // moves its object for 0.1 s and then no more. A looping clip moves for the whole dt.
        const double played =
            s.loop ? dt : std::max(0.0, std::min(elapsed_, s.length) - std::min(before, s.length));
        if (played > 0) {
            Transform& t = transform();
            t.Translate(t.rotation() * s.rootVelocity * static_cast<float>(played));
        }
    }
    FireEvents(before, elapsed_, includeStart);
}

// Collects the events due between the two times first and calls them afterwards, since a handler
// may rebind the machine and clear the list being read. For the same reason Due and stateName hold
// copies of the strings.
void Animator::FireEvents(double from, double to, bool includeStart) {
    const State& s = states_[current_];
    if (s.events.empty()) return;
    struct Due {
        double at;
        size_t index;
        std::string method;
    };
    std::vector<Due> due;
    auto inWindow = [&](double at) {
        // The start is left out and the end counts, so steps that meet at 0.4 s fire an event at
        // 0.4 only in the earlier one. Only the first step after entering includes its start, for
        // events at time 0.
        const bool afterStart = includeStart ? at >= from - kTimeEpsilon : at > from + kTimeEpsilon;
        return afterStart && at <= to + kTimeEpsilon;
    };
    for (size_t i = 0; i < s.events.size(); ++i) {
        const double t = s.events[i].time;
        if (!s.loop) {
            if (inWindow(t)) due.push_back({t, i, s.events[i].method});
            continue;
        }
        // Starts at or just before the first loop that can matter. For an event at 0.2 in a clip
        // of 1 s and a step from 3.1 to 3.3, k begins at 2: 2.2 is too early, 3.2 fires and 4.2
        // ends the search.
        double k = std::max(0.0, std::floor((from - t) / s.length));
        for (int n = 0; n < kMaxLoopsPerStep; ++n, k += 1) {
            const double at = t + k * s.length;
            if (at > to + kTimeEpsilon) break;
            if (inWindow(at)) due.push_back({at, i, s.events[i].method});
        }
    }
    // Collected event by event, two loops of events at 0.1 and 0.2 come as 0.1, 1.1, 0.2, 1.2 and
    // must be put in time order. Equal times keep the order of the list.
    std::sort(due.begin(), due.end(),
              [](const Due& a, const Due& b) { return a.at != b.at ? a.at < b.at : a.index < b.index; });

    // A handler may disable this machine, change its state, or destroy its object outright.
    const Ref<Animator> self(this);
    const uint64_t entries = entries_;
    const std::string stateName = s.name;
    for (const Due& d : due) {
        // self is tested first, because the other two read members that are gone once a handler
        // has destroyed this animator.
        if (!self || !isActiveAndEnabled() || entries_ != entries) return;
        if (object().engine().CallOnObject(object(), d.method) == 0 && self) {
            const std::string text = "no component has a method " + Quoted(d.method) + " for the event of state " +
                                     Quoted(stateName);
            if (std::find(complainedAbout_.begin(), complainedAbout_.end(), text) == complainedAbout_.end()) {
                complainedAbout_.push_back(text);
                engine().log().Error(Describe() + ": " + text);
            }
        }
    }
}

// ---- module -------------------------------------------------------------------------------

void AnimationModule::ComponentActivated(Component& c) {
    // Only queued here, as this can be called while Advance walks running_. An animator switched
    // off and on again may be queued although it is still in that list.
    if (auto* a = dynamic_cast<Animator*>(&c)) added_.emplace_back(a);
}

void AnimationModule::ComponentDeactivated(Component&) {
    // Stopped animators leave the list at the next step.
}

void AnimationModule::Advance(Engine& engine, double dt) {
    if (!scanned_) {
        // Animators that were running before the module joined the engine.
        scanned_ = true;
        // May find animators that are queued already; the merge below removes the doubles.
        for (Animator* a : engine.FindComponents<Animator>())
            if (a->isActiveAndEnabled()) added_.emplace_back(a);
    }
    if (!added_.empty()) {
        for (auto& r : added_) running_.push_back(r);
        added_.clear();
        // Has to come before the sort, whose comparison follows each reference without a null
        // test.
        std::erase_if(running_, [](const Ref<Animator>& r) { return !r || !r->isActiveAndEnabled(); });
        std::sort(running_.begin(), running_.end(), [](const Ref<Animator>& a, const Ref<Animator>& b) {
            return a->sequenceNumber() < b->sequenceNumber();
        });
        // Without this an animator present twice would be stepped twice a frame. unique only
        // compares neighbours and so relies on the sort.
        running_.erase(std::unique(running_.begin(), running_.end()), running_.end());
    }
    // One pass steps the running animators and drops the stopped ones, each looked at once. One
    // stopped by an event of an earlier one in this pass is dropped on reaching it, where the
    // step would have left it alone; animators switched on by an event join at the next step.
    // The list itself only changes here (an event can reach added_, never running_).
    size_t kept = 0;
    const size_t n = running_.size();
    for (size_t i = 0; i < n; ++i) {
        Animator* a = running_[i].get();
        if (!a || !a->isActiveAndEnabled()) continue;
        // Closes the gaps in place: if the second of three has stopped, the third moves into slot
        // 1. The resize after the loop cuts off what is left at the end.
        if (kept != i) running_[kept] = running_[i];
        ++kept;
        a->Step(dt);
    }
    running_.resize(kept);
}

AnimationModule& AddAnimation(Engine& engine) {
    if (auto* m = engine.module<AnimationModule>()) return *m;
    return engine.AddModule(std::make_unique<AnimationModule>());
}

}  // namespace mk
