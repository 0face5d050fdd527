// Cost of a game frame on a full board of the first level before the fight: idle, while a
// placed tower is dragged over the tiles (the picker's rays every frame), and while a kind
// picked in the hand hangs over the board (the placement controller's rays every frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "app/game_session.h"
#include "board/tile_info.h"
#include "board/tower_info.h"
#include "board/tower_picker_manager.h"
#include "board/tower_placement_raycast_controller.h"
#include "flow/game_manager.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "shop/button_handler.h"

namespace {

using namespace mk;
using namespace mk::game;

// Shared set-up for the three benchmarks. Start() must return true before the other methods are
// used: OverBoard() reads the first and last tile, HoldFrom() the pointer, and both are filled in
// there.
struct FullBoard {
    std::unique_ptr<app::GameSession> session;
    std::vector<TileInfo*> tiles;
    // Borrowed from the session's input module, as the tiles are from its scene, so neither may be
    // used after the session is gone.
    ScriptedPointer* pointer = nullptr;

    // Level 1 with both free kinds unlocked and a tower on every tile.
    bool Start() {
        app::SessionOptions o;
        o.inMemoryStore = true;
        o.echoLog = false;
        session = std::make_unique<app::GameSession>(o);
        if (!session->ok() || !session->StartGameScene()) return false;
        Engine& e = session->engine();
        e.RunFrames(3);
        pointer = e.module<InputModule>()->scripted();
        const LevelManager* levels = LevelManager::instance.get();
        const TowerPickerManager* picker = ReferenceManager::instance->towerpickerManager.get();
        // An empty kind list has to fail here, because the loop below takes a remainder by its
        // size.
        if (!pointer || !levels || !levels->CurrentLevel || !picker || picker->towerToSelect.empty()) return false;
        tiles = levels->CurrentLevel->object().GetComponentsInChildren<TileInfo>();
        for (size_t i = 0; i < tiles.size(); ++i) {
            // Kinds repeat in list order: with 3 kinds, tiles 0 to 4 get kinds 0, 1, 2, 0, 1.
            SceneObject* kind = picker->towerToSelect[i % picker->towerToSelect.size()].get();
            SceneObject* tower = e.Clone(*kind, tiles[i]->transform().position(), tiles[i]->transform().rotation());
            // The clone is put straight on the tile, so both sides of the link are set by hand:
            // the tower's tile here, the tile's taken flag next.
            tower->GetComponent<TowerInfo>()->connectedTile = tiles[i];
            tiles[i]->ispicked = true;
        }
        e.RunFrames(3);
        return !tiles.empty();
    }
    Camera& camera() const { return *GameManager::instance->mainCamera.get(); }
    vec2 Screen(const vec3& world) const { return vec2(camera().WorldToScreenPoint(world)); }
    // A point that circles over the board, `frame` steps on.
    vec2 OverBoard(int frame) const {
        const vec3 a = tiles.front()->transform().position(), b = tiles.back()->transform().position();
        const vec3 centre = (a + b) * 0.5f;
        // The radius follows the board's width: end tiles 10 apart in x give 4, a circle 8 wide
        // around the midpoint.
        const float r = 0.4f * std::abs(b.x - a.x);
        // At 0.05 radians a step, one full circle takes about 126 frames.
        const float t = static_cast<float>(frame) * 0.05f;
        return Screen(centre + vec3(r * std::cos(t), 0, r * std::sin(t)));
    }
    // Holds the pointer down from `start`, then circles over the board for as long as it runs.
    void HoldFrom(const vec2& start) {
        // The script keeps `this`, so the board must stay at the same address while frames run.
        // The length, about a billion frames, keeps the pointer down through the whole timed loop.
        pointer->Press(start).Script(
            [this](int frame) {
                PointerSample s;
                s.position = OverBoard(frame);
                s.down = s.present = true;
                return s;
            },
            1 << 30);
    }
};

void BM_FullBoardIdleFrame(benchmark::State& state) {
    FullBoard board;
    if (!board.Start()) return state.SkipWithError("the first level has no board");
    for (auto _ : state) board.session->engine().Frame();
    state.counters["tiles"] = static_cast<double>(board.tiles.size());
}
BENCHMARK(BM_FullBoardIdleFrame)->Unit(benchmark::kMicrosecond);

void BM_FullBoardDraggedTowerFrame(benchmark::State& state) {
    FullBoard board;
    if (!board.Start()) return state.SkipWithError("the first level has no board");
    // Aims 0.8 above the first tile's position, at the tower standing there.
    board.HoldFrom(board.Screen(board.tiles.front()->transform().position() + vec3(0, 0.8f, 0)));
    Engine& e = board.session->engine();
    // These untimed frames let the press take effect; without the check below, a missed press
    // would be timed as an idle board.
    e.RunFrames(2);
    const TowerPickerManager* picker = ReferenceManager::instance->towerpickerManager.get();
    if (!picker->drag) return state.SkipWithError("the press took hold of no tower");
    for (auto _ : state) e.Frame();
}
BENCHMARK(BM_FullBoardDraggedTowerFrame)->Unit(benchmark::kMicrosecond);

void BM_FullBoardPickedFromHandFrame(benchmark::State& state) {
    FullBoard board;
    if (!board.Start()) return state.SkipWithError("the first level has no board");
    Engine& e = board.session->engine();
    ButtonHandler* button = nullptr;
    // There is no break, so the last button found with towers left is the one pressed.
    for (ButtonHandler* b : e.FindComponents<ButtonHandler>())
        if (b->noOfTowers > 0) button = b;
    if (!button) return state.SkipWithError("no hand button has a tower to place");
    board.HoldFrom(ScreenRectOf(button->object()).center());
    e.RunFrames(2);
    const TowerPlacementRaycastController* placement = ReferenceManager::instance->TowerPlacementRaycastController.get();
    // Confirms that the press on the button's centre picked a kind, so the loop times the
    // placement rays and not an idle hand.
    if (!placement || !placement->canPlaceTower) return state.SkipWithError("the press picked no kind");
    for (auto _ : state) e.Frame();
}
BENCHMARK(BM_FullBoardPickedFromHandFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
