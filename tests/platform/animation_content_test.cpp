// Animator controllers read from content: a controller file and a template that names it,
// cloned and run, and the faults of a controller's fields reported as content problems.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/animation.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "support/animation_rig.h"

namespace mk {
namespace {

using testing::AnimProbe;
using testing::Call;
using testing::FrameOf;
using testing::Rig;

// Loads animator controllers written as JSON and checks both outcomes: a sound one runs on a
// cloned unit, and a faulty one comes back as a content problem that points at the faulty field.
// The first test goes the whole way from text to asset to clone to frames. The parameterised test
// puts one broken controller per case through the rig, compares the controller's own list of
// problems with what loading collected, then lets two figures use it and counts the log lines. The
// last test covers a value that cannot be read into its field.
TEST(AnimController, LoadsFromContentAndRunsOnAClonedTemplate) {
    Engine engine;
    engine.log().SetEcho(false);
    // The template below names AnimProbe by its type, so the component is registered before the
    // content is loaded.
    RegisterComponent<AnimProbe>();
    AddAnimation(engine);
    std::vector<ContentProblem> problems;
    auto lib = ContentLibrary::LoadFiles(
        engine,
        {{"anim/archer.json", R"({"asset": "AnimatorController", "fields": {
             "parameters": [{"name": "Attack", "kind": "trigger"}, {"name": "Walking", "kind": "bool", "default": true}],
             "defaultState": "Idle",
             "states": [{"name": "Idle", "clip": {"length": 2, "loop": true, "rootVelocity": [0, 0, 1]}},
                        {"name": "Shoot", "clip": {"length": 0.6, "events": [{"time": 0.3, "method": "Release"}]}}],
             "transitions": [{"to": "Shoot", "conditions": [{"parameter": "Attack"}]},
                             {"from": "Shoot", "to": "Idle", "atEnd": true}]}})"},
         {"units/archer.json", R"({"template": {"id": "root", "name": "archer", "components": [
             {"type": "Animator", "controller": "anim/archer.json", "applyRootMotion": true},
             {"type": "AnimProbe"}]}})"}},
        problems);
    // A broken fixture shows up here with its full sentence, which explains the failed checks that
    // follow it.
    for (const auto& p : problems) ADD_FAILURE() << p.ToString();
    auto* controller = lib->AssetAs<AnimatorController>("anim/archer.json");
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->Problems().empty());
    // The sizes are asserted, not merely expected, because the next lines index into the lists.
    ASSERT_EQ(controller->parameters.size(), 2u);
    EXPECT_EQ(controller->parameters[0].kind, AnimatorParameterKind::Trigger);
    EXPECT_TRUE(controller->parameters[1].defaultValue);
    ASSERT_EQ(controller->states.size(), 2u);
    EXPECT_TRUE(controller->states[0].clip.loop);
    EXPECT_EQ(controller->states[0].clip.rootVelocity, vec3(0, 0, 1));
    ASSERT_EQ(controller->states[1].clip.events.size(), 1u);
    EXPECT_FLOAT_EQ(controller->states[1].clip.events[0].time, 0.3f);
    ASSERT_EQ(controller->transitions.size(), 2u);
    // The JSON leaves "from" out of this transition, and the loaded value reads "any", so Attack
    // can interrupt whichever state is playing.
    EXPECT_EQ(controller->transitions[0].from, "any");
    EXPECT_TRUE(controller->transitions[1].atEnd);

    SceneObject* archer = engine.Clone(*lib->Template("units/archer.json"));
    std::vector<Call> calls;
    // The probe writes through this pointer, so it is set before the first frame runs.
    archer->GetComponent<AnimProbe>()->calls = &calls;
    Animator* anim = archer->GetComponent<Animator>();
    // Comparing addresses shows that the clone uses the library's own controller, not a copy of
    // it.
    ASSERT_EQ(anim->controller.get(), controller);
    EXPECT_TRUE(anim->applyRootMotion);
    // No frame has run yet, so the default must already be in place once the clone exists.
    EXPECT_TRUE(anim->GetBool("Walking"));
    // 60 frames of 1/60 s at 1 unit per second along z make 1 unit. The Idle clip is 2 s long, so
    // no wrap is involved.
    engine.RunFrames(60);
    EXPECT_NEAR(archer->transform().position().z, 1.0, 1e-4);

    // Frame 61's animation step takes the transition and plays Shoot's first frame, so Shoot's
    // clip time t is reached in frame 60 + FrameOf(t); its end is seen one frame after that.
    anim->SetTrigger("Attack");
    // For 0.6 s this runs 36 + 1 = 37 frames: the clip ends in frame 96 and the atEnd transition
    // is taken in frame 97. Release, at 0.3 s, falls in frame 60 + 18 = 78.
    engine.RunFrames(static_cast<int>(FrameOf(0.6)) + 1);
    EXPECT_EQ(calls, (std::vector<Call>{{"Release", "archer", 60 + FrameOf(0.3)}}));
    EXPECT_EQ(anim->currentState(), "Idle");
    // Locals are destroyed in reverse order, so lib would go before the engine, whose archer still
    // refers to the controller. Handing it over avoids that.
    engine.SetContent(std::move(lib));
}

// One faulty controller. A row must contain a single fault, because the test asserts that there is
// exactly one problem.
struct ProblemCase {
    // Becomes part of the test's name, so it must be unique and free of spaces and punctuation.
    std::string name;
    std::string fields;
    std::string expected;  // a part of one problem's sentence
    std::string pointer;   // where content loading reports it
};

class AnimControllerProblems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(AnimControllerProblems, AreContentProblemsAndLoggedOnceWhenMachinesUseThem) {
    const ProblemCase& c = GetParam();
    std::vector<ContentProblem> loadProblems;
    Rig rig(c.fields, &loadProblems);
    ASSERT_NE(rig.controller, nullptr);
    const auto problems = rig.controller->Problems();
    // The message is guarded against an empty list, since it would otherwise index a problem that
    // is not there.
    ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems[0] + " / " + problems.back());
    EXPECT_NE(problems[0].find(c.expected), std::string::npos) << problems[0];

    ASSERT_EQ(loadProblems.size(), 1u) << loadProblems.back().ToString();
    // The whole problem is compared, so loading must pass the controller's sentence on unchanged
    // and add just the file and the pointer.
    EXPECT_EQ(loadProblems[0], (ContentProblem{"anim/test.json", c.pointer, problems[0]}));

    // Every clone of a unit binds the same controller: it is told about once, not per animator.
    rig.Figure("unit");
    rig.Figure("unit 2");
    rig.engine.Frame();
    int told = 0;
    for (const auto& line : rig.engine.log().Lines())
        told += line.level == LogLevel::Error && line.text.find(c.expected) != std::string::npos;
    EXPECT_EQ(told, 1);
}

// A valid state to splice into the cases, so that it adds no problem beside the one a case is
// about.
const std::string kIdle = R"({"name": "Idle", "clip": {"length": 1}})";

// Pointers count from 0, so the second of two Idle states is /fields/states/1/name. The rows about
// unknown states set atEnd, which keeps them from also being reported as firing on every step. The
// last row points at the whole transition, because its fault is something absent, not one wrong
// field.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimControllerProblems,
    ::testing::Values(
        ProblemCase{"NoStates", R"({"states": []})", "has no states", "/fields/states"},
        ProblemCase{"DuplicateState", "{\"states\": [" + kIdle + "," + kIdle + "]}", "two states are named 'Idle'", "/fields/states/1/name"},
        ProblemCase{"UnknownDefault", "{\"defaultState\": \"Run\", \"states\": [" + kIdle + "]}",
                    "default state 'Run'", "/fields/defaultState"},
        ProblemCase{"EventAfterTheEnd",
                    R"({"states": [{"name": "Idle", "clip": {"length": 1, "events": [{"time": 1.5, "method": "Hit"}]}}]})",
                    "event 'Hit' at 1.5", "/fields/states/0/clip/events/0/time"},
        ProblemCase{"LoopOfNoLength", R"({"states": [{"name": "Idle", "clip": {"length": 0, "loop": true}}]})",
                    "needs a length above 0", "/fields/states/0/clip/length"},
        ProblemCase{"UnknownTarget", "{\"states\": [" + kIdle + "], \"transitions\": [{\"to\": \"Run\", \"atEnd\": true}]}",
                    "no state 'Run' to enter", "/fields/transitions/0/to"},
        ProblemCase{"UnknownSource",
                    "{\"states\": [" + kIdle + "], \"transitions\": [{\"from\": \"Run\", \"to\": \"Idle\", \"atEnd\": true}]}",
                    "no state 'Run' to leave", "/fields/transitions/0/from"},
        ProblemCase{"UnknownParameter",
                    "{\"states\": [" + kIdle +
                        "], \"transitions\": [{\"from\": \"Idle\", \"to\": \"Idle\", \"conditions\": [{\"parameter\": "
                        "\"Walking\"}]}]}",
                    "no parameter 'Walking'", "/fields/transitions/0/conditions/0/parameter"},
        ProblemCase{"TriggerTestedForFalse",
                    "{\"parameters\": [{\"name\": \"Attack\", \"kind\": \"trigger\"}], \"states\": [" + kIdle +
                        "], \"transitions\": [{\"from\": \"Idle\", \"to\": \"Idle\", \"conditions\": [{\"parameter\": "
                        "\"Attack\", \"value\": false}]}]}",
                    "trigger 'Attack' can only be tested for being set",
                    "/fields/transitions/0/conditions/0/value"},
        ProblemCase{"AnyWithoutCondition", "{\"states\": [" + kIdle + "], \"transitions\": [{\"to\": \"Idle\"}]}",
                    "would fire on every step", "/fields/transitions/0"}),
    [](const auto& info) { return info.param.name; });

// The controller also has no states, yet one problem is expected: an unreadable kind is reported
// without a second complaint about the states.
TEST(AnimController, ABrokenKindIsAContentProblem) {
    Engine engine;
    std::vector<ContentProblem> problems;
    auto lib = ContentLibrary::LoadFiles(
        engine,
        {{"anim/bad.json",
          R"({"asset": "AnimatorController", "fields": {"parameters": [{"name": "Attack", "kind": "trigga"}]}})"}},
        problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].pointer, "/fields/parameters/0/kind");
    EXPECT_NE(problems[0].message.find("'trigga' is not one of bool, trigger"), std::string::npos);
}

}  // namespace
}  // namespace mk
