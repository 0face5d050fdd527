// Play scripts on the real game: every step and check of the format, and what a broken line
// says (the real executable running script files is in play_script_binary_test.cpp).
#include <gtest/gtest.h>

#include "support/run_binary.h"
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/play_script.h"
#include "flow/game_manager.h"
#include "platform/camera.h"
#include "platform/component.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "support/game_fixture.h"
#include "platform/reflect.h"

namespace mk::testing {
namespace {

using Errors = std::vector<std::string>;

// A component of the tests' own, so checks and calls on every kind of field and argument do
// not depend on what the game's content holds.
class ScriptProbe : public Component {
    MK_TYPE(ScriptProbe)
public:
    // The checks below compare against these starting values (0, 1.5, Center, 8 at index 1 of
    // marks), so changing a default here changes what the scripts must expect.
    int32_t hits = 0;
    // 1.5, like the 2.25 and 3 that scripts set later, has an exact binary form, so comparing with
    // == involves no rounding.
    float speed = 1.5f;
    std::string label;
    bool armed = false;
    TextAlignment align = TextAlignment::Center;
    std::vector<int32_t> marks{4, 8};
    Ref<SceneObject> next;
    // Stands for a field that has no single number to compare: a check against 1 fails and prints
    // the whole value as (1, 2, 3).
    vec3 offset{1.0f, 2.0f, 3.0f};

    void Hit() { ++hits; }
    void Add(int32_t n) { hits += n; }
    void SetSpeed(float v) { speed = v; }
    void SetLabel(std::string v) { label = std::move(v); }
    void Arm(bool on) { armed = on; }
    // Lets a test show that an exception from a called method ends up as an error of that step
    // instead of stopping the run.
    void Explode() { throw std::runtime_error("the probe broke"); }
    // The first hit lands as soon as the call is made, and the rest follow one per frame. With
    // times = 3, hits is 1 right after the call and 3 a few frames later.
    Sequence HitEachFrame(int32_t times) {
        for (int32_t i = 0; i < times; ++i) {
            ++hits;
            co_await NextFrame();
        }
    }
};

void ScriptProbe::Reflect(TypeBuilder<ScriptProbe>& b) {
    using P = ScriptProbe;
    // Scripts reach the probe through these names alone. A new field or method has to be listed
    // here before a script can check or call it; until then it is reported as having no such
    // reflected field or by-name method.
    b.Field("hits", &P::hits)
        .Field("speed", &P::speed)
        .Field("label", &P::label)
        .Field("armed", &P::armed)
        .Field("align", &P::align)
        .Field("marks", &P::marks)
        .Field("next", &P::next)
        .Field("offset", &P::offset)
        .Method("Hit", &P::Hit)
        .Method("Add", &P::Add)
        .Method("SetSpeed", &P::SetSpeed)
        .Method("SetLabel", &P::SetLabel)
        .Method("Arm", &P::Arm)
        .Method("Explode", &P::Explode)
        .Method("HitEachFrame", &P::HitEachFrame);
}

// Parses script text, plays it on a new session of the real game and compares the collected
// errors, word for word, with what is expected. Play() is the usual way in: it builds the session,
// parses, creates the runner, loads the scene, lets the test add objects and runs to the end. It
// leaves script, runner and session in place, so a test can go on to ask about frames, pointer
// state or the report. Two tests step or bound the runner themselves, because the course of the
// frames is what they check.
class PlayScriptTest : public GameFixture {
protected:
    void SetUp() override {
        // Registered before the fixture's own set-up, so the type name is known by the time
        // anything there runs. Scripts find the probe by this name, and an unknown name is an
        // error of its own.
        RegisterComponent<ScriptProbe>();
        GameFixture::SetUp();
    }

    // `count` probes "Probe 0".. under "Probes", on the board in front of the level camera;
    // each one's `next` is the following probe, odd ones are armed.
    std::vector<ScriptProbe*> AddProbes(int count) {
        // The parent is made even for a count of 0. It gives the probes a path such as
        // "Probes/Probe 1" for targets to use.
        SceneObject* parent = engine().CreateObject("Probes");
        std::vector<ScriptProbe*> probes;
        for (int i = 0; i < count; ++i) {
            SceneObject* o = engine().CreateObject("Probe " + std::to_string(i), parent);
            // Spaces the probes one unit apart, so four of them stand at x = -1, 0, 1 and 2. Each
            // then has a screen point of its own, and a target that picks the wrong probe shows up
            // as a wrong position.
            o->transform().SetPosition(vec3(static_cast<float>(i) - 1.0f, 0.0f, 1.0f));
            auto* p = o->AddComponent<ScriptProbe>();
            p->label = std::string("p").append(std::to_string(i));
            p->armed = i % 2 == 1;
            probes.push_back(p);
        }
        // A second pass, because a probe can only refer to the next one once that exists. The last
        // probe keeps an empty `next`, so a single probe has nothing to point to, which the checks
        // for null and for an empty reference need.
        for (int i = 0; i + 1 < count; ++i) probes[static_cast<size_t>(i)]->next = &probes[static_cast<size_t>(i) + 1]->object();
        return probes;
    }

    // Parses and plays a script on a fresh game; `setUp` runs after the scene has loaded and
    // before its first frame. Returns every parse and run error.
    Errors Play(const std::string& text, const std::function<void()>& setUp = {}) {
        // Each script gets its own session, so store values, probes and pointer state from the
        // case before do not leak into the next.
        NewSession();
        Errors errors;
        script = app::PlayScript::Parse(text, errors);
        // The runner is created before the scene starts, so that store, seed and scene steps can
        // take effect ahead of the first frame.
        runner = std::make_unique<app::ScriptRunner>(engine(), script);
        // Parse errors go in first, so the returned list has them ahead of anything that goes
        // wrong while running.
        runner->AddErrors(errors);
        EXPECT_TRUE(session->StartGameScene());
        // The scene must be loaded by now: AddCoinButton() needs a live GameManager, and the
        // probes are to be present from the first frame on.
        if (setUp) setUp();
        // The limit is far above what these scripts need. It turns a script that never finishes
        // into a failed Done() check instead of a hang.
        runner->RunToEnd(100000);
        EXPECT_TRUE(runner->Done());
        return runner->errors();
    }

    // Needs a runner, so call it after Play() or after creating one by hand; it describes the
    // latest session.
    nlohmann::ordered_json Report() {
        return app::ReportJson(engine(), runner->framesRun(), runner->errors());
    }

    // A canvas with one button that credits the level's currency through its click list.
    void AddCoinButton() {
        SceneObject* hud = engine().CreateObject("TestHud");
        hud->AddComponent<Canvas>();
        SceneObject* button = engine().CreateObject("CoinButton", hud);
        auto* rect = button->AddComponent<UIRect>();
        rect->anchoredPosition = vec2(200.0f, -500.0f);
        // With its centre at (740, 460), this size covers x from 590 to 890 and y from 400 to 520.
        // The point (100, 100), where one drag ends, is well outside.
        rect->sizeDelta = vec2(300.0f, 120.0f);
        button->AddComponent<UIImage>();
        SceneObject* gm = &game::GameManager::instance->object();
        // The click goes through the same by-name route as a button in the game's content. The
        // argument is left empty, and AddCurrency then credits 25, the amount the tapping test
        // looks for.
        button->AddComponent<UIButton>()->onClick.entries.push_back({gm, "GameManager", "AddCurrency", {}});
    }

    // Works out where an object appears on screen independently of the script's own target lookup.
    // A missing object or camera is recorded as a failure and gives (-1, -1), so the test goes on
    // to its comparison without touching a null pointer.
    vec2 ThroughLevelCamera(const std::string& objectName) {
        SceneObject* o = engine().FindObject(objectName);
        SceneObject* cam = engine().FindObject("Level Camera");
        if (!o || !cam) {
            ADD_FAILURE() << "no " << objectName << " or no level camera";
            return vec2(-1.0f);
        }
        return vec2(cam->GetComponent<Camera>()->WorldToScreenPoint(o->transform().position()));
    }

    // Looks the module up on the current engine at each call. Do not hold on to the reference
    // across NewSession() or Play().
    InputModule& input() { return *engine().module<InputModule>(); }

    // Declared before the runner, so it is destroyed after it and outlives anything the runner
    // refers to in it.
    app::PlayScript script;
    std::unique_ptr<app::ScriptRunner> runner;
};

TEST_F(PlayScriptTest, LinesThatAreNotUnderstoodSayWhichAndWhy) {
    struct Case {
        const char* text;
        const char* error;  // the first error, in full
    };
    const Case cases[] = {
        {"jump high", "line 1: unknown step 'jump' (steps: store, seed, scene, press, move, release, tap, drag, "
                      "wait, until, expect, call, mark, window)"},
        {"# set-up\n\nwait minutes 3", "line 3: 'wait' takes 'frames N', 'shown frames N' or 'seconds S'"},
        {"wait shown 3", "line 1: 'wait' takes 'frames N', 'shown frames N' or 'seconds S'"},
        {"mark here", "line 1: 'mark' takes nothing: it remembers the frame counts and the game time"},
        {"window minimised", "line 1: 'window' takes 'background' or 'focus lost'"},
        {"window focus", "line 1: 'window' takes 'background' or 'focus lost'"},
        {"drag ui A ui B", "line 1: 'drag' takes TARGET -> TARGET [frames N]"},
        {"drag screen 1 1 -> screen 2 2 frames 0", "line 1: 'frames' after a drag takes a whole number of at least 1"},
        {"expect store.Coins", "line 1: a condition is VALUE OP LITERAL, e.g. store.Coins >= 10 (OP: ==, !=, <, "
                               "<=, >, >=)"},
        {"expect store.Coins = 5", "line 1: '=' is not an operator (use ==, !=, <, <=, >, >=)"},
        {"expect gameState == \"Main", "line 1: a quoted string is not closed"},
        {"expect count == 1", "line 1: 'count' is not a value (use a report path such as store.Coins, field "
                              "Type.field, count Type or count tag TAG)"},
        {"expect field GameManager == 1", "line 1: 'GameManager' is not a field (write Type.field, e.g. "
                                          "GameManager.totalLevelCurrency)"},
        {"until frames > 3", "line 1: 'until' takes CONDITION within SECONDS (until gameState == \"GamePlay\" "
                             "within 5)"},
        {"press nowhere 3", "line 1: 'nowhere' is not a target (use ui NAME, object NAME, tag TAG [N], field "
                            "Type.field[.I], component Type [where field == value] [N] or screen X Y)"},
        {"tap", "line 1: a target is missing (use ui NAME, object NAME, tag TAG [N], field Type.field[.I], "
                "component Type [where field == value] [N] or screen X Y)"},
        {"press tag Enemy first", "line 1: 'tag' takes a tag and an optional index from 0 (tag Enemy 2)"},
        {"press screen 10", "line 1: 'screen' takes two numbers, X and Y in reference pixels (screen 540 960)"},
        {"press component LevelInfo where isRandomShop", "line 1: 'where' takes field OP value (where "
                                                         "towerTypeButton == Cannon)"},
        {"press component LevelInfo x", "line 1: 'x' after 'component LevelInfo' is not an index from 0"},
        {"release now", "line 1: 'release' takes nothing: the pointer goes up where it is"},
        {"call AddCurrency", "line 1: 'call' takes Type.Method and its arguments (call GameManager.AddCurrency)"},
        {"seed -4", "line 1: 'seed' takes a whole number from 0 to 4294967295"},
        {"store Coins", "line 1: 'store' takes a key and a value (store Coins 500)"},
        {"wait frames 1\nstore Coins 5", "line 2: 'store' sets up the run before its first frame, so it must come "
                                         "before every other step"},
        {"scene", "line 1: 'scene' takes the name of the scene the run starts in (scene SplashScene)"},
        {"wait frames 1\nexpect store.Name == \"\xff\"", "line 2: byte 0xFF at column 23 is not UTF-8 text (save the "
                                                      "script as UTF-8)"},
        {"tap ui ReadyButton\nscene SplashScene", "line 2: 'scene' sets up the run before its first frame, so it "
                                                  "must come before every other step"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Errors errors;
        const auto parsed = app::PlayScript::Parse(c.text, errors);
        // Has to stop the test when it fails, since the next line reads the first entry.
        ASSERT_FALSE(errors.empty());
        // Just the first error is compared, in full, so a change to the wording of a message or
        // its list of accepted forms must be repeated in the table.
        EXPECT_EQ(errors[0], c.error);
    }

    // Comments, blank lines and trailing comments are not steps; a '#' inside quotes is text.
    Errors errors;
    // The text has five lines, of which the fourth and fifth are steps. The last one ends in \r\n,
    // so this also covers files with Windows line endings.
    const auto parsed = app::PlayScript::Parse(
        "# a comment\n\n   \nwait frames 2   # two frames\nexpect store.Nickname == \"#1\"\r\n", errors);
    // The streamed errors[0] is evaluated only when the check fails, and then the list is not
    // empty.
    EXPECT_TRUE(errors.empty()) << errors[0];
    ASSERT_EQ(parsed.steps().size(), 2u);
    EXPECT_EQ(parsed.steps()[0].frames, 2);
    EXPECT_EQ(parsed.steps()[1].line, 5);
    EXPECT_EQ(parsed.steps()[1].condition.literal.text, "#1");
    EXPECT_EQ(parsed.startScene(), "");

    // The same error list is passed again, so it must still be empty from the parse before. A
    // store step ahead of scene is accepted, because both are set-up steps.
    const auto atSplash = app::PlayScript::Parse("store Coins 5\nscene SplashScene\nwait frames 1", errors);
    EXPECT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(atSplash.startScene(), "SplashScene");
}

// Only well-formed UTF-8 is text: a stray byte, a cut or overlong sequence or a surrogate breaks
// its line, with the first bad byte named; letters of any language read as they are.
TEST_F(PlayScriptTest, LinesThatAreNotUtf8AreRefusedAtTheirFirstBadByte) {
    struct Case {
        std::string bytes;  // inside a quoted literal that starts at column 23
        std::string error;  // "" when the line is read
    };
    // Columns count bytes, and a broken sequence is named by its first byte, not by the place
    // where it breaks off. In "ab" followed by E2 82, a and b take columns 23 and 24, so the error
    // points to E2 at 25. When adding a case, keep in mind that a \x escape swallows any hex
    // digits that follow it, so text beginning with a letter from a to f needs a separate string
    // literal.
    const Case cases[] = {
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8f\xb0", ""},
        {"a\xff", "byte 0xFF at column 24"},
        {"\x80", "byte 0x80 at column 23"},
        {"\xc0\xaf", "byte 0xC0 at column 23"},   // an overlong '/'
        {"ab\xe2\x82", "byte 0xE2 at column 25"},  // cut short by the quote
        {"\xed\xa0\x80", "byte 0xED at column 23"},  // a surrogate
        {"\xf4\x90\x80\x80", "byte 0xF4 at column 23"},  // past U+10FFFF
    };
    for (const Case& c : cases) {
        // Traces the expected message rather than the bytes, which would not print as readable
        // text.
        SCOPED_TRACE(c.error);
        Errors errors;
        app::PlayScript::Parse("expect levelLabel == \"" + c.bytes + "\"", errors);
        if (c.error.empty()) {
            EXPECT_TRUE(errors.empty()) << errors[0];
        } else {
            // One bad byte gives exactly one error: the refused line is not also reported for its
            // syntax.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], "line 1: " + c.error + " is not UTF-8 text (save the script as UTF-8)");
        }
    }
}

TEST_F(PlayScriptTest, ChecksReadTheReportFieldsAndCounts) {
    struct Case {
        const char* script;
        Errors errors;
        // Most cases want a single probe, so that "ScriptProbe.field" is unambiguous. Zero and two
        // are for the errors about no live component and about several.
        int probes = 1;
    };
    // The messages come in two kinds. "expected ..., but ..." means the value was read and the
    // comparison failed; "cannot check ..." means there was no value to compare, because a path,
    // type, field or entry was missing or the operator did not suit it. The check `frames == 1`
    // holds for the first step because the scene's first frame runs before any step does.
    const Case cases[] = {
        // Every operator; report values of the real game.
        {"expect announcedLevel == 1\nexpect announcedLevel != 0\nexpect announcedLevel < 2\nexpect announcedLevel <= 1\n"
         "expect announcedLevel > 0\nexpect announcedLevel >= 1",
         {}},
        {"expect gameState == \"MainMenu\"\nexpect gameState != \"GamePlay\"\nexpect isGameOver == false\n"
         "expect scene == GamePlay\nexpect store.GameVersion1 == 1\nexpect frames == 1",
         {}},
        // Two objects are tagged "Princess": the princess and the area round her that draws enemies.
        {"expect field GameManager.gamestate == MainMenu\nexpect field LevelManager.Levels.1 == \"Level 2\"\n"
         "expect count LevelInfo == 1\nexpect count tag Princess == 2\nexpect count tag NoSuchTag == 0",
         {}},
        // Every kind of reflected field.
        {"expect field ScriptProbe.hits == 0\nexpect field ScriptProbe.speed == 1.5\nexpect field ScriptProbe.label "
         "== \"p0\"\nexpect field ScriptProbe.armed == false\nexpect field ScriptProbe.align == Center\n"
         "expect field ScriptProbe.marks.1 == 8\nexpect field ScriptProbe.next == null",
         {}},
        {"expect field LevelInfo.princess == \"Princess\"\nexpect count ScriptProbe == 3", {}, 3},
        // A component reference leads on to the fields of what it points to.
        {"expect field ReferenceManager.gameManager.gamestate == MainMenu\n"
         "expect field ReferenceManager.levelManager.Levels.0 == \"Level 1\"",
         {}},
        // Failed checks say what the value was; the script goes on after each.
        {"expect announcedLevel == 9\nexpect gameState == \"GamePlay\"\nexpect announcedLevel == 1",
         {"line 1: expected announcedLevel == 9, but announcedLevel is 1",
          "line 2: expected gameState == \"GamePlay\", but gameState is \"MainMenu\""}},
        {"expect count tag Princess > 2", {"line 1: expected count tag Princess > 2, but count tag Princess is 2"}},
        {"expect field ScriptProbe.offset == 1",
         {"line 1: expected field ScriptProbe.offset == 1, but field ScriptProbe.offset is (1, 2, 3)"}},
        {"expect count ScriptProbe == 1", {"line 1: expected count ScriptProbe == 1, but count ScriptProbe is 0"}, 0},
        // Values that cannot be read.
        {"expect gameState < 3", {"line 1: cannot check gameState < 3: '<' compares numbers, and the value is "
                                  "\"MainMenu\""}},
        {"expect store.Nope == 1", {"line 1: cannot check store.Nope == 1: the report has no 'store.Nope'"}},
        {"expect field Nothing.x == 1", {"line 1: cannot check field Nothing.x == 1: unknown component type "
                                         "'Nothing'"}},
        {"expect count Nothing == 0", {"line 1: cannot check count Nothing == 0: unknown component type 'Nothing'"}},
        {"expect field ScriptProbe.nope == 1",
         {"line 1: cannot check field ScriptProbe.nope == 1: ScriptProbe has no reflected field 'nope'"}},
        {"expect field ScriptProbe.marks.2 == 1",
         {"line 1: cannot check field ScriptProbe.marks.2 == 1: ScriptProbe.marks has 2 entries, so no entry 2"}},
        {"expect field ReferenceManager.gameManager.nope == 1",
         {"line 1: cannot check field ReferenceManager.gameManager.nope == 1: ReferenceManager.gameManager "
          "(GameManager) has no reflected field 'nope'"}},
        {"expect field TowerPickerManager.MyTowerInfo.health == 1",
         {"line 1: cannot check field TowerPickerManager.MyTowerInfo.health == 1: TowerPickerManager.MyTowerInfo "
          "points to nothing, so it has no part 'health'"}},
        {"expect field ScriptProbe.hits.0 == 1",
         {"line 1: cannot check field ScriptProbe.hits.0 == 1: ScriptProbe.hits is an integer and has no part '0'"}},
        {"expect field ScriptProbe.hits == 0",
         {"line 1: cannot check field ScriptProbe.hits == 0: there are 2 live ScriptProbe components, so "
          "'ScriptProbe.' does not say which"},
         2},
        {"expect field ScriptProbe.hits == 0",
         {"line 1: cannot check field ScriptProbe.hits == 0: there is no live ScriptProbe"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Compares the whole list, so an additional error fails the case just as a missing one
        // does.
        EXPECT_EQ(Play(c.script, [&] { AddProbes(c.probes); }), c.errors);
    }
}

TEST_F(PlayScriptTest, WaitsAndUntilRunGameTime) {
    struct Case {
        const char* script;
        uint64_t frames;  // frames the run took, the scene's first frame included
        Errors errors;
    };
    // Game time runs at 60 frames a second, on top of the scene's first frame: 0.5 seconds are 30
    // frames, so the count is 31, and 0.1 seconds give 6 + 1 = 7. `until` stops on the frame where
    // its condition first holds, here frame 10 of a possible 61. With a limit of 0 it still checks
    // once and takes no frame. A value the report does not have counts as not holding yet, so the
    // step waits out its time before it complains.
    const Case cases[] = {
        {"wait frames 5\nexpect frames == 6", 6, {}},
        {"wait frames 0", 1, {}},
        {"wait seconds 0.5\nexpect frames == 31", 31, {}},
        {"until frames >= 10 within 1\nexpect frames == 10", 10, {}},
        {"until announcedLevel == 1 within 0", 1, {}},
        {"until frames >= 100 within 0.5\nexpect frames == 31", 31,
         {"line 1: frames >= 100 did not hold within 0.5 seconds (frames is 31)"}},
        {"until store.Later == 1 within 0.1", 7,
         {"line 1: store.Later == 1 did not hold within 0.1 seconds (the report has no 'store.Later')"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Play(c.script), c.errors);
        EXPECT_EQ(runner->framesRun(), c.frames);
    }
}

TEST_F(PlayScriptTest, CallsRunByNameMethodsAsAClickWould) {
    struct Case {
        const char* script;
        Errors errors;
    };
    // In the long case hits goes 0 + 1 + 4 = 5. A whole number is accepted where a float is wanted
    // (SetSpeed 3), but 1.5 is refused for an integer and 1 for a boolean. The lowest 32-bit value
    // can be added without overflow because hits is still 0, and 2147483648 is one past the
    // highest, so it is refused before the method runs.
    const Case cases[] = {
        {"call GameManager.SetGamePlayState\nexpect gameState == \"GamePlay\"", {}},
        {"call GameData.SetCoins 42\nexpect store.Coins == 42", {}},
        {"call ScriptProbe.Hit\ncall ScriptProbe.Add 4\ncall ScriptProbe.SetSpeed 2.25\ncall ScriptProbe.SetSpeed 3\n"
         "call ScriptProbe.SetLabel \"two words\"\ncall ScriptProbe.Arm true\n"
         "expect field ScriptProbe.hits == 5\nexpect field ScriptProbe.speed == 3\n"
         "expect field ScriptProbe.label == \"two words\"\nexpect field ScriptProbe.armed == true",
         {}},
        // A timed sequence started by name runs on in the frames that follow.
        {"call ScriptProbe.HitEachFrame 3\nexpect field ScriptProbe.hits == 1\nwait frames 5\n"
         "expect field ScriptProbe.hits == 3",
         {}},
        {"call ScriptProbe.Nope", {"line 1: cannot call ScriptProbe.Nope: ScriptProbe has no by-name method 'Nope'"}},
        {"call GameManager.OpenGates",
         {"line 1: cannot call GameManager.OpenGates: GameManager has no by-name method 'OpenGates'"}},
        {"call Nothing.Do", {"line 1: cannot call Nothing.Do: unknown component type 'Nothing'"}},
        {"call ScriptProbe.Hit 3", {"line 1: cannot call ScriptProbe.Hit: ScriptProbe.Hit takes 0 argument(s), not 1"}},
        {"call ScriptProbe.Add lots",
         {"line 1: cannot call ScriptProbe.Add: argument 1 of ScriptProbe.Add takes an integer, not \"lots\""}},
        {"call ScriptProbe.Add 1.5",
         {"line 1: cannot call ScriptProbe.Add: argument 1 of ScriptProbe.Add takes an integer, not 1.5"}},
        {"call ScriptProbe.Arm 1",
         {"line 1: cannot call ScriptProbe.Arm: argument 1 of ScriptProbe.Arm takes a boolean, not 1"}},
        // Integer arguments take the whole 32-bit range and nothing past it.
        {"call ScriptProbe.Add -2147483648\nexpect field ScriptProbe.hits == -2147483648", {}},
        {"call ScriptProbe.Add 2147483648",
         {"line 1: cannot call ScriptProbe.Add: argument 1 of ScriptProbe.Add takes an integer, not 2147483648"}},
        // A method that throws fails its step; the script and the game go on.
        {"call ScriptProbe.Explode\ncall ScriptProbe.Hit\nexpect field ScriptProbe.hits == 1",
         {"line 1: cannot call ScriptProbe.Explode: 'ScriptProbe.Explode' threw"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // One probe exactly, since a call names its component by type alone.
        EXPECT_EQ(Play(c.script, [&] { AddProbes(1); }), c.errors);
    }

    // The game's own error line reaches the report's log.
    EXPECT_TRUE(Play("call GameManager.LoadSceneFunction Nowhere").empty());
    const auto log = Report()["log"];
    // Searches for the line instead of comparing the whole log, so other messages do not matter.
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "cannot load scene 'Nowhere': no scene of that name is registered (the scenes are "
                        "'GamePlay', 'Loading', 'SplashScene')"),
              log.end())
        << log.dump();
    // The failed load leaves the running scene as it was.
    EXPECT_EQ(Report()["scene"], "GamePlay");
}

TEST_F(PlayScriptTest, SetUpAppliesBeforeTheSceneStarts) {
    // The level manager reads the stored level and index in the scene's first frame.
    EXPECT_EQ(Play("store GameVersion1 1\nstore Level 12\nstore LevelsIndex 3\nstore Nickname \"42\"\n"
                   "expect announcedLevel == 12\nexpect levelTemplateIndex == 2\nexpect store.Nickname == \"42\""),
              Errors{});

    // Past the last level the template is drawn at random: the script's seed fixes the draw
    // whatever the session was seeded with.
    const char* afterAllLevels = "store GameVersion1 1\nstore LevelsIndex 999\n";
    // Sets keep the distinct results: one entry means every draw was the same, several mean the
    // draws varied.
    std::set<int> drawnWithSeed, drawnWithout;
    for (uint32_t sessionSeed = 1; sessionSeed <= 8; ++sessionSeed) {
        auto draw = [&](const std::string& text) {
            // This counter is static and belongs to no session, so it is put back to 0 to give
            // every draw the same start.
            game::GameManager::AttemptToRetry = 0;
            NewSession(sessionSeed);
            Errors errors;
            script = app::PlayScript::Parse(text, errors);
            runner = std::make_unique<app::ScriptRunner>(engine(), script);
            session->StartGameScene();
            // One frame for the scene and one for the wait are enough, so 10 is just an upper
            // bound.
            runner->RunToEnd(10);
            return Report()["levelTemplateIndex"].get<int>();
        };
        drawnWithSeed.insert(draw(std::string(afterAllLevels) + "seed 77\nwait frames 1"));
        drawnWithout.insert(draw(std::string(afterAllLevels) + "wait frames 1"));
    }
    // Eight different session seeds, one result: the script's seed replaces the session's before
    // the template is drawn.
    EXPECT_EQ(drawnWithSeed.size(), 1u);
    // Guards the check above. If the draws did not vary without a script seed, a single result
    // with one would prove nothing.
    EXPECT_GT(drawnWithout.size(), 1u);
}

TEST_F(PlayScriptTest, TargetsResolveToScreenPoints) {
    struct Case {
        std::string target;
        // A function, not a value, because the camera and objects it asks about exist only once
        // Play() has built the session for that case.
        std::function<vec2()> expected;
    };
    const vec2 button(740.0f, 460.0f);  // canvas centre (540, 960) + (200, -500)
    // Indices start at 0 and count after the `where` filter. Of four probes, 1 and 3 are armed, so
    // `where armed == true 1` is Probe 3. In `hits >= 0 3` the first number belongs to the
    // condition and the 3 is the index. Without an index the first match is taken, so `tag
    // Princess` and `tag Princess 0` agree although two objects carry the tag. Names may contain
    // spaces, and a slash leads from parent to child.
    const std::vector<Case> cases = {
        {"ui CoinButton", [&] { return button; }},
        {"ui TestHud/CoinButton", [&] { return button; }},
        {"object CoinButton", [&] { return button; }},
        {"screen 100 200", [] { return vec2(100.0f, 200.0f); }},
        {"object Princess", [&] { return ThroughLevelCamera("Princess"); }},
        {"tag Princess", [&] { return ThroughLevelCamera("Princess"); }},
        {"tag Princess 0", [&] { return ThroughLevelCamera("Princess"); }},
        {"field LevelInfo.princess", [&] { return ThroughLevelCamera("Princess"); }},
        {"component ScriptProbe", [&] { return ThroughLevelCamera("Probe 0"); }},
        {"component ScriptProbe 2", [&] { return ThroughLevelCamera("Probe 2"); }},
        {"component ScriptProbe where armed == true 1", [&] { return ThroughLevelCamera("Probe 3"); }},
        {"component ScriptProbe where label == \"p2\"", [&] { return ThroughLevelCamera("Probe 2"); }},
        {"component ScriptProbe where hits >= 0 3", [&] { return ThroughLevelCamera("Probe 3"); }},
        {"object Probe 3", [&] { return ThroughLevelCamera("Probe 3"); }},
        {"object Probes/Probe 1", [&] { return ThroughLevelCamera("Probe 1"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The script presses and does not release, so the pointer is still down at the target when
        // the run ends and its position can be read.
        EXPECT_EQ(Play("press " + c.target, [&] {
                      AddCoinButton();
                      AddProbes(4);
                  }),
                  Errors{});
        EXPECT_TRUE(input().pointerHeld());
        // Taken after the run, so it uses the camera as it stands in the same session the press
        // was made in.
        const vec2 want = c.expected();
        EXPECT_NEAR(input().pointerPosition().x, want.x, 0.01f);
        EXPECT_NEAR(input().pointerPosition().y, want.y, 0.01f);
    }
}

TEST_F(PlayScriptTest, TargetsThatCannotBeResolvedAreReportedAndTheScriptGoesOn) {
    struct Case {
        const char* script;
        Errors errors;
    };
    // There is a single, unarmed probe with an empty `next`, which is what makes the armed filter,
    // index 1 and the empty reference fail. Index 3 on two tagged objects fails because 0 and 1
    // are the valid ones. For a drag, the message says which end could not be found.
    const Case cases[] = {
        {"press object Nowhere\nexpect announcedLevel == 1",
         {"line 1: cannot press object Nowhere: no active object is named 'Nowhere'"}},
        {"tap ui Princess", {"line 1: cannot tap ui Princess: no active UI element is named 'Princess'"}},
        {"move object Managers/Princess",
         {"line 1: cannot move to object Managers/Princess: no active object is named 'Managers/Princess'"}},
        {"press tag Princess 3",
         {"line 1: cannot press tag Princess 3: only 2 active object(s) are tagged 'Princess', so there is no "
          "number 3"}},
        {"press tag Dragon", {"line 1: cannot press tag Dragon: no active object is tagged 'Dragon'"}},
        {"press field ScriptProbe.hits",
         {"line 1: cannot press field ScriptProbe.hits: ScriptProbe.hits is an integer, not a reference to a "
          "scene object"}},
        {"press field ScriptProbe.next", {"line 1: cannot press field ScriptProbe.next: ScriptProbe.next is empty"}},
        {"press field ScriptProbe.marks.0",
         {"line 1: cannot press field ScriptProbe.marks.0: ScriptProbe.marks.0 is an integer, not a reference to "
          "a scene object"}},
        {"press component Nothing", {"line 1: cannot press component Nothing: unknown component type 'Nothing'"}},
        {"press component LevelInfo where isRandomShop == true",
         {"line 1: cannot press component LevelInfo where isRandomShop == true: there is no live LevelInfo where "
          "isRandomShop == true"}},
        {"press component ScriptProbe 1",
         {"line 1: cannot press component ScriptProbe 1: there are only 1 live ScriptProbe, so there is no "
          "number 1"}},
        {"press component ScriptProbe where armed == true",
         {"line 1: cannot press component ScriptProbe where armed == true: there is no live ScriptProbe where "
          "armed == true"}},
        {"press component ScriptProbe where nope == 1",
         {"line 1: cannot press component ScriptProbe where nope == 1: ScriptProbe has no reflected field 'nope'"}},
        {"drag object Nowhere -> screen 1 1", {"line 1: cannot drag from object Nowhere: no active object is named "
                                               "'Nowhere'"}},
        {"drag screen 1 1 -> ui Nowhere", {"line 1: cannot drag to ui Nowhere: no active UI element is named "
                                           "'Nowhere'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Play(c.script, [&] { AddProbes(1); }), c.errors);
        // A step whose target is not found must not leave the pointer down, or later steps would
        // start in the middle of a press.
        EXPECT_FALSE(input().pointerHeld());
    }
}

// Drives the runner one frame at a time, as a window loop does, and records the pointer.
TEST_F(PlayScriptTest, PointerStepsTakeTheirFramesOneAtATime) {
    // What the game sees of the pointer during one frame. `pressed` is true on the frame it goes
    // down and `released` on the frame it comes up, while `held` lasts from the first up to, but
    // not including, the second.
    struct Sample {
        vec2 at;
        bool pressed, held, released;
    };
    struct Case {
        const char* script;
        std::vector<Sample> frames;  // after the scene's first frame
    };
    // A tap takes two frames, down and up. A drag over N frames takes N + 2: here one to press at
    // y = 100, three that move (400 - 100) / 3 = 100 each to 200, 300 and 400, and one to release
    // at the end point.
    const Case cases[] = {
        {"press screen 10 10\nmove screen 20 40\nrelease",
         {{{10, 10}, true, true, false}, {{20, 40}, false, true, false}, {{20, 40}, false, false, true}}},
        {"tap screen 30 30", {{{30, 30}, true, true, false}, {{30, 30}, false, false, true}}},
        {"drag screen 100 100 -> screen 100 400 frames 3",
         {{{100, 100}, true, true, false},
          {{100, 200}, false, true, false},
          {{100, 300}, false, true, false},
          {{100, 400}, false, true, false},
          {{100, 400}, false, false, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        NewSession();
        Errors errors;
        script = app::PlayScript::Parse(c.script, errors);
        ASSERT_TRUE(errors.empty());
        runner = std::make_unique<app::ScriptRunner>(engine(), script);
        session->StartGameScene();
        std::vector<Sample> seen;
        // The guard ends the loop if the runner gets stuck, and the Done() check after it then
        // fails.
        for (int guard = 0; !runner->Done() && guard < 100; ++guard) {
            // Keep this order: BeforeFrame() hands over the input for the frame, Frame() runs the
            // game with it, and AfterFrame() closes the frame. The pointer is sampled before
            // AfterFrame(), while its state is still that of the frame just run.
            runner->BeforeFrame();
            engine().Frame();
            // The count is still 0 during the scene's first frame, which comes before any step and
            // is left out of the samples.
            if (runner->framesRun() > 0)
                seen.push_back({input().pointerPosition(), input().pointerPressed(), input().pointerHeld(),
                                input().pointerReleased()});
            runner->AfterFrame();
        }
        ASSERT_TRUE(runner->Done());
        // Stops on a different length, because the loop below uses the same index for both lists.
        ASSERT_EQ(seen.size(), c.frames.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(seen[i].at.x, c.frames[i].at.x, 0.01f);
            EXPECT_NEAR(seen[i].at.y, c.frames[i].at.y, 0.01f);
            EXPECT_EQ(seen[i].pressed, c.frames[i].pressed);
            EXPECT_EQ(seen[i].held, c.frames[i].held);
            EXPECT_EQ(seen[i].released, c.frames[i].released);
        }
        EXPECT_TRUE(runner->errors().empty());
    }
}

TEST_F(PlayScriptTest, TappingAButtonRunsItsClickList) {
    const auto addButton = [&] { AddCoinButton(); };
    // The total is read by the very next step, so the click list has run by the time the tap is
    // over.
    EXPECT_EQ(Play("tap ui CoinButton\nexpect field GameManager.totalLevelCurrency == 25", addButton), Errors{});
    // A drag that ends elsewhere is no click; one that starts and ends on the button is.
    EXPECT_EQ(Play("drag ui CoinButton -> screen 100 100\nexpect field GameManager.totalLevelCurrency == 0\n"
                   "drag ui CoinButton -> ui CoinButton frames 2\nexpect field GameManager.totalLevelCurrency == 25",
                   addButton),
              Errors{});
    // A failed check among passing steps makes the run fail, with its line.
    EXPECT_EQ(Play("tap ui CoinButton\nexpect field GameManager.totalLevelCurrency == 50", addButton),
              Errors{"line 2: expected field GameManager.totalLevelCurrency == 50, but field "
                     "GameManager.totalLevelCurrency is 25"});
}

TEST_F(PlayScriptTest, RunThatEndsBeforeTheScriptIsAnError) {
    NewSession();
    Errors errors;
    script = app::PlayScript::Parse("wait frames 2\nwait seconds 10\nexpect frames == 3", errors);
    runner = std::make_unique<app::ScriptRunner>(engine(), script);
    session->StartGameScene();
    // The return value is the number of frames run, here the full limit.
    EXPECT_EQ(runner->RunToEnd(20), 20u);
    EXPECT_FALSE(runner->Done());
    // One error, naming the step that was under way; the step behind it is not reported as failed.
    EXPECT_EQ(runner->errors(),
              Errors{"line 2: the run ended after 20 frame(s), before 'wait seconds 10' had finished"});
}

}  // namespace
}  // namespace mk::testing
