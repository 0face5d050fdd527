#pragma once
// The shop: the tower catalogue brought in line with the stored unlock states and prices, the
// hand buttons of the unlocked kinds, the shop buttons a level offers (the towers it lists, or
// kinds drawn at random) and the purchases made with them.
//
// What a shop button shows is what its click charges: after every purchase and unlock the
// catalogue is reloaded from the store and every shop button takes its kind's current price.
// A button hides only when its own purchase went through.
#include <cstdint>
#include <vector>

#include "platform/component.h"
#include "platform/fwd.h"
#include "shop/purchaseable_towers.h"

namespace mk {
struct ContentCheck;
class ContentLibrary;
}  // namespace mk

namespace mk::game {

class GameData;
class TowerPurchaseButton;

class TowerPurchaseManager : public Component {
    MK_TYPE(TowerPurchaseManager)
public:
    // The catalogue; an entry's position is its catalogue index.
    std::vector<PurchaseableTowers> AllTowerTypes;
    Ref<SceneObject> towerButton;   // the shop button template
    Ref<SceneObject> buttonParent;  // the container the shop buttons are built in
    int32_t totalNoOFButtons = 0;
    int32_t spawnedTowerButtons = 0;  // buttons are built only while it is below totalNoOFButtons
    int32_t coinForPurchaseIncrement = 20;
    // The level shop's offer in button order: the catalogue's entries as they stand now.
    std::vector<PurchaseableTowers> currentTowerTypesToSpawn;
    Ref<GameData> gameData;

    void OnFirstFrame() override;

    // Brings every catalogue entry in line with the store (first-run unlock of the free
    // kinds, unlock state, price), shows the hand buttons of the unlocked kinds and refreshes
    // the price of every shop button built so far.
    void SetSelectableTowerButtons();
    // The level shop: one button per entry of currentTowerTypesToSpawn.
    void CreateShopAccordingToLevel();
    // The random shop: totalNoOFButtons buttons, each offering a catalogue entry drawn at random.
    void CreateRandomShopOnCompletion();
    // Purchases: `value` is a position in currentTowerTypesToSpawn (level shop) or a catalogue
    // index (random shop).
    void TowerPurchaseButtonClickHandler(int32_t value);
    void RandomShopTowerPurchaseButtonClickHandler(int32_t value);

    // Appends the catalogue entry at `catalogueIndex` to the level shop's offer; an index
    // outside the catalogue is left out with an error line (false).
    bool AddTowerTypeToSpawn(int32_t catalogueIndex);
    // The catalogue entry a level-shop position or a catalogue index names (nullptr: none).
    PurchaseableTowers* LevelShopEntry(int32_t position);
    PurchaseableTowers* CatalogueEntry(int32_t catalogueIndex);
    // The shop buttons built in this scene, in the order they were built (hidden ones too).
    std::vector<TowerPurchaseButton*> ShopButtons() const;

    // Content rule: one entry per kind, each with its hand button (of that kind) and a price
    // that is not negative; a shop button template that can be clicked and priced, and a
    // container for it; an offer left to the levels; the first level's shop lists towers (its
    // next button waits for a purchase there); a random shop that can build a button.
    void CheckContent(ContentCheck& check) const;

private:
    struct ShopButton {
        Ref<TowerPurchaseButton> button;
        int32_t catalogueIndex = -1;
    };
    // Clones a shop button for the catalogue entry and wires its click to the purchase.
    bool BuildButton(int32_t catalogueIndex, bool levelShop, int32_t value);
    bool BuyLevelShopTower(int32_t position);
    bool BuyRandomShopTower(int32_t catalogueIndex);
    // One purchase of the catalogue entry; true when it went through.
    bool Purchase(int32_t catalogueIndex, bool levelShop);
    void RefreshShopButtons();
    // Lays the shop buttons out in rows inside the container, centred, shrunk only if they
    // would not fit.
    void ArrangeShopButtons();

    std::vector<int32_t> currentTowerIndexes_;  // catalogue index of each entry of the offer
    std::vector<ShopButton> shopButtons_;
};

// The shop managers of every scene file, for content rules elsewhere (a level's shop list).
std::vector<const TowerPurchaseManager*> ShopsInScenes(const ContentLibrary& content);

}  // namespace mk::game
