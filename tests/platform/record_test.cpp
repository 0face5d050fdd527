// The JSON serializer for plain records (what the game stores as compact JSON strings): exact
// round trips, enums by name, and errors that say which field was wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/json_record.h"
#include "platform/math.h"
#include "platform/reflect.h"

namespace {

// In JSON these appear by name, through the table that MK_ENUM_NAMES sets up below.
enum class RcColour { Red, Green, Blue };

// The nested record, used both alone and in a list. The defaulted comparison covers each member,
// so a value lost in a round trip makes two slots differ.
struct RcSlot {
    static const char* StaticTypeName() { return "RcSlot"; }
    // Only declared here: the definition comes after MK_ENUM_NAMES, so the colour names are known
    // by the time the field is registered.
    static void Reflect(mk::TypeBuilder<RcSlot>& b);
    int32_t level = 0;
    RcColour colour = RcColour::Red;
    bool operator==(const RcSlot&) const = default;
};

// Has a field of each kind these tests compare exactly: text, flag, number, vector, enum, lists
// and nested records. Its floats are compared without tolerance, so the JSON must carry enough
// digits to restore them.
struct RcBoard {
    static const char* StaticTypeName() { return "RcBoard"; }
    static void Reflect(mk::TypeBuilder<RcBoard>& b);
    std::string owner;
    bool locked = false;
    float speed = 0;
    mk::vec3 origin{0.0f};
    RcColour theme = RcColour::Red;
    std::vector<int32_t> order;
    std::vector<std::string> names;
    std::vector<RcSlot> slots;
    RcSlot favourite;
    bool operator==(const RcBoard&) const = default;
};

// Kept apart from RcBoard because a rotation passes through Euler degrees and comes back only
// nearly equal, which a defaulted comparison would reject. The default, with w first, is no
// rotation.
struct RcPose {
    static const char* StaticTypeName() { return "RcPose"; }
    static void Reflect(mk::TypeBuilder<RcPose>& b) { b.Field("facing", &RcPose::facing); }
    mk::quat facing{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace
// The unnamed namespace is closed before this line and opened again after it, so the macro expands
// at global scope. Each number must equal the value of its enumerator.
MK_ENUM_NAMES(RcColour, {"Red", 0}, {"Green", 1}, {"Blue", 2});
namespace {

void RcSlot::Reflect(mk::TypeBuilder<RcSlot>& b) { b.Field("level", &RcSlot::level).Field("colour", &RcSlot::colour); }
// The order of these calls is the order of the keys in the written JSON, which the first test
// compares as text. A member without a Field call would not survive the round trip.
void RcBoard::Reflect(mk::TypeBuilder<RcBoard>& b) {
    b.Field("owner", &RcBoard::owner)
        .Field("locked", &RcBoard::locked)
        .Field("speed", &RcBoard::speed)
        .Field("origin", &RcBoard::origin)
        .Field("theme", &RcBoard::theme)
        .Field("order", &RcBoard::order)
        .Field("names", &RcBoard::names)
        .Field("slots", &RcBoard::slots)
        .Field("favourite", &RcBoard::favourite);
}

// Fills every field with values that are easy to damage: characters that need escapes, a two-byte
// UTF-8 letter, floats with no exact binary form, an empty string and both ends of the 32-bit
// range.
RcBoard Sample() {
    RcBoard b;
    b.owner = "k\"eep \\ \xc3\xa9";
    b.locked = true;
    b.speed = 0.1f;
    b.origin = {1.5f, -2.0f, 1e-7f};
    b.theme = RcColour::Blue;
    // The lowest value is written as a subtraction because 2147483648 does not fit an int before
    // the minus sign applies.
    b.order = {2, 0, -1, 2147483647, -2147483647 - 1};
    b.names = {"", "a b"};
    b.slots = {{3, RcColour::Green}, {0, RcColour::Red}};
    b.favourite = {7, RcColour::Blue};
    return b;
}

TEST(Records, WriteCompactJsonInDeclaredOrderWithEnumsByName) {
    RcBoard b;
    b.order = {2, 0, 1};
    b.slots = {{3, RcColour::Green}};
    // Fields left at their defaults are written too, empty lists as [] and whole floats with a
    // decimal point. The two raw strings join into one line.
    EXPECT_EQ(mk::ToJson(b),
              R"({"owner":"","locked":false,"speed":0.0,"origin":[0.0,0.0,0.0],"theme":"Red","order":[2,0,1],)"
              R"("names":[],"slots":[{"level":3,"colour":"Green"}],"favourite":{"level":0,"colour":"Red"}})");
}

TEST(Records, RoundTripIsExact) {
    for (const RcBoard& original : {RcBoard{}, Sample()}) {
        const std::string text = mk::ToJson(original);
        RcBoard back;
        back.order = {9, 9, 9, 9, 9, 9};  // longer lists are replaced, not merged
        // Sample has five numbers and two slots, so six and three here would leave some behind if
        // reading only overwrote elements.
        back.slots = {{1, RcColour::Blue}, {1, RcColour::Blue}, {1, RcColour::Blue}};
        std::string error;
        ASSERT_TRUE(mk::FromJson(text, back, error)) << error << "\n" << text;
        EXPECT_EQ(back, original) << text;
        // Writing the result again must give the same text, so storing a record repeatedly does
        // not make it drift.
        EXPECT_EQ(mk::ToJson(back), text);
    }
}

TEST(Records, MissingKeysKeepWhatTheRecordHeld) {
    RcBoard b = Sample();
    std::string error;
    ASSERT_TRUE(mk::FromJson(R"({"owner":"new","favourite":{"level":1}})", b, error)) << error;
    // The rule holds inside nested records too: favourite goes from level 7 to 1 while its colour
    // stays Blue.
    RcBoard expected = Sample();
    expected.owner = "new";
    expected.favourite.level = 1;
    EXPECT_EQ(b, expected);
}

TEST(Records, WrongKindsFailWithTheFieldNamed) {
    struct Case {
        const char* text;
        const char* error;
    };
    // An error starts with the path to the value, with dots for nested fields and zero-based
    // indices for lists, as in slots[1].colour. A problem with the text as a whole has no path.
    const Case cases[] = {
        {R"({"owner": 5})", "owner expects a string"},
        {R"({"locked": 1})", "locked expects a boolean"},
        {R"({"speed": "fast"})", "speed expects a number"},
        {R"({"order": [1, 2.5]})", "order[1] expects a 32-bit integer"},
        {R"({"order": [1, 4294967296]})", "order[1] expects a 32-bit integer"},
        // Past the 32-bit range whichever way the number is held: never wrapped.
        {R"({"order": [18446744073709551615]})", "order[0] expects a 32-bit integer"},
        {R"({"order": [4294967295]})", "order[0] expects a 32-bit integer"},
        {R"({"order": [2147483648]})", "order[0] expects a 32-bit integer"},
        {R"({"order": [-2147483649]})", "order[0] expects a 32-bit integer"},
        {R"({"favourite": {"level": 18446744073709551615}})", "favourite.level expects a 32-bit integer"},
        {R"({"order": 3})", "order expects an array"},
        {R"({"theme": "Purple"})", "theme expects a member name"},
        {R"({"theme": 2})", "theme expects a member name"},
        {R"({"slots": [{"level": 1}, {"colour": "Mauve"}]})", "slots[1].colour expects a member name"},
        {R"({"slots": [5]})", "slots[0] expects an object"},
        {R"({"favourite": {"level": "high"}})", "favourite.level expects a 32-bit integer"},
        {R"({"favourite": []})", "favourite expects an object"},
        {R"({"names": ["a", null]})", "names[1] expects a string"},
        {R"([1, 2])", "expects a JSON object"},
        {R"({"owner": "x",)", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RcBoard b;
        std::string error;
        EXPECT_FALSE(mk::FromJson(c.text, b, error));
        EXPECT_EQ(error, c.error);
    }
}

// Rotations are written as Euler degrees, the form content files use.
TEST(Records, RotationsRoundTripAsEulerDegrees) {
    const mk::vec3 angles[] = {{0, 0, 0}, {0, 90, 0}, {30, -45, 10}, {-80, 170, 0}, {0, 0, -120}};
    // Rotations are compared rather than angles, since different Euler triples can describe the
    // same one. The dot product of unit quaternions is the cosine of half the angle between them,
    // so 1e-5 allows about half a degree.
    for (const mk::vec3& a : angles) {
        SCOPED_TRACE(testing::Message() << a.x << "," << a.y << "," << a.z);
        RcPose original;
        original.facing = mk::QuatFromEuler(a);
        const std::string text = mk::ToJson(original);
        RcPose back;
        std::string error;
        ASSERT_TRUE(mk::FromJson(text, back, error)) << error << "\n" << text;
        // q and -q are the same rotation.
        EXPECT_NEAR(std::abs(glm::dot(back.facing, original.facing)), 1.0f, 1e-5f) << text;
    }
    RcPose quarter;
    quarter.facing = mk::QuatFromEuler({0, 90, 0});
    const std::string text = mk::ToJson(quarter);
    RcPose fromContentForm;
    std::string error;
    ASSERT_TRUE(mk::FromJson(R"({"facing":[0,90,0]})", fromContentForm, error)) << error;
    EXPECT_NEAR(std::abs(glm::dot(fromContentForm.facing, quarter.facing)), 1.0f, 1e-6f) << text;
    // A list of four numbers, as a raw quaternion would be, is refused and not cut to three.
    EXPECT_FALSE(mk::FromJson(R"({"facing":[0,0,0,1]})", fromContentForm, error));
    EXPECT_EQ(error, "facing expects an array of 3 numbers (Euler degrees)");
}

TEST(Records, TextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
    RcBoard board;
    // The byte ff never occurs in UTF-8, and c3 opens a two-byte character whose second byte is
    // absent. Each turns into one U+FFFD, so the text stays readable as JSON although the original
    // bytes are lost.
    board.owner = "Ann\xff";
    board.names = {"\xc3", "ok"};
    const std::string text = mk::ToJson(board);
    RcBoard back;
    std::string error;
    ASSERT_TRUE(mk::FromJson(text, back, error)) << error << "\n" << text;
    EXPECT_EQ(back.owner, "Ann\uFFFD");
    EXPECT_EQ(back.names, (std::vector<std::string>{"\uFFFD", "ok"}));
}

}  // namespace
