#include "flow/level_info.h"

#include <set>
#include <string>

#include "board/tower_placement_raycast_controller.h"
#include "enemies/ai_info.h"
#include "enemies/ai_spawn_manager.h"
#include "flow/game_manager.h"
#include "flow/reference_manager.h"
#include "platform/content.h"
#include "platform/reflect.h"
#include "shop/tower_purchase_manager.h"

namespace mk::game {

void LevelInfo::Reflect(TypeBuilder<LevelInfo>& b) {
    b.Field("princess", &LevelInfo::princess)
        .Field("AiValues", &LevelInfo::AiValues)
        .Field("allAiSpawnTiles", &LevelInfo::allAiSpawnTiles)
        .Field("camera", &LevelInfo::camera)
        .Field("isRandomShop", &LevelInfo::isRandomShop)
        .Field("purchaseableTowerIndexes", &LevelInfo::purchaseableTowerIndexes)
        .Field("cameraPositionInGameplay", &LevelInfo::cameraPositionInGameplay)
        .Field("towerPurchaseManager", &LevelInfo::towerPurchaseManager)
        .Method("SetRandomTowerValues", &LevelInfo::SetRandomTowerValues)
        .Method("SetPurchaseableTowersValues", &LevelInfo::SetPurchaseableTowersValues)
        .ContentRule(&LevelInfo::CheckContent);
}

void LevelInfo::CheckContent(ContentCheck& check) const {
    // Every enemy counted must be able to spawn, or the level can never be won; a negative
    // count would let it be won with enemies still standing.
    int64_t enemies = 0;
    for (size_t i = 0; i < AiValues.size(); ++i) {
        const AiSpawnValues& entry = AiValues[i];
        const std::string at = "/AiValues/" + std::to_string(i);
        if (entry.NoEnemy < 0)
            check.Problem(at + "/NoEnemy", "a negative NoEnemy (" + std::to_string(entry.NoEnemy) +
                                               ") would let the level be won with enemies still standing");
        if (entry.NoEnemy > 0) enemies += entry.NoEnemy;
        const SceneObject* prefab = entry.prefab.get();
        if (!prefab) {
            if (entry.NoEnemy > 0)
                check.Problem(at + "/prefab", "no enemy template, so its " + std::to_string(entry.NoEnemy) +
                                                  " enemies would never spawn");
        } else if (!prefab->GetComponent<AiInfo>()) {
            const std::string name = prefab->contentFile().empty() ? prefab->name() : prefab->contentFile();
            check.Problem(at + "/prefab", "'" + name + "' is not an enemy template: its root carries no AiInfo");
        }
    }

    std::set<const EnemySpawnTileInfo*> seen, usable;
    for (size_t i = 0; i < allAiSpawnTiles.size(); ++i) {
        const std::string at = "/allAiSpawnTiles/" + std::to_string(i);
        const EnemySpawnTileInfo* tile = allAiSpawnTiles[i].get();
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
    if (enemies > static_cast<int64_t>(usable.size()))
        check.Problem("/AiValues", "the level spawns " + std::to_string(enemies) +
                                       " enemies (the sum of NoEnemy) but has only " + std::to_string(usable.size()) +
                                       " usable spawn tiles");

    // The level shop offers catalogue entries by index: each must name one in every shop.
    if (!isRandomShop)
        for (const TowerPurchaseManager* shop : ShopsInScenes(check.content))
            for (size_t i = 0; i < purchaseableTowerIndexes.size(); ++i) {
                const int32_t index = purchaseableTowerIndexes[i];
                if (index < 0 || static_cast<size_t>(index) >= shop->AllTowerTypes.size())
                    check.Problem("/purchaseableTowerIndexes/" + std::to_string(i),
                                  std::to_string(index) + " is not a catalogue index (the shop's catalogue has " +
                                      std::to_string(shop->AllTowerTypes.size()) + " entries)");
            }
}

void LevelInfo::OnCreate() {
    // The tower placement sits on the level's camera; everyone reaches it through the registry.
    ReferenceManager* registry = ReferenceManager::instance.get();
    Camera* levelCamera = camera.get();
    if (!registry || !levelCamera) return;
    registry->TowerPlacementRaycastController = levelCamera->object().GetComponent<TowerPlacementRaycastController>();
}

void LevelInfo::OnFirstFrame() {
    // Set-up, in order: take the shop from the registry, hand the enemy waves to the spawn
    // manager and spawn them, hand the camera to the game manager, build the shop.
    ReferenceManager* registry = ReferenceManager::instance.get();
    if (!registry) return;
    towerPurchaseManager = registry->towerPurchaseManager;

    AiSpawnManager* spawner = registry->aiSpawnManager.get();
    if (!spawner) return;
    spawner->SetAiValues(AiValues, *this);
    spawner->AiSpawn();

    GameManager* game = registry->gameManager.get();
    if (!game) return;
    Camera* levelCamera = camera.get();
    if (!levelCamera) return;
    game->cameraInitialPosition = levelCamera->transform().position();
    game->mainCamera = levelCamera;

    if (isRandomShop)
        SetRandomTowerValues();
    else
        SetPurchaseableTowersValues();
}

void LevelInfo::SetRandomTowerValues() {
    ReferenceManager* registry = ReferenceManager::instance.get();
    TowerPurchaseManager* shop = registry ? registry->towerPurchaseManager.get() : nullptr;
    if (!shop) return;
    shop->CreateRandomShopOnCompletion();
}

void LevelInfo::SetPurchaseableTowersValues() {
    if (!towerPurchaseManager)
        if (ReferenceManager* registry = ReferenceManager::instance.get())
            towerPurchaseManager = registry->towerPurchaseManager;
    TowerPurchaseManager* shop = towerPurchaseManager.get();
    if (!shop) return;
    shop->totalNoOFButtons = static_cast<int32_t>(purchaseableTowerIndexes.size());
    for (int32_t index : purchaseableTowerIndexes) shop->AddTowerTypeToSpawn(index);
    shop->CreateShopAccordingToLevel();
}

}  // namespace mk::game
