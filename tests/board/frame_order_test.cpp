// The tile records tell the truth whatever order the picker, the placement and the merge
// components take within a frame: every scenario of the board is played in each of the six
// orders of the three steps, with either tower of a pair made first, and afterwards every live
// tower stands on the tile its record names and a tile is occupied exactly when one does.
// Random sequences of player actions check the same after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "board_scene.h"

namespace mk::game {
namespace {

using testing::BoardScene;
using testing::StepSlots;

// Plays board actions under each arrangement of the three steps and checks what they leave. A
// table of scenarios is crossed with a table of orders, and each pair is held against a written
// board as well as the record rules. A seeded random player then covers longer sequences, which
// have no written result and so are checked by the record rules alone. Every pass begins with
// Build, which takes the step order; hand counts, towers and pointer actions must come after it.
class FrameOrderTest : public BoardScene {};

using Board9 = std::vector<std::string>;

// The order of the towers is part of the case: swapping two entries changes which one is made
// first, while the expected board stays the same.
struct Scenario {
    const char* name;
    // Towers standing before the action: template, row, column, in the order they are made.
    std::vector<std::tuple<const char*, int, int>> towers;
    std::function<void(BoardScene&)> act;
    Board9 after;
};

// Finds the template for a name written as Board() gives it: the prefix picks the kind and the
// last character the level, so "Archers 2" is archers[2]. Any name without the Cannon prefix
// counts as archers, and the digit is not checked, so names must end in 0, 1 or 2.
SceneObject* TemplateNamed(BoardScene& t, const std::string& name) {
    const auto& kind = name.rfind("Cannon", 0) == 0 ? t.cannon : t.archers;
    return kind[static_cast<size_t>(name.back() - '0')];
}

// Must stay above kScenarios: that table calls With while it is being initialised, and With copies
// this board. Objects of one source file are initialised from top to bottom.
const Board9 kEmpty = {"-", "-", "-", "-", "-", "-", "-", "-", "-"};
// Puts the given names into a copy of the empty board. The index is row * 3 + column, so row 1,
// column 2 is 5 and row 2, column 2 is 8.
Board9 With(std::initializer_list<std::pair<int, const char*>> at) {
    Board9 b = kEmpty;
    for (const auto& [i, what] : at) b[static_cast<size_t>(i)] = what;
    return b;
}

const Scenario kScenarios[] = {
    {"a tower from the hand onto a free tile", {}, [](BoardScene& t) { t.DropOnTile(t.cannonButton, 1, 1); },
     With({{4, "Cannon 0"}})},
    {"a merge-drop from the hand", {{"Cannon 0", 1, 1}},
     [](BoardScene& t) { t.DropOnTile(t.cannonButton, 1, 1); }, With({{4, "Cannon 1"}})},
    {"a drag to a free tile", {{"Cannon 0", 0, 0}}, [](BoardScene& t) { t.DragTile(0, 0, 1, 1); },
     With({{4, "Cannon 0"}})},
    {"a drag back onto its own tile", {{"Cannon 0", 0, 0}}, [](BoardScene& t) { t.DragTile(0, 0, 0, 0); },
     With({{0, "Cannon 0"}})},
    {"a drag off the board", {{"Cannon 0", 0, 0}},
     [](BoardScene& t) { t.Drag(t.ScreenOfTowerOn(0, 0), t.OffBoard()); }, With({{0, "Cannon 0"}})},
    {"a drag-merge, the target made first", {{"Cannon 0", 1, 1}, {"Cannon 0", 0, 0}},
     [](BoardScene& t) { t.DragTile(0, 0, 1, 1); }, With({{4, "Cannon 1"}})},
    {"a drag-merge, the dragged one made first", {{"Cannon 0", 0, 0}, {"Cannon 0", 1, 1}},
     [](BoardScene& t) { t.DragTile(0, 0, 1, 1); }, With({{4, "Cannon 1"}})},
    {"a merge refused for the kinds, the target made first", {{"Archers 0", 1, 1}, {"Cannon 0", 0, 0}},
     [](BoardScene& t) { t.DragTile(0, 0, 1, 1); }, With({{0, "Cannon 0"}, {4, "Archers 0"}})},
    {"a merge refused for the kinds, the dragged one made first", {{"Cannon 0", 0, 0}, {"Archers 0", 1, 1}},
     [](BoardScene& t) { t.DragTile(0, 0, 1, 1); }, With({{0, "Cannon 0"}, {4, "Archers 0"}})},
    {"a merge refused at the top level", {{"Cannon 2", 0, 0}, {"Cannon 2", 1, 1}},
     [](BoardScene& t) { t.DragTile(0, 0, 1, 1); }, With({{0, "Cannon 2"}, {4, "Cannon 2"}})},
    {"a tap on a tile after a drag", {{"Cannon 0", 0, 0}, {"Archers 0", 1, 2}},
     [](BoardScene& t) {
         // After the cannon has moved to index 4, one tap falls on the archers' tile, off its
         // centre, and one on the free tile 2 0. Neither may move the cannon again.
         t.DragTile(0, 0, 1, 1);
         t.TapAt(t.ScreenOf({2, 0, 0.8f}));
         t.TapAt(t.ScreenOf({-2, 0, 2}));
     },
     With({{4, "Cannon 0"}, {5, "Archers 0"}})},
    {"a drag after a refused merge", {{"Cannon 0", 0, 0}, {"Archers 0", 1, 1}},
     [](BoardScene& t) {
         // The first drag is refused and the cannon returns to index 0. The second takes the
         // archers from 4 to 8, which frees the middle tile, so the third can put the cannon
         // there.
         t.DragTile(0, 0, 1, 1);
         t.DragTile(1, 1, 2, 2);
         t.DragTile(0, 0, 1, 1);
     },
     With({{4, "Cannon 0"}, {8, "Archers 0"}})},
};

struct Order {
    const char* name;
    // One position per component, listed as picker, placement, merge. {3, 1, 2} makes the picker
    // third, the placement first and the merge second.
    StepSlots slots;
};

const Order kOrders[] = {
    {"picker, placement, merge", {1, 2, 3}}, {"picker, merge, placement", {1, 3, 2}},
    {"placement, picker, merge", {2, 1, 3}}, {"placement, merge, picker", {3, 1, 2}},
    {"merge, picker, placement", {2, 3, 1}}, {"merge, placement, picker", {3, 2, 1}},
};

TEST_F(FrameOrderTest, EveryBoardActionLeavesTrueRecordsInEveryOrderOfTheSteps) {
    for (const Order& order : kOrders) {
        for (const Scenario& s : kScenarios) {
            SCOPED_TRACE(std::string(s.name) + " / " + order.name);
            // A fresh scene for each of the 6 * 12 passes, because the expected boards count only
            // the scenario's own towers.
            Build(order.slots);
            cannonButton->noOfTowers = 5;
            for (const auto& [name, row, column] : s.towers) Stand(TemplateNamed(*this, name), row, column);
            engine->RunFrames(3);
            s.act(*this);
            EXPECT_EQ(Board(), s.after);
            ExpectRecordsTrue("after the action");
        }
    }
}

// One random player action: a drag between two points of the board (tiles, towers or off it),
// a tap, or a drop from the hand.
void RandomAction(BoardScene& a, std::mt19937& rng, std::string& what) {
    // Picks one of ten targets: 9 is off the board, 0 to 8 are the tiles, so 7 is row 2, column 1
    // with its centre at x 0, z 2. The point may name a tile with no tower, which makes empty
    // drags and taps part of the play.
    auto point = [&] {
        const int pick = static_cast<int>(rng() % 10);
        if (pick == 9) return std::pair<vec2, std::string>{a.OffBoard(), "off the board"};
        const int row = pick / 3 % 3, column = pick % 3;
        const bool body = rng() % 2;
        const vec2 at = body ? a.ScreenOfTowerOn(row, column) : a.ScreenOf({2.0f * (column - 1), 0, 2.0f * (row - 1)});
        return std::pair<vec2, std::string>{at, std::string(body ? "tower " : "tile ") + std::to_string(row) + " " +
                                                     std::to_string(column)};
    };
    switch (rng() % 3) {
        case 0: {
            // Each draw from the generator that affects another stands in its own statement, so a
            // seed always gives the same moves.
            const auto [from, fromName] = point();
            const auto [to, toName] = point();
            what = "drag " + fromName + " -> " + toName;
            a.Drag(from, to, 1 + static_cast<int>(rng() % 12));
            break;
        }
        case 1: {
            const auto [at, name] = point();
            what = "tap " + name;
            a.TapAt(at);
            break;
        }
        default: {
            ButtonHandler* button = rng() % 2 ? a.cannonButton : a.archersButton;
            const auto [at, name] = point();
            what = std::string("from the hand (") + (button == a.cannonButton ? "Cannon" : "Archers") + ") to " + name;
            // The pointer ends below the chosen point by the raise, which brings the raised
            // picture, not the finger, over it. The last argument runs from 1 to 12, never 0.
            a.Drag(a.ButtonCentre(button), at - vec2(0, kPickedTowerRaise), 1 + static_cast<int>(rng() % 12));
            break;
        }
    }
}

TEST_F(FrameOrderTest, RandomPlayLeavesTrueRecordsAfterEveryStep) {
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        // Seeds 1 to 24 modulo 6 give each order four seeds.
        Build(kOrders[seed % 6].slots);
        cannonButton->noOfTowers = 12;
        archersButton->noOfTowers = 12;
        for (int step = 0; step < 25; ++step) {
            std::string what;
            RandomAction(*this, rng, what);
            ExpectRecordsTrue("step " + std::to_string(step) + ": " + what);
            // A fatal failure inside a helper only leaves that helper, so it is asked for here.
            // Stopping keeps later steps from reporting the same broken board again.
            if (HasFatalFailure() || HasNonfatalFailure()) return;
        }
    }
}

}  // namespace
}  // namespace mk::game
