/*
 * Turns the tower catalogue and the key-value store into shop buttons and runs the purchases
 * behind them. The store is the source for unlocked kinds: SetSelectableTowerButtons loads it into
 * the catalogue, and RefreshShopButtons passes the catalogue on to the offer's copies and the
 * buttons. AddTowerTypeToSpawn has to fill the offer before CreateShopAccordingToLevel reads it,
 * while the random shop draws from the whole catalogue. Either way BuildButton wires a click that
 * ends in Purchase, which writes the store in one call and then starts the same reload.
 */
#include "shop/tower_purchase_manager.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "board/tower_type.h"
#include "flow/balance_rules.h"
#include "flow/game_data.h"
#include "flow/game_player_pref_keys.h"
#include "flow/level_info.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "flow/saturating.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/reflect.h"
#include "platform/ui.h"
#include "platform/ui_rect.h"
#include "presentation/ui_manager.h"
#include "shop/button_handler.h"
#include "shop/tower_purchase_button.h"

namespace mk::game {

namespace {

// Room left between two shop buttons, in canvas pixels.
constexpr float kShopButtonGap = 24.0f;

// The difference is taken in 64 bits, where two 32-bit values cannot overflow, and then clamped: 0
// minus -2147483648 gives 2147483647.
int32_t SaturatingSub(int32_t a, int32_t b) {
    const int64_t d = static_cast<int64_t>(a) - b;
    return static_cast<int32_t>(std::clamp<int64_t>(d, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

void TowerPurchaseManager::Reflect(TypeBuilder<TowerPurchaseManager>& b) {
    using M = TowerPurchaseManager;
    b.Field("AllTowerTypes", &M::AllTowerTypes)
        .Field("towerButton", &M::towerButton)
        .Field("buttonParent", &M::buttonParent)
        .Field("totalNoOFButtons", &M::totalNoOFButtons)
        .Field("spawnedTowerButtons", &M::spawnedTowerButtons)
        .Field("coinForPurchaseIncrement", &M::coinForPurchaseIncrement)
        .Field("currentTowerTypesToSpawn", &M::currentTowerTypesToSpawn)
        .Field("gameData", &M::gameData)
        .Method("SetSelectableTowerButtons", &M::SetSelectableTowerButtons)
        .Method("CreateShopAccordingToLevel", &M::CreateShopAccordingToLevel)
        .Method("CreateRandomShopOnCompletion", &M::CreateRandomShopOnCompletion)
        .Method("TowerPurchaseButtonClickHandler", &M::TowerPurchaseButtonClickHandler)
        .Method("RandomShopTowerPurchaseButtonClickHandler", &M::RandomShopTowerPurchaseButtonClickHandler)
        .ContentRule(&M::CheckContent);
}

void TowerPurchaseManager::OnFirstFrame() {
    ReferenceManager* registry = ReferenceManager::instance.get();
    // Without the registry the catalogue keeps its scene values and the store is not touched.
    if (!registry) return;
    gameData = registry->gameData;
    SetSelectableTowerButtons();
    // The count of unlocked kinds starts as what the catalogue holds unlocked now (every kind
    // free from the first run counts), so the HUD lays the hand out for the kinds it shows.
    KeyValueStore& store = engine().store();
    // This has to follow SetSelectableTowerButtons, so that kinds unlocked only in the store are
    // counted too. It is written once; later unlocks are added by Purchase.
    if (!store.HasKey(StoredKeys::TotalTowersUnlocked)) {
        int32_t unlocked = 0;
        for (const PurchaseableTowers& entry : AllTowerTypes)
            if (!entry.isLock) ++unlocked;
        // The stored count is at least 1: three unlocked entries store 3, none at all still stores
        // 1.
        store.SetInt(StoredKeys::TotalTowersUnlocked, std::max(unlocked, 1));
    }
}

void TowerPurchaseManager::SetSelectableTowerButtons() {
    KeyValueStore& store = engine().store();
    for (PurchaseableTowers& entry : AllTowerTypes) {
        const std::string kind = TowerTypeName(entry.towerType);
        // A type without a name has no store keys, so its entry keeps its scene values.
        if (kind.empty()) continue;
        const std::string lockKey = StoredKeys::TowerLock(kind);
        const std::string priceKey = StoredKeys::TowerPrice(kind);
        // A kind free from the first run that was never owned: unlocked at its scene price.
        if (!entry.isLock && !store.HasKey(StoredKeys::OwnedTowers(kind))) {
            // This repeats on each load until the kind is first bought. From then on the owned
            // count exists and keeps the raised price from being overwritten: a free kind at 50,
            // bought once with an increment of 20, comes back from the store at 70, not at the
            // scene's 50.
            store.SetString(lockKey, StoredKeys::Unlocked);
            store.SetInt(priceKey, entry.price);
        }
        if (store.GetString(lockKey) == StoredKeys::Unlocked) {
            entry.isLock = false;
            if (SceneObject* hand = entry.towerButton.get()) hand->SetActive(true);
            // Unlock state and price belong together in the store: an unlocked kind without a
            // stored price would read as 0 here.
            entry.price = store.GetInt(priceKey, 0);
        }
    }
    RefreshShopButtons();
}

bool TowerPurchaseManager::AddTowerTypeToSpawn(int32_t catalogueIndex) {
    const PurchaseableTowers* entry = CatalogueEntry(catalogueIndex);
    if (!entry) {
        engine().log().Error("the level's shop lists " + std::to_string(catalogueIndex) +
                             ", which is not a catalogue index (the catalogue has " +
                             std::to_string(AllTowerTypes.size()) + " entries); left out");
        return false;
    }
    // The index list and the entry copies grow together, so position k means the same kind in
    // both; RefreshShopButtons relies on that.
    currentTowerIndexes_.push_back(catalogueIndex);
    currentTowerTypesToSpawn.push_back(*entry);
    return true;
}

// The pointer leads into the vector itself, so writes through it reach the catalogue, and it must
// not be held across anything that resizes AllTowerTypes.
PurchaseableTowers* TowerPurchaseManager::CatalogueEntry(int32_t catalogueIndex) {
    if (catalogueIndex < 0 || static_cast<size_t>(catalogueIndex) >= AllTowerTypes.size()) return nullptr;
    return &AllTowerTypes[static_cast<size_t>(catalogueIndex)];
}

// Goes from offer position to catalogue index, then from index to entry. With an offer of indexes
// {4, 1}, position 0 gives entry 4 and position 2 gives nullptr.
PurchaseableTowers* TowerPurchaseManager::LevelShopEntry(int32_t position) {
    if (position < 0 || static_cast<size_t>(position) >= currentTowerIndexes_.size()) return nullptr;
    return CatalogueEntry(currentTowerIndexes_[static_cast<size_t>(position)]);
}

std::vector<TowerPurchaseButton*> TowerPurchaseManager::ShopButtons() const {
    std::vector<TowerPurchaseButton*> out;
    // Buttons that no longer resolve are skipped, so a position in the result need not match one
    // in shopButtons_.
    for (const ShopButton& b : shopButtons_)
        if (TowerPurchaseButton* button = b.button.get()) out.push_back(button);
    return out;
}

void TowerPurchaseManager::CreateShopAccordingToLevel() {
    for (int32_t i = 0; i < totalNoOFButtons; ++i) {
        // Nothing in this loop changes either number, so the test lets every round through or
        // none: 0 of 3 allows three buttons, 3 of 3 allows none.
        if (spawnedTowerButtons >= totalNoOFButtons) continue;
        if (!LevelShopEntry(i)) break;  // the offer ends here
        // The entry is known to exist here, so a failed build means the template or the container
        // is unusable, and the next round would fail the same way.
        if (!BuildButton(currentTowerIndexes_[static_cast<size_t>(i)], true, i)) break;
    }
    ArrangeShopButtons();
}

void TowerPurchaseManager::CreateRandomShopOnCompletion() {
    const int32_t kinds = static_cast<int32_t>(AllTowerTypes.size());
    for (int32_t i = 0; i < totalNoOFButtons; ++i) {
        if (spawnedTowerButtons >= totalNoOFButtons) continue;
        if (kinds == 0) break;
        // The draws are independent and ignore the lock state, so one kind can appear on two
        // buttons and a locked kind can be offered.
        const int32_t r = engine().random().Range(0, kinds);
        if (!BuildButton(r, false, r)) break;
    }
    engine().log().Info("Tower Button spawned random");
    ArrangeShopButtons();
}

bool TowerPurchaseManager::BuildButton(int32_t catalogueIndex, bool levelShop, int32_t value) {
    const PurchaseableTowers* entry = CatalogueEntry(catalogueIndex);
    SceneObject* prefab = towerButton.get();
    SceneObject* parent = buttonParent.get();
    if (!entry || !prefab || !parent) return false;
    // The template is tested before cloning because the clone's two components are used below
    // without a null check, and so that a refusal leaves no stray object in the container.
    if (!prefab->GetComponent<TowerPurchaseButton>() || !prefab->GetComponent<UIButton>()) return false;

    SceneObject* clone = engine().Clone(*prefab, parent);
    TowerPurchaseButton* button = clone->GetComponent<TowerPurchaseButton>();
    UIButton* click = clone->GetComponent<UIButton>();
    button->towerType = entry->towerType;
    if (UIImage* picture = button->towerImage.get()) picture->sprite = entry->towerImage;
    button->SetPrice(entry->price);

    // Each button's click holds its own value: a position in the offer or a catalogue index.
    Ref<TowerPurchaseManager> shop(this);
    Ref<TowerPurchaseButton> self(button);
    // The listener holds references and resolves them at the click, so a click that outlives the
    // manager does nothing. Only the clicked button hears the result; another button of the same
    // kind stays and takes the raised price.
    click->AddListener([shop, self, levelShop, value] {
        TowerPurchaseManager* manager = shop.get();
        if (!manager) return;
        const bool bought = levelShop ? manager->BuyLevelShopTower(value) : manager->BuyRandomShopTower(value);
        if (TowerPurchaseButton* b = self.get()) b->PurchaseFinished(bought);
    });
    // The catalogue index is kept for both kinds of shop, even where the click holds an offer
    // position, because RefreshShopButtons looks up prices by it.
    shopButtons_.push_back({button, catalogueIndex});
    return true;
}

// Both public handlers run the same purchase as a click but drop its result, so no button is told
// to hide.
void TowerPurchaseManager::TowerPurchaseButtonClickHandler(int32_t value) { BuyLevelShopTower(value); }

void TowerPurchaseManager::RandomShopTowerPurchaseButtonClickHandler(int32_t value) { BuyRandomShopTower(value); }

bool TowerPurchaseManager::BuyLevelShopTower(int32_t position) {
    if (!LevelShopEntry(position)) return false;
    return Purchase(currentTowerIndexes_[static_cast<size_t>(position)], true);
}

bool TowerPurchaseManager::BuyRandomShopTower(int32_t catalogueIndex) { return Purchase(catalogueIndex, false); }

// All refusals come before the store write, so they leave coins, price and catalogue as they were.
// Example: 200 coins, a price of 50, an increment of 20 and none owned store 150 coins, a price of
// 70 and 1 owned; if the kind was locked, the unlock and a count raised by one go into the same
// write.
bool TowerPurchaseManager::Purchase(int32_t catalogueIndex, bool levelShop) {
    PurchaseableTowers* entry = CatalogueEntry(catalogueIndex);
    GameData* data = gameData.get();
    if (!entry || !data) return false;
    const std::string kind = TowerTypeName(entry->towerType);
    if (kind.empty()) return false;
    KeyValueStore& store = engine().store();
    UIManager* hud = UIManager::instance.get();

    const int32_t coins = data->GetCoins();
    const int32_t charged = entry->price;
    // Strictly less, in line with the button's affordable(): exactly 50 coins pay a price of 50.
    if (coins < charged) {
        if (hud) hud->NotEnoughCoinsPrompt(true);
        engine().log().Info("No Coins");
        return false;
    }
    // The coins paid and what they bought are one write: a crash part-way through never leaves
    // the coins gone and the tower missing.
    const std::string ownedKey = StoredKeys::OwnedTowers(kind);
    std::vector<StoreEntry> purchase{
        {GamePlayerPrefKeys::Coins, SaturatingSub(coins, charged)},
        {StoredKeys::TowerPrice(kind), SaturatingAdd(charged, coinForPurchaseIncrement)},
        {ownedKey, SaturatingAdd(store.GetInt(ownedKey, 0), 1)},
    };
    if (entry->isLock) {
        const std::string lockKey = StoredKeys::TowerLock(kind);
        // The store is asked as well as the entry, since the entry may lag behind it; a kind
        // already unlocked there must not raise the total a second time.
        if (store.GetString(lockKey) != StoredKeys::Unlocked) {
            purchase.push_back({lockKey, std::string(StoredKeys::Unlocked)});
            purchase.push_back({StoredKeys::TotalTowersUnlocked,
                                SaturatingAdd(store.GetInt(StoredKeys::TotalTowersUnlocked, 0), 1)});
        }
    }
    // A failed write ends the purchase before the HUD or the catalogue changes, and the caller
    // leaves the button visible.
    if (!store.SetValues(purchase)) return false;
    // Level 1's complete screen hides the next button until a tower is bought in its shop.
    if (levelShop && data->GetLevelNumber() == 1 && hud) hud->NextButtonActivationAfterFirstLevel(true);

    // After every purchase, not only an unlock: the kind's next purchase charges the raised
    // price, and every shop button shows it.
    SetSelectableTowerButtons();

    engine().log().Info(kind + "'s no. of Towers are: " + std::to_string(store.GetInt(ownedKey, 0)));
    if (hud)
        if (UIText* label = hud->CoinText.get()) label->text = std::to_string(data->GetCoins());
    return true;
}

void TowerPurchaseManager::RefreshShopButtons() {
    // Buttons are matched by catalogue index, so all buttons of one entry change price together,
    // hidden ones included.
    for (ShopButton& b : shopButtons_) {
        TowerPurchaseButton* button = b.button.get();
        const PurchaseableTowers* entry = CatalogueEntry(b.catalogueIndex);
        if (button && entry) button->SetPrice(entry->price);
    }
    // Both lengths bound the loop because the offer's entries are public and could be changed
    // without their index list.
    for (size_t k = 0; k < currentTowerIndexes_.size() && k < currentTowerTypesToSpawn.size(); ++k)
        if (const PurchaseableTowers* entry = CatalogueEntry(currentTowerIndexes_[k]))
            currentTowerTypesToSpawn[k] = *entry;
}

// Measures one unshrunk cell, picks the column count that allows the largest scale, then places
// each button by its scaled centre. Each run starts from the template's scale, so repeated layouts
// do not shrink the buttons further.
void TowerPurchaseManager::ArrangeShopButtons() {
    SceneObject* parent = buttonParent.get();
    SceneObject* prefab = towerButton.get();
    if (!parent || !prefab) return;
    std::vector<UIRect*> rects;
    // Buttons switched off by a sale are not filtered out, so they still take a cell whenever the
    // layout runs.
    for (const ShopButton& b : shopButtons_)
        if (TowerPurchaseButton* button = b.button.get())
            if (UIRect* rect = button->object().GetComponent<UIRect>()) rects.push_back(rect);
    if (rects.empty()) return;

    const PixelRect area = PlacementOf(*parent).rect;
    const vec3 baseScale = prefab->transform().localScale();
    const vec2 cell = rects.front()->RectIn(area).size() * vec2(baseScale.x, baseScale.y);
    // Besides skipping an empty container, this keeps the divisions by the cell size below from
    // dividing by zero.
    if (cell.x <= 0.0f || cell.y <= 0.0f || area.width() <= 0.0f || area.height() <= 0.0f) return;

    // The number of columns that lets the buttons be largest (never above their own size).
    const int n = static_cast<int>(rects.size());
    int columns = 1;
    float shrink = 0.0f;
    for (int c = 1; c <= n; ++c) {
        // Division rounded up: 5 buttons in 2 columns need (5 + 1) / 2 = 3 rows.
        const int r = (n + c - 1) / c;
        // Gaps keep their full size and only the cells shrink. For a width of 1000 and cells of
        // 300, 4 columns leave 1000 - 72 = 928 for 1200, a scale of about 0.77; 3 columns leave
        // 952 for 900, which the cap turns into 1.
        const float sx = (area.width() - kShopButtonGap * static_cast<float>(c - 1)) / (cell.x * static_cast<float>(c));
        const float sy = (area.height() - kShopButtonGap * static_cast<float>(r - 1)) / (cell.y * static_cast<float>(r));
        const float s = std::min({1.0f, sx, sy});
        // The small margin lets a tie keep the lower column count, so rounding noise cannot add a
        // column.
        if (s > shrink + 1e-4f) {
            shrink = s;
            columns = c;
        }
    }
    // Still 0 when the gaps leave the cells practically no room at any column count; the buttons
    // then keep their present place.
    if (shrink <= 0.0f) return;
    const vec2 size = cell * shrink;
    const int rows = (n + columns - 1) / columns;
    const float gridHeight = size.y * static_cast<float>(rows) + kShopButtonGap * static_cast<float>(rows - 1);
    // Here y grows upwards: the grid's top edge lies half its height above the container's centre,
    // and later rows are subtracted from it.
    const float top = area.center().y + gridHeight * 0.5f;

    for (int k = 0; k < n; ++k) {
        const int row = k / columns;
        const int column = k % columns;
        // A short last row is centred by its own width: with 5 buttons in 3 columns the second row
        // has min(3, 5 - 3) = 2.
        const int inRow = std::min(columns, n - row * columns);
        const float rowWidth = size.x * static_cast<float>(inRow) + kShopButtonGap * static_cast<float>(inRow - 1);
        // With a width of 100 and two buttons in the row, rowWidth is 224, so the centres lie at
        // -112 + 50 = -62 and -112 + 124 + 50 = 62 from the container's centre.
        const vec2 centre{area.center().x - rowWidth * 0.5f + (size.x + kShopButtonGap) * static_cast<float>(column) +
                              size.x * 0.5f,
                          top - (size.y + kShopButtonGap) * static_cast<float>(row) - size.y * 0.5f};
        UIRect* rect = rects[static_cast<size_t>(k)];
        // The element scales about its pivot, so the pivot goes where the scaled centre lands.
        const vec3 scale = baseScale * vec3(shrink, shrink, 1.0f);
        rect->object().transform().SetLocalScale(scale);
        const vec2 unscaled = rect->RectIn(area).size();
        // A centred pivot needs no offset. With the pivot at (0, 0), an unscaled size of 200 by
        // 100 and a scale of 0.5, the pivot goes 50 left of the centre and 25 below it.
        const vec2 pivotPoint = centre - (vec2(0.5f) - rect->pivot) * unscaled * vec2(scale.x, scale.y);
        rect->anchoredPosition = pivotPoint - rect->AnchorReference(area);
    }
}

// The result holds plain pointers into the library's scene roots and owns nothing. A scene without
// a root adds nothing, and one with several managers adds each of them.
std::vector<const TowerPurchaseManager*> ShopsInScenes(const ContentLibrary& content) {
    std::vector<const TowerPurchaseManager*> out;
    for (const std::string& path : content.ScenePaths())
        if (SceneObject* root = content.SceneRoot(path))
            for (const TowerPurchaseManager* shop : root->GetComponentsInChildren<TowerPurchaseManager>(true))
                out.push_back(shop);
    return out;
}

// Each finding is reported with the path of its field, such as /AllTowerTypes/2/price, and the
// checks go on, so one run can list several problems.
void TowerPurchaseManager::CheckContent(ContentCheck& check) const {
    std::map<int, size_t> firstOfKind;
    for (size_t i = 0; i < AllTowerTypes.size(); ++i) {
        const PurchaseableTowers& entry = AllTowerTypes[i];
        const std::string at = "/AllTowerTypes/" + std::to_string(i);
        const std::string kind = TowerTypeName(entry.towerType);
        // An existing key is left alone by emplace, so the map keeps the earliest entry: with one
        // kind at 0 and 3, entry 3 is reported as a repeat of 0.
        const auto [first, fresh] = firstOfKind.emplace(static_cast<int>(entry.towerType), i);
        if (!fresh)
            check.Problem(at + "/towerType", "'" + kind + "' is already sold by entry " + std::to_string(first->second) +
                                                 "; one kind has one price and one unlock state, so one entry");
        if (entry.price < 0)
            check.Problem(at + "/price", "a negative price (" + std::to_string(entry.price) +
                                             ") would pay the player for buying");
        const SceneObject* hand = entry.towerButton.get();
        if (!hand) {
            check.Problem(at + "/towerButton", "no hand button, so a bought '" + kind + "' could never be placed");
            // The remaining tests of this entry look inside the hand button, so they are skipped
            // without one.
            continue;
        }
        const ButtonHandler* handler = hand->GetComponent<ButtonHandler>();
        if (!handler)
            check.Problem(at + "/towerButton", "'" + hand->name() + "' is not a hand button: it carries no ButtonHandler");
        else if (handler->towerTypeButton != entry.towerType)
            check.Problem(at + "/towerButton", "hand button '" + hand->name() + "' places '" +
                                                   TowerTypeName(handler->towerTypeButton) + "', not '" + kind + "'");
    }

    const SceneObject* prefab = towerButton.get();
    // The order of this chain matters: each test uses the template or component that the one
    // before it found present.
    if (!prefab)
        check.Problem("/towerButton", "no shop button template, so the shop can build no button");
    else if (!prefab->GetComponent<TowerPurchaseButton>() || !prefab->GetComponent<UIButton>())
        check.Problem("/towerButton", "the shop button template '" + prefab->name() +
                                          "' needs a TowerPurchaseButton and a UIButton on its root");
    else if (const TowerPurchaseButton* look = prefab->GetComponent<TowerPurchaseButton>();
             !look->priceText.get() || !look->towerImage.get())
        check.Problem("/towerButton", "the shop button template '" + prefab->name() +
                                          "' shows no price or no picture (priceText, towerImage)");
    if (!buttonParent.get()) check.Problem("/buttonParent", "no container for the shop buttons");
    if (!currentTowerTypesToSpawn.empty())
        check.Problem("/currentTowerTypesToSpawn",
                      "filled by each level from its shop list; entries written here would be copies that no "
                      "purchase or unlock updates");
    if (coinForPurchaseIncrement < 0)
        check.Problem("/coinForPurchaseIncrement", "a negative increment would make towers cheaper with each purchase");
    CheckUpgradeChains(*this, check);

    // The levels this scene plays: the first one's next button waits for a purchase in its
    // shop, and a random shop needs room for a button.
    if (const SceneObject* scene = check.content.SceneRoot(check.file)) {
        for (const LevelManager* levels : scene->GetComponentsInChildren<LevelManager>(true)) {
            bool randomShopUsed = false;
            for (size_t i = 0; i < levels->Levels.size(); ++i) {
                const LevelInfo* level = levels->Levels[i].get();
                if (!level) continue;
                if (level->isRandomShop) randomShopUsed = true;
                // Only index 0 counts as the first level; if its reference is empty, the next
                // level does not take its place in this test.
                if (i == 0 && (level->isRandomShop || level->purchaseableTowerIndexes.empty())) {
                    const SceneObject& root = level->object();
                    check.Problem("", "the first level (" + (root.contentFile().empty() ? root.name() : root.contentFile()) +
                                          ") needs a level shop that lists towers: its next button only comes back "
                                          "after a purchase there");
                }
            }
            // The same comparison makes CreateRandomShopOnCompletion skip every round, so 3 and 3
            // are reported while 2 spawned of 3 pass.
            if (randomShopUsed && spawnedTowerButtons >= totalNoOFButtons)
                check.Problem("/totalNoOFButtons", "levels use the random shop, but with totalNoOFButtons " +
                                                       std::to_string(totalNoOFButtons) + " and spawnedTowerButtons " +
                                                       std::to_string(spawnedTowerButtons) +
                                                       " it builds no button");
        }
    }
}

}  // namespace mk::game
