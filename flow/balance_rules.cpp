/*
 * Checks levels and the tower catalogue against each other and against the scenes, and reports
 * each breach to the ContentCheck under a path into the checked record. The level checks compare
 * enemy counts with spawn tiles, and shop indexes with catalogue sizes. The upgrade check follows
 * a catalogue entry through its hand button and the pickers of the scenes to a level-0 tower, then
 * up its merges. Links that another rule covers are skipped silently, so one mistake is not
 * reported twice.
 */
#include "flow/balance_rules.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "board/tower_info.h"
#include "board/tower_info_scriptable_obj.h"
#include "board/tower_picker_manager.h"
#include "board/tower_type.h"
#include "enemies/ai_info.h"
#include "enemies/ai_spawn_values.h"
#include "flow/level_info.h"
#include "platform/content.h"
#include "platform/scene_object.h"
#include "shop/button_handler.h"
#include "shop/tower_purchase_manager.h"

namespace mk::game {

namespace {

// Messages prefer the content file, which tells the reader what to open; an object without one is
// named by its object name.
std::string NameOf(const SceneObject& o) { return o.contentFile().empty() ? o.name() : o.contentFile(); }

// Scenes without a root add nothing, and a scene with several pickers adds each of them.
std::vector<const TowerPickerManager*> PickersInScenes(const ContentLibrary& content) {
    std::vector<const TowerPickerManager*> out;
    for (const std::string& path : content.ScenePaths())
        if (SceneObject* root = content.SceneRoot(path))
            for (const TowerPickerManager* picker : root->GetComponentsInChildren<TowerPickerManager>(true))
                out.push_back(picker);
    return out;
}

// Null means either no TowerInfo on the object or an empty container; the callers treat both
// alike.
const TowerInfoScriptableObj* KindOf(const SceneObject& tower) {
    const TowerInfo* info = tower.GetComponent<TowerInfo>();
    return info ? info->towerInfoContainer.get() : nullptr;
}

// Follows the merges up from the hand's level-0 tower. Only the end of the chain is checked
// here: each step below the top is the tower's own rule, reported in its file.
void CheckChainFrom(const SceneObject& levelZero, const std::string& kind, const std::string& at,
                    ContentCheck& check) {
    // For a top level of 2 the loop takes two steps: pass 0 moves from the level-0 tower to its
    // level-1 upgrade, and pass 1 moves on to level 2. After the loop, tower is the end of the
    // chain.
    const SceneObject* tower = &levelZero;
    for (int32_t level = 0; level < TowerInfoScriptableObj::kTopLevel; ++level) {
        const TowerInfoScriptableObj* asset = KindOf(*tower);
        if (!asset || asset->PlayerLevel != level) return;
        const SceneObject* up = asset->upgradedTower.get();
        const TowerInfoScriptableObj* upAsset = up ? KindOf(*up) : nullptr;
        // An upgrade must keep the tower type and rise by exactly one level. A link from level 0
        // straight to level 2 ends the walk here, and the check of the top is not reached.
        if (!upAsset || upAsset->towerType != asset->towerType || upAsset->PlayerLevel != level + 1) return;
        tower = up;
    }
    // Only a chain whose steps all held gets this far, so any upgradedTower found now is one link
    // too many, even if it points back to a lower tower.
    const TowerInfoScriptableObj* top = KindOf(*tower);
    if (const SceneObject* beyond = top ? top->upgradedTower.get() : nullptr)
        check.Problem(at + "/towerType", "the " + kind + " chain goes on past level 2: '" + NameOf(*tower) +
                                             "' names the upgradedTower '" + NameOf(*beyond) +
                                             "', but a level-2 tower never merges, so its chain must end there");
}

}  // namespace

void CheckLevelLineUp(const LevelInfo& level, ContentCheck& check) {
    // Every enemy counted must be able to spawn, or the level can never be won; a negative
    // count would let it be won with enemies still standing.
    int64_t enemies = 0;
    for (size_t i = 0; i < level.AiValues.size(); ++i) {
        const AiSpawnValues& entry = level.AiValues[i];
        const std::string at = "/AiValues/" + std::to_string(i);
        if (entry.NoEnemy < 0)
            check.Problem(at + "/NoEnemy", "a negative NoEnemy (" + std::to_string(entry.NoEnemy) +
                                               ") would let the level be won with enemies still standing");
        // A negative count is reported above but not added, so it cannot cancel out enemies of
        // other entries.
        if (entry.NoEnemy > 0) enemies += entry.NoEnemy;
        const SceneObject* prefab = entry.prefab.get();
        if (!prefab) {
            // An entry that counts no enemies may leave its prefab empty. A prefab that is set
            // must carry AiInfo whatever the count.
            if (entry.NoEnemy > 0)
                check.Problem(at + "/prefab", "no enemy template, so its " + std::to_string(entry.NoEnemy) +
                                                  " enemies would never spawn");
        } else if (!prefab->GetComponent<AiInfo>()) {
            const std::string name = NameOf(*prefab);
            check.Problem(at + "/prefab", "'" + name + "' is not an enemy template: its root carries no AiInfo");
        }
    }

    // A tile enters seen before its other checks, but enters usable only after passing them all. A
    // tile without spawnPos that is listed twice therefore gives one spawnPos problem and one
    // duplicate problem, and adds no capacity.
    std::set<const EnemySpawnTileInfo*> seen, usable;
    for (size_t i = 0; i < level.allAiSpawnTiles.size(); ++i) {
        const std::string at = "/allAiSpawnTiles/" + std::to_string(i);
        const EnemySpawnTileInfo* tile = level.allAiSpawnTiles[i].get();
        if (!tile) {
            check.Problem(at, "names no spawn tile");
            continue;
        }
        const std::string name = "spawn tile '" + tile->object().name() + "'";
        if (!seen.insert(tile).second)
            check.Problem(at, name + " is listed more than once");
        else if (tile->isAiSpawned)
            check.Problem(at, name + " is marked isAiSpawned, so no enemy can spawn on it");
        else if (!tile->spawnPos)
            check.Problem(at, name + " has no spawnPos");
        else
            usable.insert(tile);
    }
    // Counts of 3, -1 and 4 need 7 distinct usable tiles; spare tiles are no problem.
    if (enemies > static_cast<int64_t>(usable.size()))
        check.Problem("/AiValues", "the level spawns " + std::to_string(enemies) +
                                       " enemies (the sum of NoEnemy) but has only " + std::to_string(usable.size()) +
                                       " usable spawn tiles");
}

void CheckLevelShopIndexes(const LevelInfo& level, ContentCheck& check) {
    // With a random shop the listed indexes are not checked at all.
    if (level.isRandomShop) return;
    for (const TowerPurchaseManager* shop : ShopsInScenes(check.content))
        for (size_t i = 0; i < level.purchaseableTowerIndexes.size(); ++i) {
            const int32_t index = level.purchaseableTowerIndexes[i];
            // A catalogue of 5 entries accepts 0 to 4. The test runs for each shop, so one index
            // can be reported several times, once for each catalogue too short for it.
            if (index < 0 || static_cast<size_t>(index) >= shop->AllTowerTypes.size())
                check.Problem("/purchaseableTowerIndexes/" + std::to_string(i),
                              std::to_string(index) + " is not a catalogue index (the shop's catalogue has " +
                                  std::to_string(shop->AllTowerTypes.size()) + " entries)");
        }
}

void CheckUpgradeChains(const TowerPurchaseManager& shop, ContentCheck& check) {
    // The pickers do not depend on the catalogue entry, so the scenes are searched once, before
    // the loop.
    const std::vector<const TowerPickerManager*> pickers = PickersInScenes(check.content);
    for (size_t i = 0; i < shop.AllTowerTypes.size(); ++i) {
        const PurchaseableTowers& entry = shop.AllTowerTypes[i];
        const std::string at = "/AllTowerTypes/" + std::to_string(i);
        const std::string kind = TowerTypeName(entry.towerType);
        const SceneObject* hand = entry.towerButton.get();
        const ButtonHandler* button = hand ? hand->GetComponent<ButtonHandler>() : nullptr;
        if (!button || button->towerTypeButton != entry.towerType) continue;  // the catalogue's own rule
        for (const TowerPickerManager* picker : pickers) {
            const int32_t index = button->towerIndex;
            // A picker list of 4 towers accepts 0 to 3. The continue moves on to the next picker,
            // whose list may be longer, so each picker is judged on its own.
            if (index < 0 || static_cast<size_t>(index) >= picker->towerToSelect.size()) {
                check.Problem(at + "/towerButton", "hand button '" + hand->name() + "' places tower " +
                                                       std::to_string(index) + " of the picker's list, which holds " +
                                                       std::to_string(picker->towerToSelect.size()) +
                                                       ", so a bought " + kind + " could never be placed");
                continue;
            }
            const SceneObject* levelZero = picker->towerToSelect[static_cast<size_t>(index)].get();
            const TowerInfoScriptableObj* asset = levelZero ? KindOf(*levelZero) : nullptr;
            if (!asset || asset->PlayerLevel != 0) continue;  // the picker's own rule
            // A tower of another type is reported here and its merges are not followed, since they
            // would describe a different kind from the one this entry sells.
            if (asset->towerType != entry.towerType) {
                check.Problem(at + "/towerButton", "hand button '" + hand->name() + "' places '" + NameOf(*levelZero) +
                                                       "', a " + TowerTypeName(asset->towerType) + " tower, not a " +
                                                       kind);
                continue;
            }
            // The asset is now known to be level 0 and of the right type, which is what the first
            // pass of the walk relies on.
            CheckChainFrom(*levelZero, kind, at, check);
        }
    }
}

}  // namespace mk::game
