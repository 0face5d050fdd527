// Running a play script against the live game: targets resolved to screen points, pointer
// steps fed to the scripted pointer frame by frame, waits in game time, checks and by-name calls.
#include <cmath>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>

#include "app/frame_pacing.h"
#include "app/game_session.h"
#include "app/play_script.h"
#include "app/script_values.h"
#include "platform/camera.h"
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "platform/reflect.h"
#include "platform/by_name_call.h"

namespace mk::app {

using script::FieldRead;
using script::Val;

namespace {


// Hierarchy order: roots in the engine's order, each followed by its descendants, active ones
// only. The visitor returns false to stop.
void WalkLive(Engine& engine, const std::function<bool(SceneObject&)>& visit) {
    // One flag is shared by the whole recursion, so once a visit returns false the siblings and
    // roots still in the loops return on entry.
    bool stop = false;
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        // An inactive object is skipped together with its whole subtree, and so is one marked for
        // destruction, even though it may still be in the hierarchy this frame.
        if (stop || !o.activeInHierarchy() || o.isMarkedForDestroy()) return;
        if (!visit(o)) {
            stop = true;
            return;
        }
        for (Transform* child : o.transform().children()) walk(child->object());
    };
    for (SceneObject* root : engine.RootObjects()) walk(*root);
}

// "a/b/c": an object named c whose parent is b, whose parent is a.
bool MatchesPath(const SceneObject& o, const std::vector<std::string>& parts) {
    // Compares from the last part upwards, so the path is a suffix: "b/c" matches a c under b at
    // any depth, whatever stands above b. Running out of parents before the parts are used up is a
    // mismatch.
    const Transform* t = &o.transform();
    for (size_t i = parts.size(); i-- > 0;) {
        if (!t || t->object().name() != parts[i]) return false;
        t = t->parent();
    }
    return true;
}

}  // namespace

// The run's whole state machine. StartSteps hands steps to Start until one needs frames, and that
// one stays in `current`. Tick clears `current` once Finished says it is over, and EndShownFrame
// then starts what follows. A failed step is only recorded and the script goes on, so one run can
// report several errors.
struct ScriptRunner::State {
    Engine& engine;
    const PlayScript script;  // a copy: `current` points into its steps
    // Not owned: the input module holds the source, and the runner's constructor sets this after
    // the State is built.
    ScriptedPointer* pointer = nullptr;
    std::vector<std::string> earlier;  // errors handed in (a parse's)
    std::vector<std::string> errors;
    // Moves on before the step is started, so while a step is taking frames it already points at
    // the one after it.
    size_t next = 0;        // the next step to start
    const ScriptStep* current = nullptr;  // the step that is taking frames
    // A wait for shown frames uses the same counter, but EndShownFrame counts that one down
    // instead of Finished.
    int64_t framesLeft = 0;  // pointer steps and frame waits (a drag's frames and two more)
    double until = 0;       // game time a seconds wait or an `until` ends at
    std::string lastWhy;    // why an `until` condition could not be read, last time
    // Game frames only: a paused shown frame raises `shown` and leaves this alone.
    uint64_t frames = 0;
    uint64_t shown = 0;  // shown frames
    // What `mark` remembered: the game frames, the shown frames and the game time then.
    uint64_t markFrames = 0, markShown = 0;
    double markTime = 0;

    State(Engine& e, const PlayScript& s) : engine(e), script(s) {}

    void Fail(const ScriptStep& step, const std::string& sentence) {
        errors.push_back("line " + std::to_string(step.line) + ": " + sentence);
    }

    std::vector<std::string> AllErrors() const {
        std::vector<std::string> all = earlier;
        all.insert(all.end(), errors.begin(), errors.end());
        return all;
    }

    // Derived types count as the named type, and components are taken whether or not they are
    // enabled. An unknown type name is an error, while a known type with nothing live succeeds
    // with an empty list, so counting it gives 0. Results are appended to `out`, so callers pass
    // an empty vector.
    bool LiveComponents(const std::string& typeName, std::vector<Component*>& out, std::string& error) {
        if (!TypeRegistry::Get().Find(typeName)) {
            error = "unknown component type '" + typeName + "'";
            return false;
        }
        WalkLive(engine, [&](SceneObject& o) {
            for (const auto& c : o.components())
                if (c->type().IsOrDerivesFrom(typeName)) out.push_back(c.get());
            return true;
        });
        return true;
    }

    // A name such as `X.field` has to point at exactly one component. None and several are both
    // errors with their own wording, rather than a silent pick of the first.
    Component* OneLive(const std::string& typeName, std::string& error) {
        std::vector<Component*> found;
        if (!LiveComponents(typeName, found, error)) return nullptr;
        if (found.size() == 1) return found[0];
        error = found.empty() ? "there is no live " + typeName
                              : "there are " + std::to_string(found.size()) + " live " + typeName +
                                    " components, so '" + typeName + ".' does not say which";
        return nullptr;
    }

    bool ReadValue(const ScriptValue& value, Val& out, std::string& error) {
        switch (value.kind) {
            case ScriptValue::Kind::Report:
                return script::ReportValue(Report(), value.path, out, error);
            case ScriptValue::Kind::Field: {
                // OneLive has already filled `error` when it returns null, and the short circuit
                // below keeps WalkField from being reached with a null component.
                Component* c = OneLive(value.name, error);
                FieldRead r;
                if (!c || !script::WalkField(*c, value.path, r, error)) return false;
                out = script::FieldValue(r);
                return true;
            }
            case ScriptValue::Kind::CountType: {
                std::vector<Component*> found;
                if (!LiveComponents(value.name, found, error)) return false;
                out.kind = Val::Kind::Number;
                out.number = static_cast<double>(found.size());
                return true;
            }
            case ScriptValue::Kind::CountTag:
                out.kind = Val::Kind::Number;
                out.number = static_cast<double>(engine.FindObjectsWithTag(value.name).size());
                return true;
            case ScriptValue::Kind::LogCount: {
                size_t lines = 0;
                // A log line counts only if its whole text equals the name; a line that merely
                // contains it does not.
                for (const auto& line : engine.log().Lines()) lines += line.text == value.name ? 1 : 0;
                out.kind = Val::Kind::Number;
                out.number = static_cast<double>(lines);
                return true;
            }
        }
        return false;
    }

    // The run's report, with what only the runner knows: the shown frames, and the frames,
    // shown frames and game time since the last `mark`.
    nlohmann::ordered_json Report() {
        nlohmann::ordered_json r = ReportJson(engine, frames, AllErrors());
        r["shownFrames"] = shown;
        // Rounded to four decimals so that accumulated frame times read cleanly: 1.2000003 seconds
        // since the mark is reported as 1.2. Before any `mark` the differences run from zero, that
        // is from the start of the run.
        const double since = std::round((engine.time() - markTime) * 1e4) / 1e4;
        r["sinceMark"] = {{"frames", frames - markFrames}, {"shownFrames", shown - markShown}, {"time", since}};
        return r;
    }

    // -1: cannot be read (why in `error`), 0: false, 1: true; `shown` is the value as seen.
    int Evaluate(const ScriptCondition& c, std::string& shown, std::string& error) {
        // `shown` is filled as soon as the value is read, so it is set even when the comparison
        // then fails. When the read itself fails it is left as it was and only `error` tells why.
        Val v;
        if (!ReadValue(c.value, v, error)) return -1;
        shown = v.Shown();
        bool holds = false;
        if (!script::Compare(v, c.op, c.literal, holds, error)) return -1;
        return holds ? 1 : 0;
    }

    // On a null result `error` says why. Each kind of target looks only at what is live now, so
    // the same target can resolve to another object on a later frame.
    SceneObject* ResolveObject(const ScriptTarget& t, std::string& error) {
        switch (t.kind) {
            case ScriptTarget::Kind::Ui:
            case ScriptTarget::Kind::Object: {
                const auto parts = script::Split(t.name, '/');
                const bool ui = t.kind == ScriptTarget::Kind::Ui;
                SceneObject* found = nullptr;
                // The first match in hierarchy order wins and ends the walk, so duplicate names
                // are not an error here. For a UI target the object must also sit under a Canvas,
                // or a scene object of the same name could be taken.
                WalkLive(engine, [&](SceneObject& o) {
                    if (MatchesPath(o, parts) && (!ui || o.GetComponentInParent<Canvas>())) found = &o;
                    return found == nullptr;
                });
                if (!found)
                    error = std::string(ui ? "no active UI element" : "no active object") + " is named '" +
                            t.name + "'";
                return found;
            }
            case ScriptTarget::Kind::Tag: {
                const auto tagged = TaggedInHierarchyOrder(t.name);
                // Indexes start at 0: with two tagged objects, 0 and 1 resolve and 2 gives the
                // "only 2 active object(s)" error.
                if (static_cast<size_t>(t.index) < tagged.size()) return tagged[static_cast<size_t>(t.index)];
                error = tagged.empty() ? "no active object is tagged '" + t.name + "'"
                                       : "only " + std::to_string(tagged.size()) + " active object(s) are tagged '" +
                                             t.name + "', so there is no number " + std::to_string(t.index);
                return nullptr;
            }
            case ScriptTarget::Kind::Field: {
                Component* c = OneLive(t.name, error);
                FieldRead r;
                if (!c || !script::WalkField(*c, t.path, r, error)) return nullptr;
                const FieldKind k = r.desc->kind;
                if (k != FieldKind::ObjectRef && k != FieldKind::ComponentRef) {
                    error = t.name + "." + script::JoinPath(t.path, t.path.size()) + " is " + FieldKindName(k) +
                            ", not a reference to a scene object";
                    return nullptr;
                }
                Object* o = r.desc->getRef(r.ptr);
                // The reference may hold the object itself or one of its components; a component
                // stands for the object it sits on. An empty reference passes both casts as null
                // and is reported as empty below.
                SceneObject* so = dynamic_cast<SceneObject*>(o);
                if (!so)
                    if (auto* comp = dynamic_cast<Component*>(o)) so = &comp->object();
                if (!so || !so->activeInHierarchy()) {
                    error = t.name + "." + script::JoinPath(t.path, t.path.size()) +
                            (so ? " refers to '" + so->name() + "', which is not active" : " is empty");
                    return nullptr;
                }
                return so;
            }
            case ScriptTarget::Kind::Component: {
                std::vector<Component*> found;
                if (!LiveComponents(t.name, found, error)) return nullptr;
                std::vector<Component*> kept;
                // The filter runs before the index is applied. With three live components of which
                // the first and third satisfy the condition, index 1 picks the third. A field that
                // cannot be read or compared on one of them fails the whole target instead of
                // skipping that component.
                for (Component* c : found) {
                    if (!t.hasWhere) {
                        kept.push_back(c);
                        continue;
                    }
                    FieldRead r;
                    if (!script::WalkField(*c, t.whereField, r, error)) return nullptr;
                    bool holds = false;
                    if (!script::Compare(script::FieldValue(r), t.whereOp, t.whereValue, holds, error)) return nullptr;
                    if (holds) kept.push_back(c);
                }
                if (static_cast<size_t>(t.index) < kept.size()) return &kept[static_cast<size_t>(t.index)]->object();
                const std::string which = "live " + t.name + (t.hasWhere ? " where " + script::JoinPath(t.whereField, 99) + " " +
                                                                               script::OpText(t.whereOp) + " " +
                                                                               script::ShownLiteral(t.whereValue)
                                                                         : std::string());
                error = kept.empty() ? "there is no " + which
                                     : "there are only " + std::to_string(kept.size()) + " " + which +
                                           ", so there is no number " + std::to_string(t.index);
                return nullptr;
            }
            case ScriptTarget::Kind::Screen:
                error = "a screen point is not an object";
                return nullptr;
        }
        return nullptr;
    }

    // Goes through WalkLive so that a tag's index follows the hierarchy order, the same order that
    // name and component targets use.
    std::vector<SceneObject*> TaggedInHierarchyOrder(const std::string& tag) {
        std::vector<SceneObject*> out;
        WalkLive(engine, [&](SceneObject& o) {
            if (o.tag() == tag) out.push_back(&o);
            return true;
        });
        return out;
    }

    // Script coordinates and offsets are written for a 1080 by 1920 screen and scaled to the real
    // one. With a factor of 0.5, the point (200, 400) with offset (10, 0) becomes (105, 200).
    // Without a UI module the screen is taken to be 1080 by 1920.
    bool ResolvePoint(const ScriptTarget& t, vec2& point, std::string& error) {
        UiModule* ui = engine.module<UiModule>();
        const vec2 screenSize = ui ? ui->screenSize() : vec2(1080.0f, 1920.0f);
        const float scale = Canvas::ScaleFactor(vec2(1080.0f, 1920.0f), screenSize);
        if (t.kind == ScriptTarget::Kind::Screen) {
            point = (t.screen + t.offset) * scale;
            return true;
        }
        SceneObject* o = ResolveObject(t, error);
        if (!o) return false;
        // An object under a Canvas already has a rectangle in screen units, so only the offset is
        // scaled. Anything else has to be projected through a camera.
        if (o->GetComponentInParent<Canvas>()) {
            point = ScreenRectOf(*o).center() + t.offset * scale;
            return true;
        }
        Camera* camera = nullptr;
        // The first enabled camera in hierarchy order is used; the walk ends as soon as one is
        // found.
        WalkLive(engine, [&](SceneObject& so) {
            for (Camera* c : so.GetComponents<Camera>())
                if (!camera && c->isActiveAndEnabled()) camera = c;
            return camera == nullptr;
        });
        if (!camera) {
            error = "there is no active camera to see '" + o->name() + "' through";
            return false;
        }
        const vec3 p = camera->WorldToScreenPoint(o->transform().position());
        // The projected z is the distance in front of the camera. At zero or less the x and y
        // would still be numbers but would not mark a place where the object is seen, so the
        // target is refused.
        if (p.z <= 0) {
            error = "'" + o->name() + "' is behind the camera";
            return false;
        }
        point = vec2(p) + t.offset * scale;
        return true;
    }

    // Checks run from the general to the particular, so the error names the first thing wrong:
    // type, method name, live component, argument count, argument kinds. Nothing is called until
    // all of them have passed.
    bool Call(const ScriptStep& s, std::string& error) {
        const TypeInfo* type = TypeRegistry::Get().Find(s.key);
        if (!type) {
            error = "unknown component type '" + s.key + "'";
            return false;
        }
        // Asked of the named type before a live component is looked for, so a misspelt method is
        // reported as such even when none is live.
        if (!type->FindMethod(s.method)) {
            error = s.key + " has no by-name method '" + s.method + "'";
            return false;
        }
        Component* c = OneLive(s.key, error);
        if (!c) return false;
        // Looked up again on the component's actual type, which may derive from the named one,
        // this time with the argument count to choose between overloads. The count is compared
        // once more, since the error below needs a method with a different count to say what it
        // takes.
        const MethodInfo* m = c->type().FindMethod(s.method, s.args.size());
        if (!m || m->args.size() != s.args.size()) {
            error = s.key + "." + s.method + " takes " + std::to_string(m ? m->args.size() : 0) +
                    " argument(s), not " + std::to_string(s.args.size());
            return false;
        }
        std::vector<Value> args(s.args.size());
        for (size_t i = 0; i < s.args.size(); ++i) {
            if (script::ArgumentOf(s.args[i], m->args[i], args[i])) continue;
            error = "argument " + std::to_string(i + 1) + " of " + s.key + "." + s.method + " takes " +
                    FieldKindName(m->args[i]) + ", not " + script::ShownLiteral(s.args[i]);
            return false;
        }
        // The engine's one path for by-name calls runs it, as a button's click list would.
        const CallStatus status = CallByName(*c, s.method, args);
        if (Succeeded(status)) return true;
        error = Describe(status, *c, s.method);
        return false;
    }

    // Starts the step; true when it takes frames (then it is `current`).
    bool Start(const ScriptStep& s) {
        using K = ScriptStep::Kind;
        // Steps that finish on the spot return false, failed ones included, and StartSteps goes
        // straight on to the next. Several checks, calls and marks in a row therefore see the same
        // game frame.
        std::string error;
        vec2 a, b;
        switch (s.kind) {
            case K::Store:
            case K::Seed:
            case K::Scene: return false;  // applied before the first frame
            case K::Press:
            case K::Move:
            case K::Tap: {
                const char* verb = s.kind == K::Press ? "press" : s.kind == K::Move ? "move to" : "tap";
                if (!ResolvePoint(s.target, a, error)) {
                    Fail(s, std::string("cannot ") + verb + " " + s.target.text + ": " + error);
                    return false;
                }
                if (s.kind == K::Press) pointer->Press(a);
                else if (s.kind == K::Move) pointer->MoveTo(a, 1);
                else pointer->Tap(a);
                // A tap needs one frame with the pointer down and one for letting go; a press or a
                // move needs one.
                framesLeft = s.kind == K::Tap ? 2 : 1;
                return true;
            }
            case K::Release:
                pointer->Release();
                framesLeft = 1;
                return true;
            case K::Drag:
                if (!ResolvePoint(s.target, a, error)) {
                    Fail(s, "cannot drag from " + s.target.text + ": " + error);
                    return false;
                }
                // Both ends are resolved before the pointer is touched, so a bad end point cannot
                // leave it pressed. They are fixed here: the drag does not follow an object that
                // moves while it runs.
                if (!ResolvePoint(s.to, b, error)) {
                    Fail(s, "cannot drag to " + s.to.text + ": " + error);
                    return false;
                }
                pointer->Press(a).MoveTo(b, s.frames).Release();
                // One frame to press, the moves, one to release: a drag over 10 frames takes 12.
                // Widening to 64 bits before adding keeps a very large frame count from
                // overflowing.
                framesLeft = int64_t{s.frames} + 2;
                return true;
            case K::WaitFrames:
                framesLeft = s.frames;
                // A wait of zero frames is over at once; were it made `current`, it would still
                // cost a frame, as Finished is only asked after one.
                return s.frames > 0;
            case K::WaitSeconds:
                until = engine.time() + s.seconds;
                return s.seconds > 0;
            case K::WaitShown:
                framesLeft = s.frames;
                return s.frames > 0;
            case K::Mark:
                markFrames = frames;
                markShown = shown;
                markTime = engine.time();
                return false;
            case K::Window: {
                WindowEvents news;
                // Both flags are set on each pass, so a key that is neither of the two words
                // passes on news with both of them false.
                news.toBackground = s.key == "background";
                news.focusLost = s.key == "focus lost";
                PassWindowNews(news);
                return false;
            }
            case K::Until: {
                std::string shown;
                lastWhy.clear();
                // Checked before any frame is spent, so a condition that already holds costs
                // nothing. An unreadable one (-1) is treated as not holding yet, which lets a
                // script wait for an object that has still to appear.
                if (Evaluate(s.condition, shown, lastWhy) == 1) return false;
                until = engine.time() + s.seconds;
                if (s.seconds > 0) return true;
                FailUntil(s, shown);
                return false;
            }
            case K::Expect: {
                std::string shown;
                const int r = Evaluate(s.condition, shown, error);
                // A condition that cannot be read is reported apart from one that is false: the
                // first says why, the second shows the value found.
                if (r < 0) Fail(s, "cannot check " + s.condition.text + ": " + error);
                else if (r == 0) Fail(s, "expected " + s.condition.text + ", but " + s.condition.value.text + " is " + shown);
                return false;
            }
            case K::Call:
                if (!Call(s, error)) Fail(s, "cannot call " + s.key + "." + s.method + ": " + error);
                return false;
        }
        return false;
    }

    void FailUntil(const ScriptStep& s, const std::string& shown) {
        char secs[32];
        std::snprintf(secs, sizeof secs, "%g", s.seconds);
        // A filled `lastWhy` means the last check could not read or compare the value, so that
        // reason is given. Otherwise the last value seen is.
        std::string why = lastWhy.empty() ? s.condition.value.text + " is " + shown : lastWhy;
        Fail(s, s.condition.text + " did not hold within " + secs + " seconds (" + why + ")");
    }

    // With `until` at 2.0, a game time of 1.9999995 already counts as reached; without the slack
    // the wait would run one frame longer.
    static constexpr double kTimeSlack = 1e-6;  // frame times do not add up exactly

    // After a frame: is the current step over?
    bool Finished(const ScriptStep& s) {
        using K = ScriptStep::Kind;
        switch (s.kind) {
            case K::WaitSeconds: return engine.time() >= until - kTimeSlack;
            case K::WaitShown: return false;  // counted at the end of each shown frame
            case K::Until: {
                std::string shown;
                lastWhy.clear();
                // The condition is tested before the deadline, so one that comes true on the very
                // last frame still passes.
                if (Evaluate(s.condition, shown, lastWhy) == 1) return true;
                if (engine.time() < until - kTimeSlack) return false;
                FailUntil(s, shown);
                return true;
            }
            // Presses, moves, taps, releases, drags and frame waits end when the count set in
            // Start runs out. Tick asks after a paused shown frame too, so those count it down as
            // well.
            default: return --framesLeft <= 0;
        }
    }

    // After a game frame (or a paused shown frame, which runs none).
    void Tick(bool gameFrame) {
        if (gameFrame) ++frames;
        // Only clears the step; the next one starts in EndShownFrame. With two game frames per
        // shown frame, a one-frame wait ends after the first and its successor starts after the
        // second.
        if (current && Finished(*current)) current = nullptr;
    }

    void EndShownFrame() {
        ++shown;
        // Must come before StartSteps: a shown-frame wait that starts below must not count the
        // frame now ending. Started at the end of shown frame 5, a wait of 1 is over at the end of
        // frame 6.
        if (current && current->kind == ScriptStep::Kind::WaitShown && --framesLeft <= 0) current = nullptr;
        StartSteps();
    }

    void StartSteps() {
        while (!current && next < script.steps().size()) {
            // `next` moves on whatever Start returns, so a failed step is never tried again. The
            // reference stays valid because the script is the State's own constant copy.
            const ScriptStep& s = script.steps()[next++];
            if (Start(s)) current = &s;
        }
    }
};

// Seed and store steps take effect here, in script order and wherever they stand in the script, so
// the first frame already sees them. Of two store steps for one key the later wins.
ScriptRunner::ScriptRunner(Engine& engine, const PlayScript& script) : s_(std::make_unique<State>(engine, script)) {
    AddUi(engine);
    InputModule& input = *engine.module<InputModule>();
    // A scripted pointer that is already installed is kept and reused; otherwise a new one
    // replaces the input source. The raw pointer is fetched afterwards because the module has
    // taken ownership.
    if (!input.scripted()) input.SetSource(std::make_unique<ScriptedPointer>());
    s_->pointer = input.scripted();
    for (const ScriptStep& step : script.steps()) {
        if (step.kind == ScriptStep::Kind::Seed) {
            engine.random().Seed(step.seed);
        } else if (step.kind == ScriptStep::Kind::Store) {
            // Numbers are stored as integers, dropping any fraction (3.7 becomes 3). Other
            // literals, booleans included, are stored as their text.
            if (step.storeValue.kind == ScriptLiteral::Kind::Number)
                engine.store().SetInt(step.key, static_cast<int32_t>(step.storeValue.number));
            else
                engine.store().SetString(step.key, step.storeValue.text);
        }
    }
}

// Defined here, after State, because the unique_ptr needs the complete type to delete it.
ScriptRunner::~ScriptRunner() = default;

// The first step starts after the first scene's first frame, once it has set itself up.
void ScriptRunner::BeforeFrame() {
    if (s_->frames > 0) s_->StartSteps();
}

// For a caller that runs the loop itself with one game frame per shown frame. RunToEnd does the
// same two calls separately, since there the counts can differ.
void ScriptRunner::AfterFrame() {
    s_->Tick(true);
    s_->EndShownFrame();
}

// At least one game frame must have run, so even an empty script is not done before the first.
bool ScriptRunner::Done() const {
    return s_->frames > 0 && !s_->current && s_->next >= s_->script.steps().size();
}

// `maxFrames` limits game frames and paused shown frames together, and the result counts both, so
// it can be larger than framesRun().
uint64_t ScriptRunner::RunToEnd(uint64_t maxFrames) {
    uint64_t ran = 0;
    BeforeFrame();
    while (!Done() && ran < maxFrames && !s_->engine.quitRequested()) {
        const int gameFrames = GameFramesPerShownFrame();
        // A paused frame still counts towards the limit; otherwise a script that leaves the game
        // paused would never end.
        if (gameFrames == 0) {
            PausedFrame(s_->engine, nullptr);
            ++ran;
            s_->Tick(false);
        }
        for (int i = 0; i < gameFrames && ran < maxFrames && !s_->engine.quitRequested(); ++i) {
            s_->engine.Frame();
            ++ran;
            s_->Tick(true);
        }
        s_->EndShownFrame();
    }
    // The limit or a quit request stopped the script early. The blame goes to the step taking
    // frames, or else to the next one waiting. The range test keeps an empty script that ran no
    // frame from indexing past the end.
    if (!Done() && (s_->current || s_->next < s_->script.steps().size())) {
        const ScriptStep* at = s_->current ? s_->current : &s_->script.steps()[s_->next];
        s_->Fail(*at, "the run ended after " + std::to_string(ran) + " frame(s), before '" + at->text +
                          "' had finished");
    }
    return ran;
}

uint64_t ScriptRunner::framesRun() const { return s_->frames; }

uint64_t ScriptRunner::shownFramesRun() const { return s_->shown; }

// Kept apart from the run's own errors so that they come first in errors() and in the report, even
// when handed in late.
void ScriptRunner::AddErrors(const std::vector<std::string>& errors) {
    s_->earlier.insert(s_->earlier.end(), errors.begin(), errors.end());
}

std::vector<std::string> ScriptRunner::errors() const { return s_->AllErrors(); }

bool ScriptRunner::ResolvePoint(const ScriptTarget& target, vec2& point, std::string& error) const {
    return s_->ResolvePoint(target, point, error);
}

SceneObject* ScriptRunner::ResolveObject(const ScriptTarget& target, std::string& error) const {
    return s_->ResolveObject(target, error);
}

}  // namespace mk::app
