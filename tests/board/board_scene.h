#pragma once
// A small board on top of the shared game scene: nine tiles in three rows under a camera that
// looks straight down, two tower kinds at levels 0 to 2, the picker, the placement on the
// camera, a sound manager on the silent backend, and a hand of two buttons on the HUD.
//
// Picture of the board from the camera, which looks down at it from the front at 53 degrees
// (screen up is world +z, so a tower hides part of the tile behind it):
//
//     Tile 2 0   Tile 2 1   Tile 2 2      z = +2
//     Tile 1 0   Tile 1 1   Tile 1 2      z =  0
//     Tile 0 0   Tile 0 1   Tile 0 2      z = -2
//      x = -2     x = 0      x = +2
//
// Tiles are 1.8 wide on a 2.0 grid, so the merge triggers (radius 0.6) of towers on
// neighbouring tiles never touch. Layers: tiles 11, towers 12, merge triggers 13.
//
// The components whose steps take turns within a frame (picker, placement, merge) can be made
// from stand-ins with a chosen execution order: slot 0 is the game's own type, slots 1 to 3 run
// in that order, so a test can play one scenario in every order of the three.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/merge_effect.h"
#include "board/raised_pointer.h"
#include "board/tile_info.h"
#include "board/tower_info.h"
#include "board/tower_info_scriptable_obj.h"
#include "board/tower_merge_handler.h"
#include "board/tower_picker_manager.h"
#include "board/tower_placement_raycast_controller.h"
#include "board_truth.h"
#include "flow/tags.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/mesh_renderer.h"
#include "platform/reflect.h"
#include "platform/ui.h"
#include "presentation/sounds_manager.h"
#include "shop/button_handler.h"
#include "support/game_scene.h"

namespace mk::game::testing {

// A stand-in of a board component that runs at execution order `Order`.
template <class Base, int Order>
class Ordered : public Base {
public:
    static const char* StaticTypeName() {
        static const std::string name = std::string(Base::StaticTypeName()) + "@" + std::to_string(Order);
        return name.c_str();
    }
    const TypeInfo& type() const override { return TypeOf<Ordered>(); }
    static void Reflect(TypeBuilder<Ordered>& b) { b.template Inherit<Base>(); }
};

template <class Base>
Base* AddInSlot(SceneObject& o, int slot) {
    switch (slot) {
        case 1: return o.AddComponent<Ordered<Base, 1>>();
        case 2: return o.AddComponent<Ordered<Base, 2>>();
        case 3: return o.AddComponent<Ordered<Base, 3>>();
        default: return o.AddComponent<Base>();
    }
}

inline void RegisterOrderedStandIns() {
    RegisterComponent<Ordered<TowerPickerManager, 1>>(1);
    RegisterComponent<Ordered<TowerPickerManager, 2>>(2);
    RegisterComponent<Ordered<TowerPickerManager, 3>>(3);
    RegisterComponent<Ordered<TowerPlacementRaycastController, 1>>(1);
    RegisterComponent<Ordered<TowerPlacementRaycastController, 2>>(2);
    RegisterComponent<Ordered<TowerPlacementRaycastController, 3>>(3);
    RegisterComponent<Ordered<TowerMergeHandler, 1>>(1);
    RegisterComponent<Ordered<TowerMergeHandler, 2>>(2);
    RegisterComponent<Ordered<TowerMergeHandler, 3>>(3);
}

// Which stand-in runs each of the three steps (0: the game's own type).
struct StepSlots {
    int picker = 0;
    int placement = 0;
    int merge = 0;
};

class BoardScene : public GameScene {
protected:
    static constexpr int kTileLayer = 11;
    static constexpr int kTowerLayer = 12;
    static constexpr int kMergeLayer = 13;

    void SetUp() override { Build({}); }

    // The whole scene again, with the three steps in the given slots; `prepare` sets the store
    // up before the scene's first frame.
    void Build(StepSlots slots, const std::function<void(KeyValueStore&)>& prepare = {}) {
        GameScene::SetUp();
        if (prepare) prepare(engine->store());
        RegisterOrderedStandIns();
        ButtonHandler::isPickedDelegate.Clear();
        ButtonHandler::isPlacedDelegate.Clear();
        slots_ = slots;
        ui = &AddUi(*engine);
        input = engine->module<InputModule>();
        pointer = input->scripted();
        audio = &AddAudio(*engine, false, MK_CONTENT_DIR);
        assets.clear();
        clips.clear();

        BuildSounds();
        BuildBoard();
        BuildTowers();
        BuildHand();
        engine->Frame();
    }

public:
    // ---- the board ------------------------------------------------------------------------

    TileInfo* Tile(int row, int column) const { return tiles[static_cast<size_t>(row * 3 + column)]; }
    vec3 TilePosition(int row, int column) const { return Tile(row, column)->transform().position(); }
    // The screen point right above a world point.
    vec2 ScreenOf(const vec3& world) const { return vec2(camera->WorldToScreenPoint(world)); }
    vec2 ScreenOfTile(int row, int column) const { return ScreenOf(TilePosition(row, column)); }
    // Where the finger goes so that the picture, 80 layout pixels higher, is over the tile.
    vec2 FingerBelowTile(int row, int column) const {
        return ScreenOfTile(row, column) - vec2(0.0f, kPickedTowerRaise * Canvas::ScaleFactor({1080, 1920}, ui->screenSize()));
    }
    // A point off the board where no tile is.
    vec2 OffBoard() const { return ScreenOf({7.0f, 0.0f, 0.0f}); }

    // A tower standing on a tile, as a placement leaves it.
    TowerInfo* Stand(SceneObject* towerTemplate, int row, int column) {
        SceneObject* t = engine->Clone(*towerTemplate, TilePosition(row, column), quat(1, 0, 0, 0));
        TowerInfo* info = t->GetComponent<TowerInfo>();
        info->StandOn(Tile(row, column));
        return info;
    }

    // Live towers, in hierarchy order.
    std::vector<TowerInfo*> LiveTowers() const { return engine->FindComponents<TowerInfo>(); }
    TowerInfo* TowerOn(int row, int column) const {
        for (TowerInfo* t : LiveTowers())
            if (t->connectedTile.get() == Tile(row, column)) return t;
        return nullptr;
    }
    static std::string KindOf(const TowerInfo* t) {
        const TowerInfoScriptableObj* k = t ? t->towerInfoContainer.get() : nullptr;
        return k ? TowerTypeName(k->towerType) + " " + std::to_string(k->PlayerLevel) : "none";
    }
    // What stands on each tile, row by row ("-" for a free tile; stacked towers joined by "+").
    std::vector<std::string> Board() const {
        std::vector<std::string> out;
        for (TileInfo* tile : tiles) {
            std::string here;
            for (TowerInfo* t : LiveTowers())
                if (t->connectedTile.get() == tile) here += (here.empty() ? "" : "+") + KindOf(t);
            out.push_back(here.empty() ? "-" : here);
        }
        return out;
    }

    // The records tell the truth (board_truth.h).
    void ExpectRecordsTrue(const std::string& when) const { ExpectBoardTruth(*engine, tiles, *levels, when); }

    // ---- the pointer ----------------------------------------------------------------------

    // Runs until the pointer has played everything queued, then `settle` frames more (merges
    // wait for their triggers to be reported).
    void Play(int settle = 8) {
        for (int guard = 0; !pointer->idle() && guard < 2000; ++guard) engine->Frame();
        engine->RunFrames(settle);
    }
    void Drag(const vec2& from, const vec2& to, int frames = 10) {
        pointer->Press(from).MoveTo(to, frames).Release();
        Play();
    }
    // The screen point of a tower's body on a tile, where a press takes hold of it.
    vec2 ScreenOfTowerOn(int row, int column) const { return ScreenOf(TilePosition(row, column) + vec3(0, 0.6f, 0)); }
    void DragTile(int r0, int c0, int r1, int c1) { Drag(ScreenOfTowerOn(r0, c0), ScreenOfTile(r1, c1)); }
    void TapAt(const vec2& at) {
        pointer->Tap(at);
        Play();
    }
    // Picks a kind in the hand by pressing its button and lets go with the picture over a tile.
    void DropFromHand(ButtonHandler* button, const vec2& finger) {
        pointer->Press(ButtonCentre(button)).MoveTo(finger, 10).Release();
        Play();
    }
    void DropOnTile(ButtonHandler* button, int row, int column) { DropFromHand(button, FingerBelowTile(row, column)); }
    static vec2 ButtonCentre(const ButtonHandler* button) { return ScreenRectOf(button->object()).center(); }

    // ---- sounds and log -------------------------------------------------------------------

    std::vector<std::string> Played() const {
        std::vector<std::string> out;
        for (const AudioPlay& p : audio->recorder()->plays()) out.push_back(p.clip);
        return out;
    }
    int LogCount(const std::string& line) const {
        int n = 0;
        for (const LogLine& l : engine->log().Lines()) n += l.text == line;
        return n;
    }

    // ---- parts ----------------------------------------------------------------------------

    UiModule* ui = nullptr;
    InputModule* input = nullptr;
    ScriptedPointer* pointer = nullptr;
    AudioModule* audio = nullptr;
    Camera* camera = nullptr;
    TowerPlacementRaycastController* placement = nullptr;
    TowerPickerManager* picker = nullptr;
    SoundsManager* sounds = nullptr;
    std::vector<TileInfo*> tiles;
    // Templates by kind and level: cannon[0..2], archers[0..2].
    std::array<SceneObject*, 3> cannon{};
    std::array<SceneObject*, 3> archers{};
    ButtonHandler* cannonButton = nullptr;
    ButtonHandler* archersButton = nullptr;
    SceneObject* readyButton = nullptr;
    SceneObject* mainMenu = nullptr;
    std::vector<std::unique_ptr<DataAsset>> assets;
    std::vector<std::unique_ptr<AudioClip>> clips;

private:
    void BuildSounds() {
        SceneObject* o = engine->CreateObject("SoundsManager");
        sounds = o->AddComponent<SoundsManager>();
        sounds->MultipurposeAS = engine->CreateObject("Multipurpose", o)->AddComponent<AudioSource>();
        sounds->AS = engine->CreateObject("General", o)->AddComponent<AudioSource>();
        sounds->AddTower = Clip("add_tower");
        sounds->MergeTower = Clip("merge_tower");
        sounds->TapNew = Clip("tap");
        registry->soundManager = sounds;
    }
    AudioClip* Clip(const std::string& name) {
        auto clip = std::make_unique<AudioClip>();
        clip->file = "sounds/" + name + ".wav";
        clips.push_back(std::move(clip));
        return clips.back().get();
    }

    void BuildBoard() {
        SceneObject* cameraObject = engine->CreateObject("Level Camera", &level->object());
        cameraObject->transform().SetPosition({0, 12, -9});
        cameraObject->transform().SetEulerAngles({53.13f, 0, 0});
        camera = cameraObject->AddComponent<Camera>();
        placement = AddInSlot<TowerPlacementRaycastController>(*cameraObject, slots_.placement);
        placement->groundLayer = 1 << kTileLayer;
        placement->towerLayer = 1 << kTowerLayer;
        level->camera = camera;
        game->mainCamera = camera;
        registry->TowerPlacementRaycastController = placement;

        SceneObject* pickerObject = engine->CreateObject("TowerPickerManager");
        picker = AddInSlot<TowerPickerManager>(*pickerObject, slots_.picker);
        picker->towerLayer = 1 << kTowerLayer;
        picker->dragLayer = 1 << kTileLayer;
        registry->towerpickerManager = picker;

        tiles.clear();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) {
                SceneObject* t = engine->CreateObject("Tile " + std::to_string(row) + " " + std::to_string(column),
                                                      &level->object());
                t->SetTag(Tags::Tile);
                t->SetLayer(kTileLayer);
                t->transform().SetPosition({2.0f * (column - 1), 0.0f, 2.0f * (row - 1)});
                t->transform().SetLocalScale({1.8f, 0.08f, 1.8f});
                t->AddComponent<BoxCollider>();
                t->AddComponent<MeshRenderer>();
                tiles.push_back(t->AddComponent<TileInfo>());
            }
    }

    TowerInfoScriptableObj* Kind(TowerType type, int32_t level) {
        auto kind = std::make_unique<TowerInfoScriptableObj>();
        kind->towerType = type;
        kind->PlayerLevel = level;
        TowerInfoScriptableObj* raw = kind.get();
        assets.push_back(std::move(kind));
        return raw;
    }
    SceneObject* TowerTemplate(const std::string& name, TowerInfoScriptableObj* kind) {
        SceneObject* root = engine->CreateTemplateObject(name);
        root->SetTag(Tags::Tower);
        root->SetLayer(kTowerLayer);
        root->AddComponent<TowerInfo>()->towerInfoContainer = kind;
        auto* box = root->AddComponent<BoxCollider>();
        box->size = {1.2f, 1.2f, 1.2f};
        box->center = {0, 0.6f, 0};
        SceneObject* trigger = engine->CreateTemplateObject("Merge Trigger", root);
        trigger->SetTag(Tags::MergeTrigger);
        trigger->SetLayer(kMergeLayer);
        trigger->transform().SetLocalPosition({0, 0.5f, 0});
        auto* sphere = trigger->AddComponent<SphereCollider>();
        sphere->isTrigger = true;
        sphere->radius = 0.6f;
        auto* body = trigger->AddComponent<Rigidbody>();
        body->isKinematic = true;
        body->useGravity = false;
        AddInSlot<TowerMergeHandler>(*trigger, slots_.merge);
        return root;
    }
    void BuildTowers() {
        for (auto [type, templates] : {std::pair{TowerType::Cannon, &cannon}, std::pair{TowerType::Archers, &archers}}) {
            const std::string name = TowerTypeName(type);
            for (int32_t lv = 2; lv >= 0; --lv) {
                TowerInfoScriptableObj* kind = Kind(type, lv);
                if (lv < 2) kind->upgradedTower = (*templates)[static_cast<size_t>(lv + 1)];
                (*templates)[static_cast<size_t>(lv)] = TowerTemplate(name + " " + std::to_string(lv), kind);
            }
        }
        picker->towerToSelect = {cannon[0], archers[0]};
    }

    ButtonHandler* HandButton(const std::string& name, TowerType type, int32_t index, float x) {
        SceneObject* b = engine->CreateObject(name + " Button", hand_);
        auto* rect = b->AddComponent<UIRect>();
        rect->anchoredPosition = {x, 0};
        rect->sizeDelta = {200, 200};
        b->AddComponent<UIImage>();
        auto* button = b->AddComponent<ButtonHandler>();
        button->towerTypeButton = type;
        button->towerIndex = index;
        SceneObject* picture = engine->CreateObject(name + " Picture", b);
        auto* pictureRect = picture->AddComponent<UIRect>();
        pictureRect->sizeDelta = {160, 160};
        picture->AddComponent<UIImage>()->raycastTarget = false;
        picture->SetActive(false);
        button->pickedImage = pictureRect;
        SceneObject* label = engine->CreateObject(name + " Count", b);
        label->AddComponent<UIRect>()->anchoredPosition = {0, -80};
        button->noOfTowersText = label->AddComponent<UIText>();
        return button;
    }
    void BuildHand() {
        SceneObject* canvas = &coinLabel->object().transform().parent()->object();  // the HUD's canvas
        mainMenu = engine->CreateObject("MainMenuDialogue", canvas);
        mainMenu->AddComponent<UIRect>()->Stretch();
        readyButton = engine->CreateObject("ReadyButton", mainMenu);
        auto* readyRect = readyButton->AddComponent<UIRect>();
        readyRect->anchorMin = readyRect->anchorMax = {0.5f, 0.0f};
        readyRect->anchoredPosition = {0, 420};
        readyButton->AddComponent<UIImage>();
        readyButton->AddComponent<UIButton>()->interactable = false;
        hand_ = engine->CreateObject("Hand", mainMenu);
        auto* handRect = hand_->AddComponent<UIRect>();
        handRect->anchorMin = handRect->anchorMax = {0.5f, 0.0f};
        handRect->anchoredPosition = {0, 170};
        handRect->sizeDelta = {600, 220};
        cannonButton = HandButton("Cannon", TowerType::Cannon, 0, -150);
        archersButton = HandButton("Archers", TowerType::Archers, 1, 150);
        hud->MainMenuDialogue = mainMenu;
        hud->readyButton = readyButton;
    }

    StepSlots slots_;
    SceneObject* hand_ = nullptr;
};

}  // namespace mk::game::testing
