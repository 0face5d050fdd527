// What content may hold beyond the kind of each value: numbers inside the bounds their fields
// declare, button-call arguments that fit the method they reach, animation events that reach a
// method of the object that plays them. Each broken fixture gives one problem at its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/component.h"
#include "platform/content.h"
#include "platform/content_rules.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace {

// A record nested in a component, with a bounded field and one without bounds beside it.
struct ClSlot {
    float weight = 1.0f;
    std::vector<float> offsets;
    static const char* StaticTypeName() { return "ClSlot"; }
    static void Reflect(mk::TypeBuilder<ClSlot>& b);
};
// A bound applies to the field named just before it, so the order of the chain matters: AtLeast(0)
// belongs to weight, and offsets stays free to hold -9.
void ClSlot::Reflect(mk::TypeBuilder<ClSlot>& b) {
    b.Field("weight", &ClSlot::weight).AtLeast(0).Field("offsets", &ClSlot::offsets);
}

// Offers a bounded integer, a bounded float, a bounded list, a record and a list of records for
// the bounds tests, and methods taking an integer, a float, a string or nothing for the calls and
// events.
class ClPool : public mk::Component {
    MK_TYPE(ClPool)
public:
    int32_t count = 1;
    float share = 0.5f;
    std::vector<int32_t> sizes;
    ClSlot main;
    std::vector<ClSlot> spares;
    // Not passed to Reflect, so it is no field that content could set.
    int32_t calls = 0;
    void Grow(int32_t) { ++calls; }
    void Scale(float) { ++calls; }
    void Rename(std::string) { ++calls; }
    void Step() { ++calls; }
};
// Range and AtLeast include their ends, so a count of 1000 is accepted; Above and Below exclude
// theirs, so a share of 0 is refused. On a list such as sizes the bound holds for each element and
// not for the length.
void ClPool::Reflect(mk::TypeBuilder<ClPool>& b) {
    b.Field("count", &ClPool::count).Range(0, 1000)
        .Field("share", &ClPool::share).Above(0).Below(1)
        .Field("sizes", &ClPool::sizes).AtLeast(1)
        .Field("main", &ClPool::main)
        .Field("spares", &ClPool::spares)
        .Method("Grow", &ClPool::Grow)
        .Method("Scale", &ClPool::Scale)
        .Method("Rename", &ClPool::Rename)
        .Method("Step", &ClPool::Step);
}

using Files = std::map<std::string, std::string>;

// Loads the files from memory and then runs the content rules, both adding to one list, so a
// fixture may be caught at either stage and the tests see the same text. The component type is
// registered before loading, since the files refer to it by name.
std::vector<std::string> Problems(const Files& files) {
    mk::RegisterComponent<ClPool>();
    mk::Engine engine;
    std::vector<mk::ContentProblem> problems;
    auto content = mk::ContentLibrary::LoadFiles(engine, files, problems);
    // The rules run even when loading has already reported problems, so a fixture must not trip
    // both stages if it is to give a single one.
    mk::CheckContentRules(*content, problems);
    std::vector<std::string> out;
    for (const auto& p : problems) out.push_back(p.ToString());
    return out;
}

// One component in a scene file.
Files Scene(const std::string& component) {
    // The text goes inside the components array, so it may hold several components separated by
    // commas, as Call and Walking use it. The fixed names "s.json" and "pool" come back in the
    // expected messages.
    return {{"s.json", R"({"scene": "S", "objects": [{"id": "pool", "components": [)" + component + "]}]}"}};
}

struct Case {
    const char* name;
    Files files;
    std::string problem;  // empty: the content is fine
};

// Taking the array by reference keeps its length, which the compiler deduces as N, so a table can
// grow without a count to update.
template <size_t N>
void ExpectEach(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto problems = Problems(c.files);
        if (c.problem.empty()) {
            EXPECT_TRUE(problems.empty()) << problems[0];
            // A fixture that should be fine has no problem text to compare, so its case ends here.
            continue;
        }
        // The count may be wrong because nothing was reported, so the message looks at problems[0]
        // only when there is one. The check is fatal because the next line reads that element.
        ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems[0]);
        EXPECT_EQ(problems[0], c.problem);
    }
}

TEST(ContentLimits, NumbersOutsideTheirFieldsBoundsAreRefused) {
    // A problem prints as file, colon, pointer, then a colon and the message. This is the part
    // shared by the cases, up to the component; each adds the path of the field within it.
    const std::string at = "s.json:/objects/0/components/0";
    // Accepted values stand beside refused ones: 1000 is the upper end of count, and the -9 in
    // offsets shows that weight's bound does not spread to its neighbour. In a list or a vector
    // the pointer goes on to the element, so the 0 in [3, 0] is at /sizes/1. The Camera, Rigidbody
    // and collider rows test bounds that those components declare themselves.
    const Case cases[] = {
        {"count in range", Scene(R"({"type": "ClPool", "count": 1000, "share": 0.25, "sizes": [1, 4]})"), ""},
        {"count past its upper bound", Scene(R"({"type": "ClPool", "count": 2000000000})"),
         at + "/count: field 'count' must be from 0 to 1000, not 2000000000"},
        {"negative count", Scene(R"({"type": "ClPool", "count": -5})"),
         at + "/count: field 'count' must be from 0 to 1000, not -5"},
        {"share on an excluded end", Scene(R"({"type": "ClPool", "share": 0})"),
         at + "/share: field 'share' must be above 0 and below 1, not 0"},
        {"a list element", Scene(R"({"type": "ClPool", "sizes": [3, 0]})"),
         at + "/sizes/1: field 'sizes' must be at least 1, not 0"},
        {"records in range, unbounded numbers free",
         Scene(R"({"type": "ClPool", "main": {"weight": 0, "offsets": [-9, 9]}, "spares": [{"weight": 2}]})"), ""},
        {"a nested record's field", Scene(R"({"type": "ClPool", "main": {"offsets": [-1], "weight": -0.5}})"),
         at + "/main/weight: field 'weight' must be at least 0, not -0.5"},
        {"a field of a record in a list", Scene(R"({"type": "ClPool", "spares": [{"weight": 1}, {"weight": -2}]})"),
         at + "/spares/1/weight: field 'weight' must be at least 0, not -2"},
        {"camera field of view of 0", Scene(R"({"type": "Camera", "fieldOfView": 0})"),
         at + "/fieldOfView: field 'fieldOfView' must be above 0 and below 180, not 0"},
        {"camera field of view of 180", Scene(R"({"type": "Camera", "fieldOfView": 180})"),
         at + "/fieldOfView: field 'fieldOfView' must be above 0 and below 180, not 180"},
        {"negative mass", Scene(R"({"type": "Rigidbody", "mass": -1})"),
         at + "/mass: field 'mass' must be at least 0, not -1"},
        {"a zero collider size", Scene(R"({"type": "BoxCollider", "size": [1, 0, 1]})"),
         at + "/size/1: field 'size' must be above 0, not 0"},
        {"a zero sphere radius", Scene(R"({"type": "SphereCollider", "radius": 0})"),
         at + "/radius: field 'radius' must be above 0, not 0"},
    };
    ExpectEach(cases);
}

// The template's own count of 3 is in range and only the variant's 1001 breaks the bound of 1000,
// so the problem has to name the file that holds the override and not the base.
TEST(ContentLimits, AVariantsOverrideOutsideTheBoundsIsPlacedAtTheOverride) {
    const Files files = {
        {"p.json", R"({"template": {"id": "root", "components": [{"type": "ClPool", "count": 3}]}})"},
        {"p2.json", R"({"base": "p.json", "overrides": {"root": {"components": {"ClPool": {"count": 1001}}}}})"},
    };
    const auto problems = Problems(files);
    ASSERT_EQ(problems.size(), 1u);
    // The text before the first colon is the file name, since the fixture names contain no colon.
    // The pointer after it is not compared.
    EXPECT_EQ(problems[0].substr(0, problems[0].find(':')), "p2.json") << problems[0];
    EXPECT_NE(problems[0].find("field 'count' must be from 0 to 1000, not 1001"), std::string::npos) << problems[0];
}

// A button on the pool's object calling one of its methods with `argument`.
Files Call(const std::string& method, const std::string& argument) {
    // The pool is component 0 and the button component 1, both on the object that "#pool" refers
    // to. The argument is raw JSON, so 7 is passed as a number and "7" in quotes as a string; an
    // empty one leaves the key out altogether, which is how a call without an argument is written.
    return Scene(R"({"type": "ClPool"}, {"type": "UIButton", "onClick": [{"target": "#pool", "method": ")" +
                 method + "\"" + (argument.empty() ? "" : ", \"argument\": " + argument) + "}]}");
}

TEST(ContentLimits, ButtonCallArgumentsMustFitTheMethodTheyReach) {
    const std::string at = "s.json:/objects/0/components/1/onClick/0";
    // 3000000000 is past a 32-bit integer but fine for Scale, which takes a float. 4294967297 is
    // 2^32 + 1 and would turn into 1 if it were cut to 32 bits, so it must be refused rather than
    // shortened. An unknown method is reported at /method, while a wrong argument is reported at
    // /argument.
    const Case cases[] = {
        {"an integer for an integer", Call("Grow", "7"), ""},
        {"an integer for a number", Call("Scale", "2"), ""},
        {"a large integer for a number", Call("Scale", "3000000000"), ""},
        {"text for text", Call("Rename", R"("x")"), ""},
        {"no argument for none", Call("Step", ""), ""},
        {"text for an integer", Call("Grow", R"("7")"),
         at + "/argument: the argument of 'Grow' must be a 32-bit integer, not \"7\""},
        {"a fraction for an integer", Call("Grow", "1.5"),
         at + "/argument: the argument of 'Grow' must be a 32-bit integer, not 1.5"},
        {"an integer past 32 bits", Call("Grow", "4294967297"),
         at + "/argument: the argument of 'Grow' must be a 32-bit integer, not 4294967297"},
        {"a number for text", Call("Rename", "3"), at + "/argument: the argument of 'Rename' must be a string, not 3"},
        {"a boolean for a number", Call("Scale", "true"),
         at + "/argument: the argument of 'Scale' must be a number, not true"},
        {"a method no component has", Call("Shrink", "1"),
         at + "/method: no method 'Shrink' taking 1 argument(s) on 'pool'"},
    };
    ExpectEach(cases);
}

// A machine whose walk clip fires `first` and `second` on the pool's object.
Files Walking(const std::string& first, const std::string& second) {
    // The Animator is component 1 of the scene's object and names the controller by its file, so
    // the events are in one file and the methods they must reach are on an object in another.
    Files files = Scene(R"({"type": "ClPool"}, {"type": "Animator", "controller": "walk.json"})");
    files["walk.json"] = R"({"asset": "AnimatorController", "fields": {"states": [{"name": "Walk", "clip": {
        "length": 1, "loop": true, "events": [{"time": 0.2, "method": ")" + first + R"("},
        {"time": 0.6, "method": ")" + second + R"("}]}}]}})";
    return files;
}

TEST(ContentLimits, AnimationEventsMustReachAMethodOfTheirObject) {
    // Whether an event reaches a method depends on the object that plays it, so the problem is
    // placed at the scene's reference to the controller and not inside walk.json.
    const std::string at = "s.json:/objects/0/components/1/controller";
    // An event passes no argument here, so Grow, which exists but takes an integer, counts as
    // unreachable just like Stomp, which does not exist. In each broken case the other event is
    // good, so only one problem may appear.
    const Case cases[] = {
        {"both reach", Walking("Step", "Step"), ""},
        {"one reaches nothing", Walking("Step", "Stomp"),
         at + ": the event 'Stomp' of state 'Walk' reaches no method: no component of 'pool' has a method 'Stomp' "
              "taking no arguments"},
        {"a method that wants an argument", Walking("Grow", "Step"),
         at + ": the event 'Grow' of state 'Walk' reaches no method: no component of 'pool' has a method 'Grow' "
              "taking no arguments"},
    };
    ExpectEach(cases);
}

// Media the content names must be there and decode: a sound clip's WAV, an image's PNG.
TEST(ContentLimits, MediaFilesMustExistAndDecode) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("mergekeep-media-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left, since the whole directory
    // is loaded later.
    fs::remove_all(dir);
    fs::create_directories(dir / "media");
    std::ifstream picture(fs::path(MK_CONTENT_DIR) / "sprites" / "coin.png", std::ios::binary);
    const std::string png(std::istreambuf_iterator<char>(picture), {});
    // Stops at once if the sample picture could not be read. Otherwise good.png would be written
    // empty and the cases below would fail for a misleading reason.
    ASSERT_FALSE(png.empty());
    // A WAV of four silent 8-bit mono samples at 8 kHz.
    const std::string wav =
        std::string("RIFF\x28\0\0\0WAVE", 12) +
        std::string("fmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0", 24) +
        std::string("data\x04\0\0\0\x80\x80\x80\x80", 12);
    // cut.png keeps the first 40 bytes of the real picture, so it starts as a PNG and then ends
    // too soon. text.png does not even start as one, and the two must give different messages.
    const std::map<std::string, std::string> media = {
        {"good.png", png}, {"good.wav", wav}, {"text.png", "not a picture"}, {"cut.png", png.substr(0, 40)},
        {"text.wav", "RIFF but no more"}};
    // Binary mode keeps the bytes as they are on platforms that would otherwise translate line
    // ends.
    for (const auto& [name, bytes] : media) std::ofstream(dir / "media" / name, std::ios::binary) << bytes;

    // An empty sprite means no picture and is accepted, whereas a name that leads to no file is a
    // problem. The sound case goes through clip.json, since an AudioSource names a clip asset and
    // not the WAV itself.
    const struct {
        const char* name;
        const char* component;
        std::string problem;
    } cases[] = {
        {"a picture that decodes", R"({"type": "UIImage", "sprite": "media/good.png"})", ""},
        {"a sound that decodes", R"({"type": "AudioSource", "clip": "clip.json"})", ""},
        {"no picture at all", R"({"type": "UIImage", "sprite": ""})", ""},
        {"a missing picture", R"({"type": "UIImage", "sprite": "media/gone.png"})",
         "s.json:/objects/0/components/0/sprite: the picture 'media/gone.png' cannot be used: there is no such file"},
        {"a picture that is text", R"({"type": "UIImage", "sprite": "media/text.png"})",
         "s.json:/objects/0/components/0/sprite: the picture 'media/text.png' cannot be used: it is not a PNG picture"},
        {"a picture cut short", R"({"type": "UIImage", "sprite": "media/cut.png"})",
         "s.json:/objects/0/components/0/sprite: the picture 'media/cut.png' cannot be used: it is not a readable PNG "
         "picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir / "s.json") << R"({"scene": "S", "objects": [{"components": [)" << c.component << "]}]}";
        // The directory is loaded as a whole, so the clip has to be good in the picture cases too,
        // or it would add a second problem.
        std::ofstream(dir / "clip.json") << R"({"asset": "AudioClip", "fields": {"file": "media/good.wav"}})";
        mk::Engine engine;
        std::vector<mk::ContentProblem> problems;
        // Media problems come out of loading itself; unlike Problems above, this test does not run
        // the content rules.
        engine.SetContent(mk::ContentLibrary::LoadDirectory(engine, dir, problems));
        if (c.problem.empty()) {
            EXPECT_TRUE(problems.empty()) << problems[0].ToString();
            continue;
        }
        ASSERT_EQ(problems.size(), 1u);
        // Compares only the beginning, as long as the expected text, so the message may go on with
        // further detail.
        EXPECT_EQ(problems[0].ToString().substr(0, c.problem.size()), c.problem) << problems[0].ToString();
    }
    // A sound that is missing, one that is text, and a file that exists and decodes but as a
    // picture. The cases differ only in the clip file they name.
    for (const char* clip : {"media/gone.wav", "media/text.wav", "media/good.png"}) {
        SCOPED_TRACE(clip);
        // The scene is emptied, so nothing in it uses the clip. The problem must still come up,
        // placed in the clip asset at the field that names the file.
        std::ofstream(dir / "s.json") << R"({"scene": "S", "objects": []})";
        std::ofstream(dir / "clip.json") << R"({"asset": "AudioClip", "fields": {"file": ")" << clip << R"("}})";
        mk::Engine engine;
        std::vector<mk::ContentProblem> problems;
        engine.SetContent(mk::ContentLibrary::LoadDirectory(engine, dir, problems));
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].pointer, "/fields/file");
        // rfind with a start of 0 matches only at the very beginning, so this tests that the
        // message starts with the text. The reason that follows is left open, as it differs
        // between the three files.
        EXPECT_EQ(problems[0].message.rfind(std::string("the sound '") + clip + "' cannot be used: ", 0), 0u)
            << problems[0].message;
    }
    fs::remove_all(dir);
}

}  // namespace
