// Content loading: a small good set of files (data asset, template, variant, scene) loads
// cleanly, and each kind of break in it is reported once, at its file and JSON pointer, in a
// plain sentence.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/component.h"
#include "platform/content.h"
#include "platform/data_asset.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace {

namespace fs = std::filesystem;

// The order of the members matters to the enum case below, whose message lists them as "Melee,
// Ranged".
enum class CtKind { Melee, Ranged };

// Serves two ends: its one field shows values reaching a data asset, and its type is what a
// reference to the wrong sort of file gets checked against.
class CtKindAsset : public mk::DataAsset {
    MK_TYPE(CtKindAsset)
public:
    int32_t cost = 0;
};
void CtKindAsset::Reflect(mk::TypeBuilder<CtKindAsset>& b) { b.Field("cost", &CtKindAsset::cost); }

// Has one field for each sort of value these files fill in: integer, float, string, enum, and
// references to an object, a component and a data asset. The defaults differ from the values the
// good set gives, so a field the loader skipped shows up: health stays 1 instead of 10, speed 0
// instead of 1.5.
class CtUnit : public mk::Component {
    MK_TYPE(CtUnit)
public:
    int32_t health = 1;
    float speed = 0;
    std::string label;
    CtKind kind = CtKind::Melee;
    mk::Ref<mk::SceneObject> target;
    mk::Ref<CtUnit> buddy;
    mk::Ref<CtKindAsset> kindAsset;
};
}  // namespace
// The unnamed namespace is closed before this macro and opened again after it, so the macro
// expands in the global namespace. CtKind can still be named there, as members of an unnamed
// namespace are visible in the scope around it.
MK_ENUM_NAMES(CtKind, {"Melee", 0}, {"Ranged", 1});
namespace {
// The strings here are the keys the JSON files use, and they come back in the expected pointers
// and messages. Renaming one means changing the files and the expected texts below with it.
void CtUnit::Reflect(mk::TypeBuilder<CtUnit>& b) {
    b.Field("health", &CtUnit::health)
        .Field("speed", &CtUnit::speed)
        .Field("label", &CtUnit::label)
        .Field("kind", &CtUnit::kind)
        .Field("target", &CtUnit::target)
        .Field("buddy", &CtUnit::buddy)
        .Field("kindAsset", &CtUnit::kindAsset);
}

using Files = std::map<std::string, std::string>;

// The files form a chain: the scene points at archer_2, which is a variant of archer, which points
// at the asset in kinds/. A reference starting with "#" names an id in its own file, anything else
// a path relative to the content folder. The root and its bow refer to each other, so neither can
// be resolved in one pass down the tree. Other tests replace single files of this set, so the ids
// "root" and "bow", which archer_2 overrides, have to stay in any archer file that should add no
// problem of its own.
const Files kGood = {
    {"kinds/archer.json", R"({"asset": "CtKindAsset", "fields": {"cost": 5}})"},
    {"units/archer.json", R"({"template": {
        "id": "root", "name": "Archer",
        "components": [{"type": "CtUnit", "health": 10, "speed": 1.5, "label": "a", "kind": "Ranged",
                        "kindAsset": "kinds/archer.json", "target": "#bow"}],
        "children": [{"id": "bow", "name": "Bow", "components": [{"type": "CtUnit", "buddy": "#root"}]}]}})"},
    {"units/archer_2.json", R"({"base": "units/archer.json", "overrides": {
        "root": {"name": "Archer 2", "components": {"CtUnit": {"health": 20}}},
        "bow": {"scale": [2, 2, 2]}}})"},
    {"scenes/field.json", R"({"scene": "Field", "objects": [
        {"id": "spawn", "name": "Spawn", "components": [{"type": "CtUnit", "target": "units/archer_2.json"}]}]})"},
};

// Each test gets a content folder of its own on disk and loads it in one go with LoadDirectory,
// then checks the problems returned or the objects built.
class Content : public ::testing::Test {
protected:
    // The types are registered before any load, since files name them by string. The folder name
    // holds the process id and the test's name, so tests running at once in several processes
    // don't share files; clearing it first drops what an earlier run with the same id may have
    // left.
    void SetUp() override {
        mk::RegisterAsset<CtKindAsset>();
        mk::RegisterComponent<CtUnit>();
        dir = fs::temp_directory_path() / ("mergekeep-content-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Empties the folder first, so that it holds just the given files and nothing from an earlier
    // call in the same test.
    void Write(const Files& files) {
        fs::remove_all(dir);
        for (const auto& [path, text] : files) {
            fs::create_directories((dir / path).parent_path());
            // The stream is a temporary, closed at the end of this statement, so the text is on
            // disk before the loader opens the file.
            std::ofstream(dir / path) << text;
        }
    }
    // The library goes to the engine even when problems were found. Tests of broken sets depend on
    // that: they can still look up the templates that were built.
    std::vector<mk::ContentProblem> Load(mk::Engine& engine, const Files& files) {
        Write(files);
        std::vector<mk::ContentProblem> problems;
        engine.SetContent(mk::ContentLibrary::LoadDirectory(engine, dir, problems));
        return problems;
    }
    fs::path dir;
};

TEST_F(Content, TheGoodSetLoadsWithEveryValueInPlace) {
    mk::Engine engine;
    const auto problems = Load(engine, kGood);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list. The same holds for the other checks written this way.
    ASSERT_TRUE(problems.empty()) << problems.front().ToString();
    mk::ContentLibrary& lib = *engine.content();

    auto* kind = lib.AssetAs<CtKindAsset>("kinds/archer.json");
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->cost, 5);

    mk::SceneObject* variant = lib.Template("units/archer_2.json");
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->name(), "Archer 2");
    auto* unit = variant->GetComponent<CtUnit>();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->health, 20);         // changed by the variant
    EXPECT_FLOAT_EQ(unit->speed, 1.5f);  // kept from the base
    EXPECT_EQ(unit->kind, CtKind::Ranged);
    // Compares addresses: the reference leads to the one asset the library holds, not to a copy
    // with equal values.
    EXPECT_EQ(unit->kindAsset.get(), kind);
    ASSERT_NE(unit->target.get(), nullptr);
    EXPECT_EQ(unit->target->name(), "Bow");
    EXPECT_EQ(&unit->target->transform().parent()->object(), variant);  // its own bow, not the base's
    EXPECT_FLOAT_EQ(unit->target->transform().localScale().x, 2.0f);
    // "#root" was written in the base's file, yet in the variant it has to lead to the variant's
    // root. A reference left pointing into the base would fail here.
    EXPECT_EQ(unit->target->GetComponent<CtUnit>()->buddy.get(), unit);
    // The variant's health of 20 must not have been written into the base it was made from.
    EXPECT_EQ(lib.Template("units/archer.json")->GetComponent<CtUnit>()->health, 10);

    ASSERT_TRUE(engine.LoadSceneNow("Field"));
    mk::SceneObject* spawn = engine.FindObject("Spawn");
    ASSERT_NE(spawn, nullptr);
    // The scene's object points at the template itself; loading the scene makes no clone of it.
    EXPECT_EQ(spawn->GetComponent<CtUnit>()->target.get(), variant);
}

// Variants of one template, one of them a variant of another, change objects at every depth;
// of two objects with one id the first depth first is the one changed.
TEST_F(Content, VariantsChangeTheObjectsTheirIdsNameAtEveryDepth) {
    // "deep" is used twice in t.json: under A, and as the root's third child, named "Later".
    // Taking v2 as the example: its own overrides give the tag "Two" and the root name "R 2",
    // while "Deep 1" and "B 1" come from v1. v3 starts from t.json again, so its deep object is
    // still "Deep".
    const Files files = {
        {"t.json", R"({"template": {"id": "r", "name": "R", "children": [
            {"id": "a", "name": "A", "children": [{"id": "deep", "name": "Deep"}]},
            {"id": "b", "name": "B"}, {"id": "deep", "name": "Later"}]}})"},
        {"v1.json", R"({"base": "t.json", "overrides": {"deep": {"name": "Deep 1"}, "b": {"name": "B 1"}}})"},
        {"v2.json", R"({"base": "v1.json", "overrides": {"deep": {"tag": "Two"}, "r": {"name": "R 2"}}})"},
        {"v3.json", R"({"base": "t.json", "overrides": {"b": {"name": "B 3"}}})"},
    };
    mk::Engine engine;
    Load(engine, files);  // the repeated id is a problem of its own; the variants still build
    // What each path should give once its whole chain of bases is applied. An empty deepTag means
    // no file in the chain sets a tag.
    struct Expected {
        const char* path;
        const char* root;
        const char* deep;
        const char* deepTag;
        const char* b;
    };
    const Expected cases[] = {
        {"t.json", "R", "Deep", "", "B"},
        {"v1.json", "R", "Deep 1", "", "B 1"},
        {"v2.json", "R 2", "Deep 1", "Two", "B 1"},
        {"v3.json", "R", "Deep", "", "B 3"},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.path);
        mk::SceneObject* root = engine.content()->Template(c.path);
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->transform().childCount(), 3u);
        EXPECT_EQ(root->name(), c.root);
        // The first child of the first child, which a depth first walk meets before the root's
        // third child.
        const mk::SceneObject& deep = root->transform().GetChild(0)->GetChild(0)->object();
        EXPECT_EQ(deep.name(), c.deep);
        // With no tag expected, the check is only that v2's tag has not leaked into another
        // template; the default tag is left open.
        if (*c.deepTag) EXPECT_EQ(deep.tag(), c.deepTag);
        else EXPECT_NE(deep.tag(), "Two");
        EXPECT_EQ(root->transform().GetChild(1)->object().name(), c.b);
        // The second object with the id "deep" keeps its name in all four templates, so no
        // override reached it.
        EXPECT_EQ(root->transform().GetChild(2)->object().name(), "Later");
    }
}

// An object a variant changes keeps the components it had, with the changes of the nearest
// variant in the chain that changed them: a variant's change of the name or the scale alone
// leaves the components as the base had them, and a later change of a component keeps the rest.
TEST_F(Content, AChangedObjectKeepsTheComponentsItsBasesGaveIt) {
    // For the child c, v1 changes the name and scale but no component, and v2 then sets only
    // speed. The result in v2 is name "C 1" from v1, health 3 and label "child" from t.json, and
    // speed 7 from v2.
    const Files files = {
        {"t.json", R"({"template": {"id": "r", "name": "R",
            "components": [{"type": "CtUnit", "health": 2, "speed": 1.5, "label": "root"}],
            "children": [{"id": "c", "name": "C", "components": [{"type": "CtUnit", "health": 3, "label": "child"}]}]}})"},
        {"v1.json", R"({"base": "t.json", "overrides": {
            "r": {"components": {"CtUnit": {"health": 20}}}, "c": {"name": "C 1", "scale": [2, 2, 2]}}})"},
        {"v2.json", R"({"base": "v1.json", "overrides": {
            "r": {"name": "R 2"}, "c": {"components": {"CtUnit": {"speed": 7}}}}})"},
    };
    mk::Engine engine;
    const auto problems = Load(engine, files);
    ASSERT_TRUE(problems.empty()) << problems.front().ToString();
    // Holds only what differs between the three templates; the values that must stay the same in
    // all of them are written into the loop. A childSpeed of 0 is the field's default, as t.json
    // gives the child no speed.
    struct Expected {
        const char* path;
        const char* root;
        int32_t rootHealth;
        const char* child;
        float childSpeed;
    };
    const Expected cases[] = {
        {"t.json", "R", 2, "C", 0.0f},
        {"v1.json", "R", 20, "C 1", 0.0f},
        {"v2.json", "R 2", 20, "C 1", 7.0f},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.path);
        mk::SceneObject* root = engine.content()->Template(c.path);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->name(), c.root);
        const CtUnit* rootUnit = root->GetComponent<CtUnit>();
        ASSERT_NE(rootUnit, nullptr);
        EXPECT_EQ(rootUnit->health, c.rootHealth);
        EXPECT_FLOAT_EQ(rootUnit->speed, 1.5f);
        EXPECT_EQ(rootUnit->label, "root");
        ASSERT_EQ(root->transform().childCount(), 1u);
        const mk::SceneObject& child = root->transform().GetChild(0)->object();
        EXPECT_EQ(child.name(), c.child);
        // One component, not two: an override changes the CtUnit already there and does not add
        // another beside it.
        ASSERT_EQ(child.components().size(), 1u);
        const CtUnit* childUnit = child.GetComponent<CtUnit>();
        ASSERT_NE(childUnit, nullptr);
        EXPECT_EQ(childUnit->health, 3);
        EXPECT_FLOAT_EQ(childUnit->speed, c.childSpeed);
        EXPECT_EQ(childUnit->label, "child");
    }
}

// Each case swaps one file of the good set for a broken one and expects exactly one problem. That
// also tests that files depending on the broken one stay quiet: with archer_2's base missing, for
// example, the scene that refers to archer_2 reports nothing.
TEST_F(Content, EachBreakIsReportedOnceWithItsFilePointerAndASentence) {
    struct Case {
        const char* name;
        const char* file;  // replaced in the good set
        // Only a pointer, so the text must outlive the table. This is why the texts built by
        // archer() are kept in named strings below and not passed as temporaries.
        const char* text;
        mk::ContentProblem expected;
    };
    // The archer template with one component's fields replaced.
    auto archer = [](const std::string& fields) {
        // The fields are pasted after a comma, so they must be at least one JSON member. The ids
        // "root" and "bow" are kept because archer_2 overrides both; without them a second problem
        // would appear and the count of one would fail.
        return R"({"template": {"id": "root", "name": "Archer", "components": [{"type": "CtUnit", )" + fields +
               R"(}], "children": [{"id": "bow", "name": "Bow"}]}})";
    };
    const std::string unknownType = R"({"template": {"id": "root", "components": [{"type": "CtUnnit"}],
                                        "children": [{"id": "bow"}]}})";
    const std::string wrongKind = archer(R"("speed": "fast")");
    const std::string wrongInt = archer(R"("health": 2.5)");
    // 2147483648 is 2^31, one more than a signed 32-bit integer can hold.
    const std::string pastInt = archer(R"("health": 2147483648)");
    // 4294967295 is 2^32 - 1, which would turn into -1 if it were merely cut to 32 signed bits.
    const std::string pastUint = archer(R"("health": 4294967295)");
    // 18446744073709551615 is 2^64 - 1. Read as a signed 64-bit number it is -1, which lies within
    // the 32-bit range, so a range check made after such a conversion would let it pass.
    const std::string pastUint64 = archer(R"("health": 18446744073709551615)");
    // One below -2^31, the smallest signed 32-bit integer.
    const std::string belowInt = archer(R"("health": -2147483649)");
    const std::string unknownField = archer(R"("helth": 10)");
    const std::string badId = archer(R"("target": "#bw")");
    const std::string badAssetPath = archer(R"("kindAsset": "kinds/archerr.json")");
    // The path exists but leads to a template, so the fault is the type and not a missing file,
    // unlike the case before it.
    const std::string notAnAsset = archer(R"("kindAsset": "units/archer_2.json")");
    const std::string badEnum = archer(R"("kind": "Flying")");
    // The pointer is to the value at fault in the file where it is written. Components in a
    // template are counted by index, as in /components/0/speed, while in a variant's overrides
    // they go by type name, as in /components/CtUnit/health.
    const Case cases[] = {
        {"unknown component type", "units/archer.json", unknownType.c_str(),
         {"units/archer.json", "/template/components/0/type", "unknown component type 'CtUnnit'"}},
        {"field of the wrong kind", "units/archer.json", wrongKind.c_str(),
         {"units/archer.json", "/template/components/0/speed", "field 'speed' expects a number, not a string"}},
        {"fraction for an integer", "units/archer.json", wrongInt.c_str(),
         {"units/archer.json", "/template/components/0/health",
          "field 'health' expects a 32-bit integer, not a number"}},
        {"integer just past the 32-bit range", "units/archer.json", pastInt.c_str(),
         {"units/archer.json", "/template/components/0/health",
          "field 'health' expects a 32-bit integer, not 2147483648"}},
        {"largest unsigned 32-bit integer", "units/archer.json", pastUint.c_str(),
         {"units/archer.json", "/template/components/0/health",
          "field 'health' expects a 32-bit integer, not 4294967295"}},
        {"largest unsigned 64-bit integer (not -1)", "units/archer.json", pastUint64.c_str(),
         {"units/archer.json", "/template/components/0/health",
          "field 'health' expects a 32-bit integer, not 18446744073709551615"}},
        {"integer just below the 32-bit range", "units/archer.json", belowInt.c_str(),
         {"units/archer.json", "/template/components/0/health",
          "field 'health' expects a 32-bit integer, not -2147483649"}},
        {"unknown field", "units/archer.json", unknownField.c_str(),
         {"units/archer.json", "/template/components/0/helth", "unknown field 'helth' on 'CtUnit'"}},
        {"bad reference id", "units/archer.json", badId.c_str(),
         {"units/archer.json", "/template/components/0/target", "no object with id 'bw' in this file"}},
        {"unknown asset path", "units/archer.json", badAssetPath.c_str(),
         {"units/archer.json", "/template/components/0/kindAsset", "no content file 'kinds/archerr.json'"}},
        {"reference of the wrong type", "units/archer.json", notAnAsset.c_str(),
         {"units/archer.json", "/template/components/0/kindAsset",
          "'units/archer_2.json' is not a CtKindAsset (or has none)"}},
        {"enum member that does not exist", "units/archer.json", badEnum.c_str(),
         {"units/archer.json", "/template/components/0/kind", "'Flying' is not one of Melee, Ranged"}},
        {"variant of a missing base", "units/archer_2.json", R"({"base": "units/archr.json"})",
         {"units/archer_2.json", "/base", "no content file 'units/archr.json'"}},
        {"variant override of an unknown object id", "units/archer_2.json",
         R"({"base": "units/archer.json", "overrides": {"sword": {"name": "Sword"}}})",
         {"units/archer_2.json", "/overrides/sword", "no object with id 'sword' in the base template"}},
        {"variant override of the wrong kind", "units/archer_2.json",
         R"({"base": "units/archer.json", "overrides": {"root": {"components": {"CtUnit": {"health": "lots"}}}}})",
         {"units/archer_2.json", "/overrides/root/components/CtUnit/health",
          "field 'health' expects a 32-bit integer, not a string"}},
        {"variant override of a key it cannot change", "units/archer_2.json",
         R"({"base": "units/archer.json", "overrides": {"bow": {"children": []}}})",
         {"units/archer_2.json", "/overrides/bow/children", "an override cannot change 'children'"}},
        {"unknown data asset type", "kinds/archer.json", R"({"asset": "CtKindAset"})",
         {"kinds/archer.json", "/asset", "unknown data asset type 'CtKindAset'"}},
        {"animation controller with a transition to no state", "anim/walk.json",
         R"({"asset": "AnimatorController", "fields": {"states": [{"name": "Idle", "clip": {"length": 1}}],
             "transitions": [{"from": "Idle", "to": "Run", "atEnd": true}]}})",
         {"anim/walk.json", "/fields/transitions/0/to", "transition 0 (Idle to Run): no state 'Run' to enter"}},
        {"unknown scene object key", "scenes/field.json", R"({"scene": "Field", "objects": [{"nmae": "x"}]})",
         {"scenes/field.json", "/objects/0/nmae", "unknown key 'nmae'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Files files = kGood;
        // Replaces the file, or adds it where the good set has none, as with anim/walk.json.
        files[c.file] = c.text;
        mk::Engine engine;
        const auto problems = Load(engine, files);
        // The list of all problems is built only when the count is wrong, so a failing case shows
        // what else was reported.
        ASSERT_EQ(problems.size(), 1u) << [&] {
            std::string all;
            for (const auto& p : problems) all += p.ToString() + "\n";
            return all;
        }();
        // Compares file, pointer and message together, so a change of wording in the loader has to
        // be made in the table too.
        EXPECT_EQ(problems[0], c.expected) << problems[0].ToString();
    }
}

TEST_F(Content, MalformedJsonSaysWhereTheTextBreaks) {
    Files files = kGood;
    // The value of "cost" is missing. Counting from 1, the closing brace met in its place is the
    // 22nd character of the third line: two spaces, "fields" in 3 to 10, the opening brace at 13,
    // "cost" in 14 to 19, its colon at 20.
    files["kinds/archer.json"] = "{\n  \"asset\": \"CtKindAsset\",\n  \"fields\": {\"cost\": }\n}\n";
    mk::Engine engine;
    const auto problems = Load(engine, files);
    // Files that refer to the unreadable one add nothing: the cause is reported once.
    ASSERT_EQ(problems.size(), 1u) << problems.back().ToString();
    EXPECT_EQ(problems[0].file, "kinds/archer.json");
    // Text that does not parse gives no document for a pointer to lead into, so the place is told
    // by line and column in the message.
    EXPECT_EQ(problems[0].pointer, "");
    // Tests only the start of the message; what follows the colon is left open.
    EXPECT_EQ(problems[0].message.rfind("not valid JSON at line 3, column 22: ", 0), 0u) << problems[0].message;
    // The JSON library puts a tag with its exception's name at the front of its error texts, and
    // that must not reach the reader.
    EXPECT_EQ(problems[0].message.find("json.exception"), std::string::npos) << problems[0].message;
}

TEST_F(Content, EveryProblemOfOneLoadIsListedNotJustTheFirst) {
    Files files = kGood;
    // Three faults in one component: two values of the wrong kind and one unknown field. Leaving
    // out the children also takes away the bow that archer_2 overrides, which makes a fault in a
    // second file.
    files["units/archer.json"] = R"({"template": {"id": "root", "components": [
        {"type": "CtUnit", "health": "x", "speed": true, "oops": 1}]}})";
    files["kinds/archer.json"] = R"({"asset": "CtKindAsset", "fields": {"cost": "free"}})";
    mk::Engine engine;
    auto problems = Load(engine, files);
    std::vector<std::string> where;
    for (const auto& p : problems) where.push_back(p.file + ":" + p.pointer);
    // Sorted so that the test does not depend on the order in which files and fields are read.
    // "units/archer.json" comes before "units/archer_2.json" because '.' sorts before '_'.
    std::sort(where.begin(), where.end());
    // The whole list is compared, so a problem too many fails as well as one too few. The scene
    // adds none, though the template it refers to has a fault.
    EXPECT_EQ(where, (std::vector<std::string>{
                         "kinds/archer.json:/fields/cost",
                         "units/archer.json:/template/components/0/health",
                         "units/archer.json:/template/components/0/oops",
                         "units/archer.json:/template/components/0/speed",
                         "units/archer_2.json:/overrides/bow",  // the base lost its bow
                     }));
}

}  // namespace
