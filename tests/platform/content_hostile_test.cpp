// Content a modder or a fuzzer broke on purpose: numbers past what the fields hold, ids and
// names of the wrong kind, component types that are numbers, nesting thousands deep. Each file
// gives one problem at its file and JSON pointer, and the load goes on without a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/component.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace {

namespace fs = std::filesystem;

// Holds one integer, one float and one vector, so that the range checks can be tried on each kind
// of number.
class ChWalker : public mk::Component {
    MK_TYPE(ChWalker)
public:
    int32_t health = 1;
    float speed = 0;
    mk::vec3 aim{0.0f};
};
// The names given here are the JSON keys in the fixtures, and they return in the expected pointers
// and messages. Renaming one means changing all three.
void ChWalker::Reflect(mk::TypeBuilder<ChWalker>& b) {
    b.Field("health", &ChWalker::health).Field("speed", &ChWalker::speed).Field("aim", &ChWalker::aim);
}

using Files = std::map<std::string, std::string>;

// A template of a walker with a shield and a variant that changes the shield; every case
// replaces one file of it.
std::string Walker(const std::string& rootKeys, const std::string& walkerFields) {
    // Both arguments are pasted in as raw JSON. rootKeys stands before another key and must be
    // empty or end with a comma; walkerFields follows the type and must be empty or begin with
    // one. A walkerFields of `, "health": 2` gives {"type": "ChWalker", "health": 2}.
    return R"({"template": {"id": "root", )" + rootKeys + R"("components": [{"type": "ChWalker")" + walkerFields +
           R"(}], "children": [{"id": "shield", "name": "Shield"}]}})";
}
// The variant reaches the shield by its id. Replacement walkers that are written out in full below
// therefore keep a child with the id "shield", or the variant could add a second problem to the
// one expected.
const Files kGood = {
    {"walkers/walker.json", Walker("", "")},
    {"walkers/walker_2.json", R"({"base": "walkers/walker.json", "overrides": {"shield": {"name": "Big Shield"}}})"},
};

// `levels` objects inside one another under the template's root, as "children".
std::string NestedChildren(int levels) {
    std::string text = R"({"template": {"id": "root")";
    // Each level opens two brackets, an array and an object, on top of the two opened by the file
    // and its template. That makes 2 + 2 * levels in all, so 3 levels open 8.
    for (int i = 0; i < levels; ++i) text += R"(, "children": [{"name": "x")";
    for (int i = 0; i < levels; ++i) text += "}]";
    return text + "}}";
}

// Writes each set of files to a real directory and loads it from there, so the tests cover reading
// from disk as well as the parsing and the checks.
class ContentHostile : public ::testing::Test {
protected:
    void SetUp() override {
        mk::RegisterComponent<ChWalker>();
        // The process id and the test's name keep test processes that run at the same time out of
        // each other's directory.
        dir = fs::temp_directory_path() / ("mergekeep-hostile-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { fs::remove_all(dir); }

    // Starts from an empty directory, because one test calls this many times and a file left from
    // an earlier case would add its own problems. The engine lives only for this call; the
    // problems are returned by value.
    std::vector<mk::ContentProblem> Load(const Files& files) {
        fs::remove_all(dir);
        for (const auto& [path, text] : files) {
            // An ofstream does not create directories, so the parent has to be there before the
            // file is opened.
            fs::create_directories((dir / path).parent_path());
            // The temporary stream is closed at the end of the statement, so the text is on disk
            // before the directory is loaded.
            std::ofstream(dir / path) << text;
        }
        mk::Engine engine;
        std::vector<mk::ContentProblem> problems;
        engine.SetContent(mk::ContentLibrary::LoadDirectory(engine, dir, problems));
        return problems;
    }
    fs::path dir;
};

TEST_F(ContentHostile, TheGoodSetLoadsCleanly) {
    const auto problems = Load(kGood);
    // The streamed part is evaluated only when the expectation fails, and then the list is not
    // empty, so front() has an element to return.
    EXPECT_TRUE(problems.empty()) << problems.front().ToString();
}

TEST_F(ContentHostile, EachBrokenFileGivesOneProblemAtItsPlace) {
    struct Case {
        const char* name;
        std::string file;  // replaced in the good set
        std::string text;
        mk::ContentProblem expected;
        std::string walkerText = "";  // when not empty, the walker template is replaced too
    };
    const std::string walker = "walkers/walker.json";
    const std::string variant = "walkers/walker_2.json";
    std::string deepPointer = "/template";  // where the 257th open bracket of NestedChildren is
    // The file and its template open 2 brackets and 127 levels open 254, together 256. The
    // "children" array of the next level is the 257th, so the pointer ends at that array and not
    // at an element of it.
    for (int i = 0; i < 127; ++i) deepPointer += "/children/0";
    deepPointer += "/children";
    // Two limits are at work. 1e400 does not fit a double and is reported as it was written; 1e39
    // fits a double but not a float, so the message comes from the field or key and prints it as
    // 1e+39. In the case of the numeric id the text holds "id" twice, first "root" and then 5, and
    // the later one is what the problem is about.
    const Case cases[] = {
        {"an integer field past what a double holds", walker, Walker("", R"(, "health": 1e400)"),
         {walker, "/template/components/0/health", "the number 1e400 is out of range"}},
        {"a negative number past what a double holds", walker, Walker("", R"(, "speed": -1e400)"),
         {walker, "/template/components/0/speed", "the number -1e400 is out of range"}},
        {"a float field that would become infinite", walker, Walker("", R"(, "speed": 1e39)"),
         {walker, "/template/components/0/speed", "field 'speed' expects a number within a float's range, not 1e+39"}},
        {"an integer field given a huge float", walker, Walker("", R"(, "health": 1e39)"),
         {walker, "/template/components/0/health", "field 'health' expects a 32-bit integer, not a number"}},
        {"a vector field with an infinite component", walker, Walker("", R"(, "aim": [0, 0, 1e39])"),
         {walker, "/template/components/0/aim/2", "field 'aim' expects a number within a float's range, not 1e+39"}},
        {"a position a float cannot hold", walker, Walker(R"("position": [0, 1e300, 0], )", ""),
         {walker, "/template/position/1", "'position' expects numbers within a float's range, not 1e+300"}},
        {"a scale a float cannot hold", walker, Walker(R"("scale": [-1e39, 1, 1], )", ""),
         {walker, "/template/scale/0", "'scale' expects numbers within a float's range, not -1e+39"}},
        {"an id that is a number", walker, Walker(R"("name": "Walker", "id": 5, )", ""),
         {walker, "/template/id", "'id' expects a string"}},
        {"an id that is an object, with no name", walker,
         R"({"template": {"id": "root", "children": [{"id": {"a": 1}}, {"id": "shield"}]}})",
         {walker, "/template/children/0/id", "'id' expects a string"}},
        {"a name that is a number", walker, Walker(R"("name": 7, )", ""),
         {walker, "/template/name", "'name' expects a string"}},
        {"a name that is an array beside a good id", walker, Walker(R"("name": ["W"], )", ""),
         {walker, "/template/name", "'name' expects a string"}},
        {"a variant that renames to a number", variant,
         R"({"base": "walkers/walker.json", "overrides": {"shield": {"name": 12}}})",
         {variant, "/overrides/shield/name", "'name' expects a string"}},
        {"a variant that moves to a position a float cannot hold", variant,
         R"({"base": "walkers/walker.json", "overrides": {"shield": {"position": [1e39, 0, 0]}}})",
         {variant, "/overrides/shield/position/0", "'position' expects numbers within a float's range, not 1e+39"}},
        {"a variant's field past what a double holds", variant,
         R"({"base": "walkers/walker.json", "overrides": {"root": {"components": {"ChWalker": {"health": 1e400}}}}})",
         {variant, "/overrides/root/components/ChWalker/health", "the number 1e400 is out of range"}},
        {"a component type that is a number", walker,
         R"({"template": {"id": "root", "components": [{"type": 3}], "children": [{"id": "shield"}]}})",
         {walker, "/template/components/0", "a component needs a \"type\" string"}},
        {"a variant changing the components of an object whose first type is a number", variant,
         R"({"base": "walkers/walker.json", "overrides": {"shield": {"components": {"ChWalker": {"health": 2}}}}})",
         {walker, "/template/children/0/components/0", "a component needs a \"type\" string"},
         R"({"template": {"id": "root", "children": [{"id": "shield", "components": [{"type": 4.5}]}]}})"},
        {"children 20,000 deep", walker, NestedChildren(20000),
         {walker, deepPointer, "objects and arrays are nested more than 256 deep"}},
        {"a field value of arrays 20,000 deep", walker,
         Walker("", R"(, "aim": )" + std::string(20000, '[') + std::string(20000, ']')),
         {walker, "/template/components/0/aim" + [] {
              // The file, the root, its components, the component and "aim" open 5 levels.
              std::string tail;
              // "aim" is the 5th open bracket, so 252 further steps into first elements lead to
              // the 257th, where the limit is passed.
              for (int i = 0; i < 257 - 5; ++i) tail += "/0";
              return tail;
          }(),
          "objects and arrays are nested more than 256 deep"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy of the good set, so no replacement carries over to
        // the next case.
        Files files = kGood;
        files[c.file] = c.text;
        // Needed where the variant is replaced but the fault lies in its base: the walker's shield
        // gets a component whose type is 4.5, and the one problem must name the walker and not the
        // variant that overrides it.
        if (!c.walkerText.empty()) files[walker] = c.walkerText;
        const auto problems = Load(files);
        // A fatal check, because problems[0] is read below and an empty list has no such element.
        // On failure the message lists each problem found, which shows what was reported besides
        // the expected one.
        ASSERT_EQ(problems.size(), 1u) << [&] {
            std::string all;
            for (const auto& p : problems) all += p.ToString() + "\n";
            return all;
        }();
        // Compares the whole problem with the expected one, so a right message at the wrong file
        // or pointer still fails.
        EXPECT_EQ(problems[0], c.expected) << problems[0].ToString();
    }
}

TEST_F(ContentHostile, NestingJustInsideTheLimitStillLoads) {
    // 127 levels of children below the root open 256 brackets, as deep as a file may go.
    Files files = kGood;
    files["walkers/deep.json"] = NestedChildren(127);
    const auto problems = Load(files);
    EXPECT_TRUE(problems.empty()) << problems.front().ToString();
    // One level more opens 2 + 2 * 128 = 258 brackets, past the limit of 256. It replaces the same
    // file, and the good set beside it must add no problem of its own.
    files["walkers/deep.json"] = NestedChildren(128);
    ASSERT_EQ(Load(files).size(), 1u);
}

}  // namespace
