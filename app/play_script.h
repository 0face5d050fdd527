#pragma once
// Play scripts: a text file of pointer actions, waits, checks and by-name calls that plays the
// real game (the format is documented in README.md, "Play scripts").
//
//     std::vector<std::string> errors;
//     PlayScript script = PlayScript::Parse(text, errors);   // "line N: ..." for bad lines
//     ScriptRunner runner(engine, script);   // applies `store` and `seed` at once: make it
//     session.StartScene(...);               // before the first scene starts (the script's
//                                            // script.startScene(), or the game scene)
//     runner.RunToEnd(maxFrames);            // or, one frame at a time from a window loop:
//     //   runner.BeforeFrame(); engine.Frame(); runner.AfterFrame();   until runner.Done()
//     runner.errors();                       // empty when every step and check passed
//
// A step that cannot resolve what it names, or a failed check, is recorded as
// "line N: <sentence>" and the script goes on with its next step.
//
// The parser is in play_script_parser.cpp, the runner in script_runner.cpp, and what both read
// and compare (fields by path, report values, literals, call arguments) in script_values.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"

namespace mk {
class Engine;
class SceneObject;
}  // namespace mk

namespace mk::app {

// A literal in a condition, a `where` filter or a stored value.
struct ScriptLiteral {
    enum class Kind { Number, Bool, String, Null } kind = Kind::Null;
    double number = 0;
    bool boolean = false;
    std::string text;  // String; also the literal as written, for messages
    bool quoted = false;
};

enum class CompareOp { Eq, Ne, Lt, Le, Gt, Ge };

// Something that names a scene object or a point on the screen.
struct ScriptTarget {
    enum class Kind { Ui, Object, Tag, Field, Component, Screen } kind = Kind::Object;
    std::string name;       // Ui / Object: name or a/b/c path; Tag: the tag; Field / Component: type
    std::vector<std::string> path;  // Field: field name, then list indexes or record fields
    int index = 0;          // Tag / Component: which match, from 0
    bool hasWhere = false;  // Component: filter on a reflected field
    std::vector<std::string> whereField;
    CompareOp whereOp = CompareOp::Eq;
    ScriptLiteral whereValue;
    vec2 screen{0.0f};  // Screen: reference-layout pixels
    vec2 offset{0.0f};  // `offset DX DY`: reference-layout pixels added to the point
    std::string text;   // as written, for messages
};

// The left side of a condition.
struct ScriptValue {
    enum class Kind { Report, Field, CountType, CountTag, LogCount } kind = Kind::Report;
    std::vector<std::string> path;  // Report: dotted path; Field: field path
    std::string name;               // Field / CountType: type; CountTag: tag; LogCount: the line
    std::string text;               // as written
};

struct ScriptCondition {
    ScriptValue value;
    CompareOp op = CompareOp::Eq;
    ScriptLiteral literal;
    std::string text;  // as written
};

struct ScriptStep {
    enum class Kind {
        Store, Seed, Scene, Press, Move, Release, Tap, Drag, WaitFrames, WaitSeconds, Until, Expect, Call,
        WaitShown, Mark, Window
    } kind = Kind::Expect;
    int line = 0;
    ScriptTarget target;  // Press, Move, Tap, Drag (from)
    ScriptTarget to;      // Drag
    int frames = 0;       // Drag (default 10), WaitFrames, WaitShown
    double seconds = 0;   // WaitSeconds, Until (within)
    ScriptCondition condition;  // Until, Expect
    std::string key;            // Store: key; Call: type; Scene: the scene's name; Window: the news
    ScriptLiteral storeValue;   // Store
    uint32_t seed = 0;          // Seed
    std::string method;         // Call
    std::vector<ScriptLiteral> args;  // Call
    std::string text;  // the line as written, without its comment
};

class PlayScript {
public:
    // Parses a script; each line that is not understood adds "line N: <sentence>" to `errors`
    // and is left out.
    static PlayScript Parse(const std::string& text, std::vector<std::string>& errors);
    // Reads and parses a file; nothing (and one error) when the file cannot be read.
    static std::optional<PlayScript> Load(const std::string& file, std::vector<std::string>& errors);

    const std::vector<ScriptStep>& steps() const { return steps_; }
    // The scene its `scene NAME` line starts the run in; empty when it has none.
    std::string startScene() const;

private:
    std::vector<ScriptStep> steps_;
};

class ScriptRunner {
public:
    // Makes sure the engine has its input and UI modules, makes a scripted pointer the one
    // pointer (a script replaces mouse and touch while it runs), and applies
    // the script's `store` and `seed` steps right away.
    ScriptRunner(Engine& engine, const PlayScript& script);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Runs the steps that take no frame and queues the pointer actions of the next one. The
    // first step starts after the game's first frame, so the scene has set itself up.
    void BeforeFrame();
    // Counts the frame that just ran against the current step, checks `until` conditions, and
    // moves on when the step is over.
    void AfterFrame();
    // Every step has run (and at least one frame).
    bool Done() const;
    // Drives the engine, shown frame by shown frame, until the script is done or `maxFrames`
    // frames (game frames and paused shown frames) have run (an error then); returns that number.
    uint64_t RunToEnd(uint64_t maxFrames);

    // Frames run since the runner started (what the report's "frames" says).
    uint64_t framesRun() const;
    // Shown frames so far: RunToEnd runs a shown frame as the game's pause and speed ask (no
    // game frame while paused, two at 2x); driven from outside, every frame is one.
    uint64_t shownFramesRun() const;
    // Earlier errors (a parse's) go first; they make the run fail like the runner's own.
    void AddErrors(const std::vector<std::string>& errors);
    std::vector<std::string> errors() const;

    // Where a target is on the screen right now, or an error sentence.
    bool ResolvePoint(const ScriptTarget& target, vec2& point, std::string& error) const;
    SceneObject* ResolveObject(const ScriptTarget& target, std::string& error) const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace mk::app
