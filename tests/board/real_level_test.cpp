// The board of the real first level, played with the pointer as a player would: towers from
// the hand, merges, drags, refusals, the ready button; and random play that checks after every
// step that the tile records tell the truth.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "board/raised_pointer.h"
#include "board/tower_picker_manager.h"
#include "board/tower_placement_raycast_controller.h"
#include "board_truth.h"
#include "flow/game_manager.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "platform/input.h"
#include "platform/mesh_renderer.h"
#include "platform/ui.h"
#include "presentation/ui_manager.h"
#include "shop/button_handler.h"
#include "support/game_fixture.h"

namespace mk::game {
namespace {

using mk::testing::GameFixture;

class RealBoardTest : public GameFixture {
protected:
    // Level 1 on a store that owns these many archers and cannons (both unlocked).
    void StartWith(int32_t archersOwned, int32_t cannons) {
        store().SetInt("Archers", archersOwned);
        store().SetInt("Cannon", cannons);
        store().SetString("ArchersLock", "Unlocked");
        store().SetString("CannonLock", "Unlocked");
        StartLevel();
        engine().RunFrames(2);
        pointer = engine().module<InputModule>()->scripted();
        ASSERT_NE(pointer, nullptr);
    }
    LevelManager& levels() { return *LevelManager::instance.get(); }
    Camera& camera() { return *GameManager::instance->mainCamera.get(); }
    std::vector<TileInfo*> Tiles() { return levels().CurrentLevel->object().GetComponentsInChildren<TileInfo>(); }
    TileInfo* TileNamed(const std::string& name) {
        for (TileInfo* t : Tiles())
            if (t->object().name() == name) return t;
        ADD_FAILURE() << "no tile " << name;
        return nullptr;
    }
    ButtonHandler* Button(TowerType type) {
        for (ButtonHandler* b : engine().FindComponents<ButtonHandler>())
            if (b->towerTypeButton == type) return b;
        return nullptr;
    }
    vec2 Screen(const vec3& world) { return vec2(camera().WorldToScreenPoint(world)); }
    vec2 TileScreen(const std::string& tile) { return Screen(TileNamed(tile)->transform().position()); }
    vec2 TowerScreen(const std::string& tile) { return Screen(TileNamed(tile)->transform().position() + vec3(0, 0.8f, 0)); }
    static vec2 Centre(const SceneObject& o) { return ScreenRectOf(o).center(); }

    void Play(int settle = 8) {
        for (int guard = 0; !pointer->idle() && guard < 2000; ++guard) engine().Frame();
        engine().RunFrames(settle);
    }
    void FromHand(TowerType type, const vec2& pictureOver) {
        pointer->Press(Centre(Button(type)->object())).MoveTo(pictureOver - vec2(0, kPickedTowerRaise), 10).Release();
        Play();
    }
    void DragTower(const std::string& from, const std::string& to) {
        pointer->Press(TowerScreen(from)).MoveTo(TileScreen(to), 10).Release();
        Play();
    }
    std::string On(const std::string& tile) {
        std::string here;
        for (TowerInfo* t : engine().FindComponents<TowerInfo>())
            if (t->connectedTile.get() == TileNamed(tile)) {
                const TowerInfoScriptableObj* k = t->towerInfoContainer.get();
                here += (here.empty() ? "" : "+") + TowerTypeName(k->towerType) + " " + std::to_string(k->PlayerLevel);
            }
        return here.empty() ? "-" : here;
    }
    int Logged(const std::string& line) {
        int n = 0;
        for (const LogLine& l : engine().log().Lines()) n += l.text == line;
        return n;
    }
    void ExpectTrue(const std::string& when) { testing::ExpectBoardTruth(engine(), Tiles(), levels(), when); }

    ScriptedPointer* pointer = nullptr;
};

TEST_F(RealBoardTest, TheLevelPublishesThePlacementOnItsCameraAndTheHandShowsTheFreeKinds) {
    StartWith(2, 1);
    ReferenceManager& registry = *ReferenceManager::instance.get();
    ASSERT_NE(registry.TowerPlacementRaycastController.get(), nullptr);
    EXPECT_EQ(&registry.TowerPlacementRaycastController->object(), &camera().object());
    ASSERT_NE(registry.towerpickerManager.get(), nullptr);
    std::vector<std::string> shown;
    for (ButtonHandler* b : engine().FindComponents<ButtonHandler>())
        shown.push_back(TowerTypeName(b->towerTypeButton) + " " + b->noOfTowersText->text);
    EXPECT_EQ(shown, (std::vector<std::string>{"Archers 2", "Cannon 1"}));
    EXPECT_EQ(Tiles().size(), 25u);
    ExpectTrue("at the start");
}

TEST_F(RealBoardTest, APlayerPlacesMergesMovesAndStartsTheFight) {
    StartWith(2, 1);
    UIButton* ready = UIManager::instance->readyButton->GetComponent<UIButton>();
    EXPECT_FALSE(ready->interactable);

    FromHand(TowerType::Archers, TileScreen("Tile B2"));
    EXPECT_EQ(On("Tile B2"), "Archers 0");
    EXPECT_TRUE(ready->interactable);
    EXPECT_EQ(Button(TowerType::Archers)->noOfTowersText->text, "1");
    ExpectTrue("one archer tower");

    FromHand(TowerType::Archers, TowerScreen("Tile B2"));  // onto the archers: a merge-drop
    EXPECT_EQ(On("Tile B2"), "Archers 1");
    EXPECT_EQ(Logged("Merged Tower"), 1);
    EXPECT_EQ(Button(TowerType::Archers)->noOfTowersText->text, "0");
    ExpectTrue("after the merge-drop");

    FromHand(TowerType::Cannon, TileScreen("Tile D2"));
    DragTower("Tile D2", "Tile D4");
    EXPECT_EQ(On("Tile D2"), "-");
    EXPECT_EQ(On("Tile D4"), "Cannon 0");
    ExpectTrue("after a drag");

    DragTower("Tile D4", "Tile B2");  // another kind and level: refused
    EXPECT_EQ(On("Tile D4"), "Cannon 0");
    EXPECT_EQ(On("Tile B2"), "Archers 1");
    EXPECT_EQ(Logged("Can not Merged Tower"), 2);
    ExpectTrue("after a refused merge");

    pointer->Tap(Centre(*UIManager::instance->readyButton));
    Play();
    EXPECT_TRUE(GameManager::instance->isGameStart);
    EXPECT_FALSE(ReferenceManager::instance->towerpickerManager->object().activeInHierarchy());
    ExpectTrue("in the fight");
}

// Every tower carries a tile sensor that lights the tile under it. A merge takes two towers
// off the board at once, and a tower that leaves the board says nothing to its tile: the tile
// must still go back to its own material once no tower stands on it.
TEST_F(RealBoardTest, FreeTilesShowTheirOwnMaterialAfterMergesAndMoves) {
    StartWith(3, 1);
    std::map<std::string, const Material*> own;
    for (TileInfo* t : Tiles()) own[t->object().name()] = t->object().GetComponent<MeshRenderer>()->material.get();

    FromHand(TowerType::Archers, TileScreen("Tile B2"));
    FromHand(TowerType::Archers, TowerScreen("Tile B2"));  // merge-drop
    ASSERT_EQ(On("Tile B2"), "Archers 1");
    FromHand(TowerType::Archers, TileScreen("Tile D2"));
    DragTower("Tile D2", "Tile D4");
    DragTower("Tile B2", "Tile C4");
    DragTower("Tile C4", "Tile A5");
    for (TileInfo* t : Tiles()) {
        if (t->ispicked) continue;
        EXPECT_EQ(t->object().GetComponent<MeshRenderer>()->material.get(), own[t->object().name()])
            << t->object().name() << " is free but still lit";
    }
}

// Random play on the real board: drags between tiles, towers, the hand and off the board, and
// taps, in sequences that each start from a fresh load of the level. The seed of a failing
// sequence is in the trace.
TEST_F(RealBoardTest, RandomPlayKeepsTheTileRecordsTrue) {
    StartWith(6, 6);
    std::vector<std::string> names;
    for (TileInfo* t : Tiles()) names.push_back(t->object().name());
    const vec2 offBoard = Screen({9, 0, 1});
    int placed = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        if (seed > 1) {
            ASSERT_TRUE(engine().LoadSceneNow("GamePlay"));
            engine().RunFrames(3);
        }
        std::mt19937 rng(seed);
        // A point of the board; `nearTowers` of 10 times it is on a tile that holds a tower, so
        // merges and refusals come up often.
        auto point = [&](std::string& what, int nearTowers) {
            std::vector<size_t> held;
            const std::vector<TileInfo*> now = Tiles();  // the board of this load of the level
            for (size_t i = 0; i < now.size(); ++i)
                if (now[i]->ispicked) held.push_back(i);
            size_t pick = rng() % (names.size() + 1);
            if (!held.empty() && static_cast<int>(rng() % 10) < nearTowers) pick = held[rng() % held.size()];
            if (pick == names.size()) {
                what += "off the board";
                return offBoard;
            }
            const bool body = rng() % 2;
            what += (body ? "tower on " : "") + names[pick];
            return body ? TowerScreen(names[pick]) : TileScreen(names[pick]);
        };
        for (int step = 0; step < 12; ++step) {
            std::string what;
            switch (rng() % 4) {
                case 0: {
                    what = "tap ";
                    pointer->Tap(point(what, 3));
                    break;
                }
                case 1: {
                    const TowerType kind = rng() % 2 ? TowerType::Archers : TowerType::Cannon;
                    what = "hand " + TowerTypeName(kind) + " -> ";
                    const vec2 to = point(what, 5);
                    pointer->Press(Centre(Button(kind)->object()))
                        .MoveTo(to - vec2(0, kPickedTowerRaise), 1 + static_cast<int>(rng() % 10))
                        .Release();
                    break;
                }
                default: {
                    what = "drag ";
                    const vec2 from = point(what, 8);
                    what += " -> ";
                    const vec2 to = point(what, 6);
                    pointer->Press(from).MoveTo(to, 1 + static_cast<int>(rng() % 10)).Release();
                    break;
                }
            }
            Play(static_cast<int>(rng() % 6));
            engine().RunFrames(4);
            ExpectTrue("step " + std::to_string(step) + ": " + what);
            if (HasFailure()) return;
        }
        placed += static_cast<int>(engine().FindComponents<TowerInfo>().size());
    }
    // The play reached every kind of outcome, or the checks above proved little.
    EXPECT_GT(placed, 200);
    EXPECT_GT(Logged("Merged Tower"), 20);
    EXPECT_GT(Logged("Can not Merged Tower"), 20);
}

}  // namespace
}  // namespace mk::game
