/*
 * Connects a freshly cloned level to the scene's shared managers. OnCreate publishes the tower
 * placement through the registry; the first frame then passes on the waves, the camera and the
 * shop set-up. The steps form a chain: a missing manager or camera ends it, and the later steps do
 * not run. The shop is built either at random or from the level's own index list.
 */
#include "flow/level_info.h"

#include "board/tower_placement_raycast_controller.h"
#include "enemies/ai_spawn_manager.h"
#include "flow/balance_rules.h"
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
    CheckLevelLineUp(*this, check);
    CheckLevelShopIndexes(*this, check);
}

void LevelInfo::OnCreate() {
    // The tower placement sits on the level's camera; everyone reaches it through the registry.
    ReferenceManager* registry = ReferenceManager::instance.get();
    // The camera reference is set in the level template, so it can be used here, before the first
    // frame hands it to the game manager.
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
    // AiSpawn takes no arguments, so the waves and this level must be handed over before it is
    // called.
    spawner->SetAiValues(AiValues, *this);
    spawner->AiSpawn();

    GameManager* game = registry->gameManager.get();
    if (!game) return;
    Camera* levelCamera = camera.get();
    if (!levelCamera) return;
    // Read before GameStart moves the camera, because OnGameOver later returns it to this
    // position.
    game->cameraInitialPosition = levelCamera->transform().position();
    game->mainCamera = levelCamera;

    if (isRandomShop)
        SetRandomTowerValues();
    else
        SetPurchaseableTowersValues();
}

// Looks the shop up in the registry on each call and does not use purchaseableTowerIndexes.
void LevelInfo::SetRandomTowerValues() {
    ReferenceManager* registry = ReferenceManager::instance.get();
    TowerPurchaseManager* shop = registry ? registry->towerPurchaseManager.get() : nullptr;
    if (!shop) return;
    shop->CreateRandomShopOnCompletion();
}

void LevelInfo::SetPurchaseableTowersValues() {
    // The method is also registered by name, so it can run before the first frame has filled this
    // reference; it then fetches the shop itself.
    if (!towerPurchaseManager)
        if (ReferenceManager* registry = ReferenceManager::instance.get())
            towerPurchaseManager = registry->towerPurchaseManager;
    TowerPurchaseManager* shop = towerPurchaseManager.get();
    if (!shop) return;
    // The count and the entries must be in place before CreateShopAccordingToLevel, which takes no
    // arguments. A list of 0, 2, 2 gives a count of 3 and three added entries, the duplicate
    // included; an empty list gives 0.
    shop->totalNoOFButtons = static_cast<int32_t>(purchaseableTowerIndexes.size());
    for (int32_t index : purchaseableTowerIndexes) shop->AddTowerTypeToSpawn(index);
    shop->CreateShopAccordingToLevel();
}

}  // namespace mk::game
