// The content rules of types: every component of every template and scene file is checked by
// its type's rule, and each problem is placed where the faulty part was written (a variant's
// override, else its base), so validate points at the line to fix.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "flow/game_types.h"
#include "platform/component.h"
#include "platform/content.h"
#include "platform/content_rules.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace mk {
namespace {

// A component whose rule reports its own `fault` field, or throws when asked to.
class RuleProbe : public Component {
    MK_TYPE(RuleProbe)
public:
    std::string fault;
    bool boom = false;

    void CheckContent(ContentCheck& check) const {
        // The visit is recorded before the rule can throw or report, so a component whose rule
        // fails still counts as visited.
        visits.emplace_back(check.file, check.pointer);
        if (boom) throw std::runtime_error("boom");
        // A component that leaves `fault` unset is visited but reports nothing, as `child` in
        // kBase does.
        if (!fault.empty()) {
            // The pointer is relative to the component: "/fault" on the root's first component
            // comes out as "/template/components/0/fault".
            check.Problem("/fault", fault);
            check.Problem("/fault", fault);  // the same problem twice is listed once
        }
    }
    // Static because the content library builds the components the rule runs on, and the tests
    // hold no handle to them.
    static std::vector<std::pair<std::string, std::string>> visits;
};
std::vector<std::pair<std::string, std::string>> RuleProbe::visits;

void RuleProbe::Reflect(TypeBuilder<RuleProbe>& b) {
    b.Field("fault", &RuleProbe::fault).Field("boom", &RuleProbe::boom).ContentRule(&RuleProbe::CheckContent);
}

class ContentRules : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterComponent<RuleProbe>();
        // The list outlives each fixture object, so visits left by an earlier test would show up
        // in the next one.
        RuleProbe::visits.clear();
    }
    // Loads the files and runs the rules; returns every problem as "file:pointer: message".
    std::vector<std::string> Check(const std::map<std::string, std::string>& files) {
        // Loading and the rules append to this one list, so load problems come ahead of rule
        // problems.
        std::vector<ContentProblem> problems;
        auto content = ContentLibrary::LoadFiles(engine, files, problems);
        CheckContentRules(*content, problems);
        std::vector<std::string> out;
        for (const auto& p : problems) out.push_back(p.ToString());
        return out;
    }
    Engine engine;
};

// Alone, this file yields one problem, from `root`. `child` has a silent probe for a variant to
// give a fault to, and `other` has no component, so a variant can add one there.
const char* kBase = R"({"template": {"id": "root", "components": [{"type": "RuleProbe", "fault": "root fault"}],
    "children": [{"id": "child", "components": [{"type": "RuleProbe"}]}, {"id": "other"}]}})";

TEST_F(ContentRules, EachProblemIsPlacedWhereThatPartWasWritten) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;  // beside t.json, the base
        std::vector<std::string> problems;         // in file order, then hierarchy order
    };
    // An inherited fault keeps its place in the base and names the variant in a suffix, as in "(in
    // 'v.json')". Once a variant overrides the field, the problem moves to the override and has no
    // suffix: in the variant of a variant, `v` is reported in v.json and `w` in w.json, and
    // neither repeats "root fault".
    const Case cases[] = {
        {"a template", {}, {"t.json:/template/components/0/fault: root fault"}},
        {"a variant changing a child's field",
         {{"v.json", R"({"base": "t.json",
             "overrides": {"child": {"components": {"RuleProbe": {"fault": "child fault"}}}}})"}},
         {"t.json:/template/components/0/fault: root fault",
          "t.json:/template/components/0/fault: root fault (in 'v.json')",
          "v.json:/overrides/child/components/RuleProbe/fault: child fault"}},
        {"a variant adding the component",
         {{"v.json", R"({"base": "t.json",
             "overrides": {"other": {"components": {"RuleProbe": {"fault": "added"}}}}})"}},
         {"t.json:/template/components/0/fault: root fault",
          "t.json:/template/components/0/fault: root fault (in 'v.json')",
          "v.json:/overrides/other/components/RuleProbe/fault: added"}},
        {"a variant of a variant changing the same field",
         {{"v.json", R"({"base": "t.json", "overrides": {"root": {"components": {"RuleProbe": {"fault": "v"}}}}})"},
          {"w.json", R"({"base": "v.json", "overrides": {"root": {"components": {"RuleProbe": {"fault": "w"}}}}})"}},
         {"t.json:/template/components/0/fault: root fault", "v.json:/overrides/root/components/RuleProbe/fault: v",
          "w.json:/overrides/root/components/RuleProbe/fault: w"}},
        {"a scene",
         {{"s.json", R"({"scene": "S", "objects": [{"id": "a"}, {"children": [{"components": [{"type": "Camera"},
             {"type": "RuleProbe", "fault": "in the scene"}]}]}]})"}},
         {"t.json:/template/components/0/fault: root fault",
          "s.json:/objects/1/children/0/components/1/fault: in the scene"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto files = c.files;
        files["t.json"] = kBase;
        // The comparison is ordered. In the scene case t.json is expected before s.json although
        // the map sorts s.json first, so templates are reported ahead of scenes.
        EXPECT_EQ(Check(files), c.problems);
    }
}

// The rule runs once per component per file, so the untouched variant v.json is visited again in
// full. Its pointers start with "/template" although v.json has no such key: the rule sees the
// place in the built hierarchy, while problems are traced back to the written text.
TEST_F(ContentRules, TheRuleSeesTheComponentsLoadedFileAndPointer) {
    Check({{"t.json", kBase}, {"v.json", R"({"base": "t.json"})"},
           {"s.json", R"({"scene": "S", "objects": [{"components": [{"type": "RuleProbe"}]}]})"}});
    const std::vector<std::pair<std::string, std::string>> want = {
        {"t.json", "/template/components/0"},
        {"t.json", "/template/children/0/components/0"},
        {"v.json", "/template/components/0"},
        {"v.json", "/template/children/0/components/0"},
        {"s.json", "/objects/0/components/0"},
    };
    EXPECT_EQ(RuleProbe::visits, want);
}

TEST_F(ContentRules, FilesThatFailedToLoadAreLeftToTheirOwnProblems) {
    const auto problems = Check({
        {"t.json", R"({"template": {"components": [{"type": "RuleProbe", "fault": "x", "colour": 1}]}})"},
        {"v.json", R"({"base": "t.json", "overrides": {}})"},
        {"ok.json", R"({"template": {"components": [{"type": "RuleProbe", "fault": "checked"}]}})"},
    });
    // The load's own problem of t.json, then the rule of the one file that loaded cleanly.
    ASSERT_EQ(problems.size(), 2u);
    // rfind with position 0 is a starts-with test: file and pointer are fixed, the wording of the
    // load's message is left open.
    EXPECT_EQ(problems[0].rfind("t.json:/template/components/0/colour: ", 0), 0u) << problems[0];
    EXPECT_EQ(problems[1], "ok.json:/template/components/0/fault: checked");
}

// The exception is caught and becomes a problem that carries its text. It points at the component
// rather than a field, since a throw names no field.
TEST_F(ContentRules, ARuleThatFailsIsAProblemOfItsComponent) {
    const auto problems = Check({{"t.json", R"({"template": {"components": [{"type": "RuleProbe", "boom": true}]}})"}});
    const std::vector<std::string> want = {
        "t.json:/template/components/0: the content rule of 'RuleProbe' failed: boom"};
    EXPECT_EQ(problems, want);
}

TEST(GameContentRules, TheGamesOwnContentPassesThem) {
    // Types are registered before the load, which has to know the component types that the files
    // name.
    game::RegisterGameTypes();
    Engine engine;
    std::vector<ContentProblem> problems;
    auto content = ContentLibrary::LoadDirectory(engine, MK_CONTENT_DIR, problems);
    // The message indexes problems[0] only when the check fails, which is when the list has an
    // entry.
    ASSERT_TRUE(problems.empty()) << problems[0].ToString();
    // Without a scene the checks below could pass on an empty directory.
    EXPECT_FALSE(content->ScenePaths().empty());
    CheckContentRules(*content, problems);
    EXPECT_TRUE(problems.empty()) << problems[0].ToString();
}

}  // namespace
}  // namespace mk
