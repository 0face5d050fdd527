#pragma once
// The code-built game scene with a shop in it: a catalogue of tower kinds (each with a hidden
// hand button), the shop button template and its container in the tower purchase dialog, the
// HUD's prompt and next button, and the sound manager's buy sound on the multipurpose source.
// The level's first frame builds its shop as in the game; clicks go through the UI module with
// the scripted pointer, as a player's taps would.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "board/tower_type.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "presentation/sounds_manager.h"
#include "shop/button_handler.h"
#include "shop/tower_purchase_button.h"
#include "shop/tower_purchase_manager.h"
#include "support/game_scene.h"

namespace mk::game::testing {

class ShopScene : public GameScene {
protected:
    struct Offer {
        TowerType kind;
        int32_t price;
        bool free = false;
    };

    void SetUp() override {
        GameScene::SetUp();
        audio = &AddAudio(*engine, false, MK_CONTENT_DIR);
        ui = &AddUi(*engine);
        level->camera = engine->CreateObject("Level Camera", &level->object())->AddComponent<Camera>();

        SceneObject* canvas = &coinLabel->object().transform().parent()->object();
        hand = Element("HandPanel", canvas, {1000, 300}, {0, -800});
        dialog = Element("TowerPurchaseDialog", canvas, {960, 620}, {0, -330});
        dialog->SetActive(false);
        container = Element("ShopButtons", dialog, {900, 440}, {0, -60});
        nextButton = Element("NextButton", canvas, {300, 120}, {0, 300});
        nextButton->AddComponent<UIButton>();
        prompt = Element("NotEnoughCoins", canvas, {800, 420}, {0, 600});
        prompt->SetActive(false);
        hud->TowerPurchaseDialog = dialog;
        hud->NextButton = nextButton;
        hud->NotEnoughCoins = prompt;
        BuildButtonTemplate();

        SceneObject* soundsObject = engine->CreateObject("SoundsManager", &registry->object());
        sounds = soundsObject->AddComponent<SoundsManager>();
        sounds->MultipurposeAS = engine->CreateObject("Multipurpose", soundsObject)->AddComponent<AudioSource>();
        buyClip = std::make_unique<AudioClip>();
        buyClip->file = "sounds/buy_tower.wav";
        sounds->OnBuyTower = buyClip.get();
        registry->soundManager = sounds;

        shop = engine->CreateObject("TowerPurchaseManager", &registry->object())->AddComponent<TowerPurchaseManager>();
        shop->towerButton = buttonTemplate;
        shop->buttonParent = container;
        registry->towerPurchaseManager = shop;
    }

    // The catalogue, in index order; each kind gets a hidden hand button.
    void Catalogue(std::initializer_list<Offer> offers) {
        for (const Offer& o : offers) {
            PurchaseableTowers entry;
            entry.towerType = o.kind;
            entry.towerImage = "sprites/" + TowerTypeName(o.kind) + ".png";
            entry.price = o.price;
            entry.isLock = !o.free;
            SceneObject* button = engine->CreateObject("Hand " + TowerTypeName(o.kind), hand);
            button->SetActive(false);
            auto* handButton = button->AddComponent<ButtonHandler>();
            handButton->towerTypeButton = o.kind;
            handButton->noOfTowersText = engine->CreateObject("Count", button)->AddComponent<UIText>();
            entry.towerButton = button;
            shop->AllTowerTypes.push_back(entry);
        }
    }
    void LevelShop(std::vector<int32_t> indexes) {
        level->isRandomShop = false;
        level->purchaseableTowerIndexes = std::move(indexes);
    }
    void RandomShop(int32_t buttons, int32_t spawned = 0) {
        level->isRandomShop = true;
        shop->totalNoOFButtons = buttons;
        shop->spawnedTowerButtons = spawned;
    }

    // The scene's first frame: the catalogue follows the store, the level builds its shop.
    void Start() { engine->Frame(); }
    // The outcome screens show the shop.
    void OpenShop() {
        dialog->SetActive(true);
        engine->Frame();
    }
    // Sets the stored coins (after the first frame's credit).
    void Coins(int32_t coins) { store().SetInt("Coins", coins); }
    int32_t Coins() { return store().GetInt("Coins"); }

    std::vector<TowerPurchaseButton*> Buttons() { return shop->ShopButtons(); }
    TowerPurchaseButton& Button(size_t i) {
        auto all = Buttons();
        EXPECT_LT(i, all.size());
        return *all.at(i);
    }
    // A player's tap on the shop button: pressed in one frame, released in the next.
    void Tap(TowerPurchaseButton& button) {
        const vec2 at = ScreenRectOf(button.object()).center();
        engine->module<InputModule>()->scripted()->Tap(at);
        engine->RunFrames(3);
    }
    bool Visible(const TowerPurchaseButton& b) const { return b.object().activeInHierarchy(); }
    static bool Shown(const SceneObject* o) { return o && o->activeInHierarchy(); }
    std::string Price(const TowerPurchaseButton& b) const { return b.priceText->text; }
    ButtonHandler& HandButton(size_t catalogueIndex) {
        return *shop->AllTowerTypes.at(catalogueIndex).towerButton->GetComponent<ButtonHandler>();
    }

    KeyValueStore& store() { return engine->store(); }
    int Logged(const std::string& line) const {
        int n = 0;
        for (const LogLine& l : engine->log().Lines()) n += l.text == line;
        return n;
    }
    std::vector<std::string> Played() const {
        std::vector<std::string> out;
        for (const AudioPlay& p : audio->recorder()->plays()) out.push_back(p.clip);
        return out;
    }

    AudioModule* audio = nullptr;
    UiModule* ui = nullptr;
    SoundsManager* sounds = nullptr;
    std::unique_ptr<AudioClip> buyClip;
    TowerPurchaseManager* shop = nullptr;
    SceneObject* hand = nullptr;
    SceneObject* dialog = nullptr;
    SceneObject* container = nullptr;
    SceneObject* nextButton = nullptr;
    SceneObject* prompt = nullptr;
    SceneObject* buttonTemplate = nullptr;

private:
    SceneObject* Element(const std::string& name, SceneObject* parent, const vec2& size, const vec2& at) {
        SceneObject* o = engine->CreateObject(name, parent);
        auto* rect = o->AddComponent<UIRect>();
        rect->sizeDelta = size;
        rect->anchoredPosition = at;
        o->AddComponent<UIImage>();
        return o;
    }
    // A 200 x 260 button: picture above, price label below.
    void BuildButtonTemplate() {
        buttonTemplate = engine->CreateTemplateObject("ShopButton");
        buttonTemplate->AddComponent<UIRect>()->sizeDelta = {200, 260};
        buttonTemplate->AddComponent<UIImage>();
        buttonTemplate->AddComponent<UIButton>();
        auto* offer = buttonTemplate->AddComponent<TowerPurchaseButton>();
        SceneObject* picture = engine->CreateTemplateObject("Picture", buttonTemplate);
        picture->AddComponent<UIRect>()->sizeDelta = {160, 160};
        offer->towerImage = picture->AddComponent<UIImage>();
        SceneObject* price = engine->CreateTemplateObject("Price", buttonTemplate);
        price->AddComponent<UIRect>()->sizeDelta = {180, 60};
        auto* label = price->AddComponent<UIText>();
        label->color = {1, 1, 1, 1};
        offer->priceText = label;
    }
};

}  // namespace mk::game::testing
