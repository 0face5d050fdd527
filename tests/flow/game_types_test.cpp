// Registration of the game's types: every operation and field the game's parts name for the
// components that exist is reachable by name (buttons, play scripts, animation events), and the
// one execution-order table names registered types in the order the level start needs.
#include <gtest/gtest.h>

#include <string>

#include "flow/execution_order.h"
#include "flow/game_types.h"
#include "platform/reflect.h"

namespace mk::game {
namespace {

// Checks the reflection registry against written-down expectations. Each test calls
// RegisterGameTypes, asks the global TypeRegistry for types by string, and inspects the TypeInfo
// it gets back; no test calls a game method or reads a field's value. The first test proves that
// members can be found by name, the second that registered order values equal those in
// kExecutionOrder, and the third that chosen pairs of types stand in the order a level start
// depends on. Member decides which lookup a table row goes through: FindMethod or FindField.
enum class Member { Method, Field };

// One expectation about the registry. It is a plain aggregate, so the braces in the table fill the
// members in declaration order and a row may stop early: {"GameData", "GetCoins", M, 0} gives all
// four, while {"LevelRandomization", "order", F} leaves args at its default. A new member belongs
// at the end with a default of its own; put anywhere else, it would shift the values in the
// existing rows.
struct Named {
    // The key handed to TypeRegistry::Find, so it has to be the name under which the type was
    // registered.
    const char* type;
    // Compared as text with the registered name, which makes unusual spelling part of the
    // contract: EleminateEnemy and GameStartAnaltyics must stay as they are here for as long as
    // the registration spells them that way.
    const char* name;
    // Methods and fields are looked up separately, so a row with the wrong kind fails even when
    // the type has a member of that name.
    Member member;
    // Zero is a real count, meaning a form without arguments, which is why the tests on this value
    // use >= 0 and < 0 rather than plain truth. Field rows keep the default, and it is not read
    // for them.
    int args = -1;  // methods: a by-name form taking this many arguments (-1: any)
};

// The two aliases keep several rows on one line. They live in the unnamed namespace, so such short
// names cannot collide with those of another test source.
constexpr Member M = Member::Method;
constexpr Member F = Member::Field;

// Each row is looked up by itself, against exactly the type it names. Overloads therefore need one
// row per argument count: RunGemAnimation appears with 0 and with 12, CustomEvent with 2 and with
// 1, and losing either form fails only its own row. Likewise objectToPool is listed for several
// types, and finding it on one says nothing about the next. Near twins are deliberate to the
// letter, such as currnetEnemy on AiInfo and currentEnemy on TowerInfo. Renaming a registered
// member means changing its row too.
const Named kNamed[] = {
    // Registry and state machine.
    {"ReferenceManager", "gameManager", F}, {"ReferenceManager", "gameData", F}, {"ReferenceManager", "uiManager", F},
    {"ReferenceManager", "soundManager", F}, {"ReferenceManager", "levelManager", F},
    {"ReferenceManager", "aiSpawnManager", F}, {"ReferenceManager", "gameCurrencyHandler", F},
    {"ReferenceManager", "CurrencyAnimationHandler", F}, {"ReferenceManager", "towerPurchaseManager", F},
    {"ReferenceManager", "towerpickerManager", F}, {"ReferenceManager", "TowerPlacementRaycastController", F},
    {"GameManager", "gamestate", F}, {"GameManager", "mainCamera", F}, {"GameManager", "cameraPositionInGameplay", F},
    {"GameManager", "cameraInitialPosition", F}, {"GameManager", "UI", F}, {"GameManager", "levelCompleteManager", F},
    {"GameManager", "gameOverManager", F}, {"GameManager", "isGameStart", F}, {"GameManager", "isGameOver", F},
    {"GameManager", "totalLevelCurrency", F},
    {"GameManager", "SetMainMenuState", M, 0}, {"GameManager", "SetGamePlayState", M, 0},
    {"GameManager", "SetGameOverState", M, 0}, {"GameManager", "SetLevelCompleteState", M, 0},
    {"GameManager", "IsMainMenuState", M, 0}, {"GameManager", "IsGamePlayState", M, 0},
    {"GameManager", "IsGameOverState", M, 0}, {"GameManager", "IsLevelCompleteState", M, 0},
    {"GameManager", "GameStart", M, 0}, {"GameManager", "GameReset", M, 0}, {"GameManager", "RetryBtn", M, 0},
    {"GameManager", "LoadSceneFunction", M, 1}, {"GameManager", "NextBtn", M, 0}, {"GameManager", "OnGameOver", M, 0},
    {"GameManager", "AddCurrency", M, 0},
    // Progress store.
    {"GameData", "Initialization", M, 0}, {"GameData", "GameVersionHasKey", M, 1},
    {"GameData", "SetGameVerionKey", M, 2}, {"GameData", "GetGameVersionKey", M, 1}, {"GameData", "SetCoins", M, 1},
    {"GameData", "GetCoins", M, 0}, {"GameData", "SetLevelNumber", M, 1}, {"GameData", "GetLevelNumber", M, 0},
    {"GameData", "SetLevelNumberIndex", M, 1}, {"GameData", "GetLevelNumberIndex", M, 0},
    {"GameData", "LevelRandomizationOrderHasKey", M, 0}, {"GameData", "SetLevelRandomizationOrder", M, 1},
    {"GameData", "GetLevelRandomizationOrder", M, 0}, {"GameData", "SetLevelAttemptRate", M, 1},
    {"GameData", "GetLevelAttemptRate", M, 0},
    {"LevelRandomization", "order", F},
    // Levels.
    {"LevelManager", "CurrentLevel", F}, {"LevelManager", "Levels", F}, {"LevelManager", "TestLevel", F},
    {"LevelManager", "levelnumber", F}, {"LevelManager", "totalEnemies", F}, {"LevelManager", "killedEnemies", F},
    {"LevelManager", "spawnedTowers", F},
    {"LevelManager", "allowLevelsRandomizationOrderAfterAllLevelsPlayed", F},
    {"LevelManager", "CreateLevelParentObject", M, 0}, {"LevelManager", "LevelStart", M, 0},
    {"LevelManager", "CheckTotalNoOFEnemies", M, 0}, {"LevelManager", "CheckLevelStatus", M, 0},
    {"LevelInfo", "princess", F}, {"LevelInfo", "AiValues", F}, {"LevelInfo", "allAiSpawnTiles", F},
    {"LevelInfo", "camera", F}, {"LevelInfo", "isRandomShop", F}, {"LevelInfo", "purchaseableTowerIndexes", F},
    {"LevelInfo", "cameraPositionInGameplay", F}, {"LevelInfo", "towerPurchaseManager", F},
    {"LevelInfo", "SetPurchaseableTowersValues", M, 0}, {"LevelInfo", "SetRandomTowerValues", M, 0},
    // Shop: catalogue, shop buttons and purchases.
    {"PurchaseableTowers", "towerType", F}, {"PurchaseableTowers", "towerImage", F},
    {"PurchaseableTowers", "price", F}, {"PurchaseableTowers", "isLock", F}, {"PurchaseableTowers", "towerButton", F},
    {"TowerPurchaseManager", "AllTowerTypes", F}, {"TowerPurchaseManager", "towerButton", F},
    {"TowerPurchaseManager", "buttonParent", F}, {"TowerPurchaseManager", "totalNoOFButtons", F},
    {"TowerPurchaseManager", "spawnedTowerButtons", F}, {"TowerPurchaseManager", "coinForPurchaseIncrement", F},
    {"TowerPurchaseManager", "currentTowerTypesToSpawn", F}, {"TowerPurchaseManager", "gameData", F},
    {"TowerPurchaseManager", "SetSelectableTowerButtons", M, 0},
    {"TowerPurchaseManager", "CreateShopAccordingToLevel", M, 0},
    {"TowerPurchaseManager", "CreateRandomShopOnCompletion", M, 0},
    {"TowerPurchaseManager", "TowerPurchaseButtonClickHandler", M, 1},
    {"TowerPurchaseManager", "RandomShopTowerPurchaseButtonClickHandler", M, 1},
    {"TowerPurchaseButton", "towerType", F}, {"TowerPurchaseButton", "towerImage", F},
    {"TowerPurchaseButton", "price", F}, {"TowerPurchaseButton", "priceText", F},
    {"TowerPurchaseButton", "checkingPrice", F},
    // Outcomes and analytics.
    {"GameOverManager", "GameOver", M, 1}, {"LevelCompleteManager", "LevelComplete", M, 1},
    {"CustomAnaltyics", "GameStartAnaltyics", M, 0}, {"CustomAnaltyics", "GameStartAnaltyics", M, 2},
    {"CustomAnaltyics", "LevelCompleteAnaltyics", M, 2}, {"CustomAnaltyics", "GameRetryAnaltyics", M, 2},
    {"CustomAnaltyics", "LevelFailedAnaltyics", M, 2}, {"CustomAnaltyics", "CustomEvent", M, 2},
    {"CustomAnaltyics", "CustomEvent", M, 1},
    // Splash and loading screens.
    {"SplashScript", "SceneName", F}, {"SplashScript", "DelayTime", F}, {"SplashScript", "NextSceneLoad", M, 0},
    {"SplashScript", "RetryScene", M, 0}, {"Loading", "SceneToLoad", F}, {"Loading", "FillBar", F},
    {"Loading", "FirstScene", F}, {"Loading", "LoadGamePlayScene", M, 0},
    // Wallet.
    {"GameCurrencyHandler", "Coins", F}, {"GameCurrencyHandler", "UI", F},
    {"GameCurrencyHandler", "AddToCoins", M, 1}, {"GameCurrencyHandler", "UpdateUI", M, 0},
    // Enemies.
    {"EnemyInfoScriptableObj", "type", F}, {"EnemyInfoScriptableObj", "ragdoll", F},
    {"EnemyInfoScriptableObj", "attackDamage", F}, {"AiInformation", "type", F}, {"AiInformation", "AiPrefab", F},
    {"AllAiContainerScriptableObj", "allAiInformations", F}, {"AiSpawnValues", "aitype", F},
    {"AiSpawnValues", "NoEnemy", F}, {"AiSpawnValues", "prefab", F}, {"EnemySpawnTileInfo", "isAiSpawned", F},
    {"EnemySpawnTileInfo", "spawnPos", F}, {"AiSpawnManager", "allAiInfo", F},
    {"AiSpawnManager", "spawnedAiCount", F}, {"AiSpawnManager", "spawnedAi", F}, {"AiSpawnManager", "AiSpawn", M, 0},
    {"AiInfo", "infoContainer", F}, {"AiInfo", "anim", F}, {"AiInfo", "col", F}, {"AiInfo", "rigid", F},
    {"AiInfo", "characterController", F}, {"AiInfo", "isAlive", F}, {"AiInfo", "Health", F},
    {"AiInfo", "currnetEnemy", F}, {"AiController", "speed", F}, {"AiController", "isAttacking", F},
    {"AiController", "gravityvalue", F}, {"AiController", "SetTarget", M, 1},
    {"RagdollComponentsHandler", "allRigidbodyChilds", F}, {"RagdollComponentsHandler", "ChildKinamatic", M, 1},
    {"AiDetection", "GetDamage", M, 1}, {"AiDetection", "EleminateEnemy", M, 0}, {"AiDetection", "DeActiveObj", M, 0},
    {"KnightAnimationEventHandler", "weaponObj", F}, {"KnightAnimationEventHandler", "AttackEnable", M, 0},
    {"KnightAnimationEventHandler", "AttackDisable", M, 0}, {"AiWeaponInfo", "damage", F},
    {"PrincessDetection", "enemyAreaToAttack", F}, {"PrincessDetection", "GetDamage", M, 1},
    {"PrincessDetection", "HappyEnemiesOnFail", M, 0},
    {"RockManAttackDetection", "missileSpawnPosition", F}, {"RockManAttackDetection", "objectToPool", F},
    {"RockManAttackDetection", "amountToPool", F}, {"RockManAttackDetection", "speed", F},
    {"RockManAttackDetection", "GetDamage", M, 1}, {"RockManAttackDetection", "ShootRock", M, 0},
    {"RockManAttackDetection", "DeActiveObj", M, 0}, {"RockManAttackDetection", "EleminateEnemy", M, 0},
    {"RockManGaintEventHandler", "rockInHand", F}, {"RockManGaintEventHandler", "EnableRockInHand", M, 0},
    {"RockManGaintEventHandler", "DisableRockInHand", M, 0}, {"GaintManWalkingDustEventHandler", "rightFootDust", F},
    {"GaintManWalkingDustEventHandler", "leftFootDust", F},
    {"GaintManWalkingDustEventHandler", "RightFootDustShow", M, 0},
    {"GaintManWalkingDustEventHandler", "LeftFootDustShow", M, 0},
    {"TowerDetection", "GetDamage", M, 1}, {"TowerDetection", "RemoveEnemy", M, 1},
    // Shooters and missiles.
    {"ShootingBaseClass", "missileSpawnPosition", F}, {"ShootingBaseClass", "pooledObjects", F},
    {"ShootingBaseClass", "objectToPool", F}, {"ShootingBaseClass", "amountToPool", F},
    {"ShootingBaseClass", "speed", F}, {"ShootingBaseClass", "canShoot", F}, {"ShootingBaseClass", "Shoot", M, 0},
    {"ExplosionParticlePooling", "pooledObjects", F}, {"ExplosionParticlePooling", "objectToPool", F},
    {"ExplosionParticlePooling", "amountToPool", F}, {"MissilesBaseInfoClass", "explosionPrefab", F},
    {"MissilesBaseInfoClass", "bulletDamage", F}, {"MissilesBaseInfoClass", "DeActiveWait", M, 0},
    {"TowerShootingHandler", "cannon", F}, {"TowerShootingHandler", "target", F},
    {"TowerShootingHandler", "timeToShoot", F}, {"TowerShootingHandler", "initialTimeToShoot", F},
    {"TowerShootingHandler", "objectToPool", F}, {"ArcherShootingHandler", "archerOnTower", F},
    {"ArcherShootingHandler", "target", F}, {"ArcherShootingHandler", "timeToShoot", F},
    {"Projectile", "TargetObjectTF", F}, {"Projectile", "LaunchAngle", F}, {"Projectile", "isFired", F},
    {"Projectile", "rigid", F}, {"Projectile", "initialRotation", F},
    {"CannonMissileDetection", "bulletDamage", F}, {"ArrowDetection", "explosionPrefab", F},
    {"AreaMissileDetection", "explosionAreaRadius", F}, {"AreaMissileDetection", "once", F},
    {"RockMissileDetection", "explosionAreaRadius", F}, {"RockMissileDetection", "bulletDamage", F},
    {"UnitAreaDetector", "timeToShoot", F}, {"UnitAreaDetector", "initialTimeToShoot", F},
    {"UnitAreaDetector", "target", F}, {"UnitAreaDetector", "anim", F}, {"UnitAreaDetector", "ragdoll", F},
    {"UnitAreaDetector", "objectToPool", F}, {"UnitAreaDetector", "PlayAttackAnimation", M, 0},
    {"UnitAreaDetector", "ShootObj", M, 0}, {"TowerUnitShootEventHandler", "unitAreaDetector", F},
    {"TowerUnitShootEventHandler", "Shoot", M, 0}, {"KnightSwordEventHandler", "weaponObj", F},
    {"KnightSwordEventHandler", "onceHit", F}, {"KnightSwordEventHandler", "AttackEnable", M, 0},
    {"KnightSwordEventHandler", "AttackDisable", M, 0}, {"KnightSwordSlashDetection", "bulletDamage", F},
    {"KnightSwordSlashDetection", "DeactivatWithWait", M, 0},
    // Board and hand.
    {"TowerInfoScriptableObj", "type", F}, {"TowerInfoScriptableObj", "PlayerLevel", F},
    {"TowerInfoScriptableObj", "upgradedTower", F}, {"TowerInfo", "connectedTile", F}, {"TowerInfo", "ispicked", F},
    {"TowerInfo", "resetPosition", F}, {"TowerInfo", "towerInfoContainer", F}, {"TowerInfo", "health", F},
    {"TowerInfo", "isAlive", F}, {"TowerInfo", "currentEnemy", F}, {"TowerInfo", "enemiesInContact", F},
    {"TowerInfo", "TowerPickedCheck", M, 1}, {"TileInfo", "ispicked", F},
    {"TileMaterialHandlerWithRaycast", "tileStartMat", F}, {"TileMaterialHandlerWithRaycast", "tileNewMat", F},
    {"TileMaterialHandlerWithRaycast", "SetStartMaterialOfTile", M, 1},
    {"TowerPlacementRaycastController", "groundLayer", F}, {"TowerPlacementRaycastController", "towerLayer", F},
    {"TowerPlacementRaycastController", "posmove", F}, {"TowerPlacementRaycastController", "canPlaceTower", F},
    {"TowerPlacementRaycastController", "tpm", F}, {"TowerPlacementRaycastController", "firstTowerPlaced", F},
    {"TowerPlacementRaycastController", "mergingDirectly", F},
    {"TowerPlacementRaycastController", "TowerPickedImagePlacement", M, 1},
    {"TowerPickerManager", "towerToSelect", F}, {"TowerPickerManager", "pickedTower", F},
    {"TowerPickerManager", "towerLayer", F}, {"TowerPickerManager", "dragLayer", F},
    {"TowerPickerManager", "tempVector", F}, {"TowerPickerManager", "drag", F}, {"TowerPickerManager", "MyTowerInfo", F},
    {"TowerRuntimeMovement", "towerLayer", F}, {"TowerRuntimeMovement", "dragLayer", F},
    {"TowerRuntimeMovement", "tempVector", F}, {"TowerRuntimeMovement", "drag", F},
    {"TowerRuntimeMovement", "MyTowerInfo", F}, {"TowerMergeHandler", "otherMergeTriggerobj", F},
    {"TowerMergeHandler", "towerInfo", F}, {"TowerMergeHandler", "startMerging", F},
    {"MergeEffect", "mergeParticles", F}, {"ButtonHandler", "towerTypeButton", F}, {"ButtonHandler", "towerIndex", F},
    {"ButtonHandler", "pickedImage", F}, {"ButtonHandler", "noOfTowersText", F}, {"ButtonHandler", "noOfTowers", F},
    {"ButtonHandler", "posmove", F}, {"ButtonHandler", "DecrementInTowerCounter", M, 0},
    // HUD.
    {"UIManager", "CoinTextParent", F}, {"UIManager", "CoinText", F}, {"UIManager", "CoinTextOnComplete", F},
    {"UIManager", "MainMenuDialogue", F}, {"UIManager", "readyButton", F}, {"UIManager", "towersContainerPanel", F},
    {"UIManager", "GamePlayDialogue", F}, {"UIManager", "GamePlayLevelNumberParent", F},
    {"UIManager", "GamePlayLevelNumberText", F}, {"UIManager", "LevelCompleteDialogue", F},
    {"UIManager", "NotEnoughCoins", F}, {"UIManager", "NextButton", F}, {"UIManager", "GameOverDialogue", F},
    {"UIManager", "TowerPurchaseDialog", F}, {"UIManager", "pickedTowerImage", F},
    {"UIManager", "pickedTowerImageParent", F}, {"UIManager", "TapReadyTutorial", F}, {"UIManager", "Tutorialhand", F},
    {"UIManager", "SetGamePlayLevelNumberText", M, 1}, {"UIManager", "SetGameStartUI", M, 0},
    {"UIManager", "SetGameResetUI", M, 0}, {"UIManager", "SetGameOverUI", M, 0},
    {"UIManager", "SetLevelCompleteUI", M, 0}, {"UIManager", "ReadyButtonEnable", M, 0},
    {"UIManager", "NotEnoughCoinsPrompt", M, 1}, {"UIManager", "NextButtonActivationAfterFirstLevel", M, 1},
    {"UIManager", "AnimateGamePlayLevelNumber", M, 3}, {"UIManager", "AnimateCoinTextParent", M, 3},
    {"UIManager", "SetTowersButtonPanelAnchorToMid", M, 0}, {"UIManager", "SetTowersButtonPanelAnchorToLeft", M, 0},
    // Reward animations.
    {"CurrencyAnimationHandler", "CoinPrefab", F}, {"CurrencyAnimationHandler", "CoinTotalCreation", F},
    {"CurrencyAnimationHandler", "CoinParent", F}, {"CurrencyAnimationHandler", "CoinTarget", F},
    {"CurrencyAnimationHandler", "RunGemAnimation", M, 0}, {"CurrencyAnimationHandler", "RunGemAnimation", M, 12},
    {"BeingApple", "Prefb", F}, {"BeingApple", "ActivateApple", M, 0},
    // Tween and layout components, tutorial.
    {"TweenAnimationSystem", "Movement", F}, {"TweenAnimationSystem", "Rotation_", F},
    {"TweenAnimationSystem", "Scale", F}, {"TweenAnimationSystem", "easePosition", F},
    {"TweenAnimationSystem", "playOnEnable", F}, {"TweenAnimationSystem", "enablePositionAnimation", F},
    {"TweenAnimationSystem", "localPosition", F}, {"TweenAnimationSystem", "positionSpeed", F},
    {"TweenAnimationSystem", "positionLoop", F}, {"TweenAnimationSystem", "positionLoopType", F},
    {"TweenAnimationSystem", "positionDelay", F}, {"TweenAnimationSystem", "enableRotationAnimation", F},
    {"TweenAnimationSystem", "easeRotation", F}, {"TweenAnimationSystem", "localRotation", F},
    {"TweenAnimationSystem", "rotationLoop", F}, {"TweenAnimationSystem", "rotationSpeed", F},
    {"TweenAnimationSystem", "rotationLoopType", F}, {"TweenAnimationSystem", "rotationDelay", F},
    {"TweenAnimationSystem", "enableScaleAnimation", F}, {"TweenAnimationSystem", "easeScale", F},
    {"TweenAnimationSystem", "scaleLoopType", F}, {"TweenAnimationSystem", "scaleDelay", F},
    {"TweenAnimationSystem", "scaleSpeed", F}, {"TweenAnimationSystem", "scaleLoop", F},
    {"TweenAnimationSystem", "PlayAnimation", M, 0}, {"TweenAnimationSystem", "StopAnimation", M, 0},
    {"AssignMultiplePosition", "ObjToPosition", F}, {"AssignMultiplePosition", "PositionsStart", F},
    {"AssignMultiplePosition", "PositionsEnd", F}, {"AssignMultiplePosition", "speed", F},
    {"AssignMultiplePosition", "OnEnableBool", F}, {"AssignMultiplePosition", "DelayFactor", F},
    {"AssignMultiplePosition", "initialDelay", F}, {"AssignMultiplePosition", "SpeedType", F},
    {"AssignMultiplePosition", "AssignPosition", M, 0}, {"AssignMultiplePosition", "CloseEverything", M, 0},
    {"AssignMultipleScaleOnStart", "ScaleStart", F}, {"AssignMultipleScaleOnStart", "ScaleEnd", F},
    {"AssignMultipleScaleOnStart", "ObjToScale", F}, {"AssignMultipleScaleOnStart", "speed", F},
    {"AssignMultipleScaleOnStart", "OnEnableBool", F}, {"AssignMultipleScaleOnStart", "DelayFactor", F},
    {"AssignMultipleScaleOnStart", "initialDelay", F}, {"AssignMultipleScaleOnStart", "SpeedType", F},
    {"AssignMultipleScaleOnStart", "AssignScales", M, 0},
    {"AncorSetScript", "x", F}, {"AncorSetScript", "y", F}, {"AncorSetScript", "aminx", F},
    {"AncorSetScript", "aminy", F}, {"AncorSetScript", "amaxx", F}, {"AncorSetScript", "amaxy", F},
    {"AncorSetScript", "apivotx", F}, {"AncorSetScript", "apivoty", F},
    {"OnEnableDisable", "OnEnableAction", F}, {"OnEnableDisable", "OnDisableAction", F},
    {"TutorialManager", "OncePlaced", F},
    // Sounds.
    {"SoundsManager", "AddTower", F}, {"SoundsManager", "levelFailSoundNew", F}, {"SoundsManager", "HitTower", F},
    {"SoundsManager", "LighteningFire", F}, {"SoundsManager", "MergeTower", F}, {"SoundsManager", "Sword", F},
    {"SoundsManager", "TapNew", F}, {"SoundsManager", "WinNew", F}, {"SoundsManager", "OnBuyTower", F},
    {"SoundsManager", "DeathPricess", F}, {"SoundsManager", "DeathEnemy", F}, {"SoundsManager", "MultipurposeAS", F},
    {"SoundsManager", "levelWinSound", F}, {"SoundsManager", "levelFailSound", F},
    {"SoundsManager", "coinCollectSounds", F}, {"SoundsManager", "bonusCollectSounds", F},
    {"SoundsManager", "buttonClipSound", F}, {"SoundsManager", "gemCollectSound", F},
    {"SoundsManager", "humanKillSounds", F}, {"SoundsManager", "selectionSound", F}, {"SoundsManager", "hitSound", F},
    {"SoundsManager", "backGroundSound", F}, {"SoundsManager", "achivementSound", F},
    {"SoundsManager", "cannnonMissileFire", F}, {"SoundsManager", "cannnonMissileExplosion", F},
    {"SoundsManager", "AS", F}, {"SoundsManager", "PlayLevelWinSound", M, 0},
    {"SoundsManager", "PlayLevelFailSound", M, 0}, {"SoundsManager", "PlayCoinCollectSound", M, 0},
    {"SoundsManager", "PlayBonusCollectSound", M, 0}, {"SoundsManager", "PlayButtonClipSound", M, 0},
    {"SoundsManager", "PlayGemCollectSound", M, 0}, {"SoundsManager", "PlayHumanKillSounds", M, 0},
    {"SoundsManager", "PlaySelectionSound", M, 0}, {"SoundsManager", "PlayHitSound", M, 0},
    {"SoundsManager", "PlayBackGroundSound", M, 0}, {"SoundsManager", "PlayAchivementSound", M, 0},
    {"SoundsManager", "PlayMissileExplosionSound", M, 0}, {"SoundsManager", "PlayCannonShootSound", M, 0},
    {"SoundsManager", "PlayMPSound", M, 1},
};

// Walks the whole table and reports each row that cannot be resolved. The check runs one way, from
// the table to the registry: a registered member without a row goes unnoticed, so a new member
// that content refers to by name needs a row here to be covered. Argument types, return types and
// field types are not compared, only presence and argument count.
TEST(GameTypes, EveryNamedOperationAndFieldIsReachableByName) {
    // Called by each test for itself, so that any one of them can run alone through a filter, or
    // in another order, and still find the registry filled.
    RegisterGameTypes();
    // Rows are independent and every failure in the loop is non-fatal, so a single run lists all
    // the missing names instead of stopping at the first one.
    for (const Named& n : kNamed) {
        // Adds the row to any failure reported in this pass, for example "GameManager.RetryBtn";
        // the messages below do not name the member themselves. The first operand is wrapped in
        // std::string because two C strings cannot be joined with +. The trace ends with the pass,
        // so it does not leak into the next row.
        SCOPED_TRACE(std::string(n.type) + "." + n.name);
        // The result points to the registry's own description of the type and is null for an
        // unknown name, so it must be tested before use.
        const TypeInfo* type = TypeRegistry::Get().Find(n.type);
        if (!type) {
            // ADD_FAILURE records the failure and lets the function go on, unlike an ASSERT, which
            // would return from the test and hide the state of the remaining rows.
            ADD_FAILURE() << "type not registered";
            // Needed because the lookups below go through the pointer. It also means that an
            // unregistered type fails once for each of its rows, so a long run of these messages
            // with the same type usually has a single cause.
            continue;
        }
        // Field rows are finished inside this branch. Falling through would look the field's name
        // up among the methods and report a second, misleading failure.
        if (n.member == Member::Field) {
            // Only the presence of the field is checked. The pointer is not used afterwards, so a
            // non-fatal expectation is enough here and no null guard has to follow.
            EXPECT_NE(type->FindField(n.name), nullptr) << "no such field";
            continue;
        }
        // The count takes part in the lookup, since a name alone does not settle which overload is
        // meant. For {"CustomAnaltyics", "CustomEvent", M, 1} the call is
        // FindMethod("CustomEvent", 1), and the row with 2 asks separately for the other form. A
        // negative count selects the lookup by name only.
        const MethodInfo* method = n.args < 0 ? type->FindMethod(n.name) : type->FindMethod(n.name, n.args);
        // Guards the read of method->args further down; a missing method is recorded and the loop
        // moves on to the next row.
        if (!method) {
            ADD_FAILURE() << "no such method";
            continue;
        }
        // The guard matters for the conversion below as well as for the meaning: -1 cast to size_t
        // becomes the largest value of that type and could not match a real argument list.
        if (n.args >= 0) {
            // Finding something is not taken as proof that the right form was found, so the
            // method's own argument list is measured too. For the RunGemAnimation row with 12, the
            // list must hold exactly 12 entries. The cast keeps the comparison between two
            // unsigned values.
            EXPECT_EQ(method->args.size(), static_cast<size_t>(n.args)) << "no form with that many arguments";
        }
    }
}

// Ties the order table to the registry. Every type named in kExecutionOrder must be registered,
// and the order stored in its TypeInfo must equal the value in the table, so the two cannot drift
// apart unnoticed. Registered types that the table leaves out are not examined.
TEST(GameTypes, EveryOrderedTypeIsRegisteredWithItsOrder) {
    RegisterGameTypes();
    // The entries come from the table itself, not from a copy kept here, so adding or moving a
    // type there needs no change in this test.
    for (const auto& entry : kExecutionOrder) {
        // Names the entry in any failure below; without it a wrong order would show two numbers
        // and not say which type they belong to.
        SCOPED_TRACE(std::string(entry.type));
        const TypeInfo* type = TypeRegistry::Get().Find(std::string(entry.type));
        // Fatal, unlike the checks in the member test: the first unregistered type ends this test,
        // so entries after it are not reported until it is registered. The next line reads through
        // the pointer and depends on this check.
        ASSERT_NE(type, nullptr) << "the order table names a type that is not registered";
        // Exact equality, not just the same relative position. Shifting all the registered orders
        // by one would keep the sequence and still fail here.
        EXPECT_EQ(type->order, entry.order);
    }
    // This is at least the second call in the process. The registry is shared by all tests of the
    // process and each one registers for itself, so a throw on repetition would break whichever
    // test came second.
    EXPECT_NO_THROW(RegisterGameTypes()) << "registering again is the same registration";
}

// The steps of a level start that depend on each other, earlier first.
TEST(GameTypes, TheLevelStartRunsInTheOrderItNeeds) {
    // The comparisons below read the orders stored in the registry, so the types have to be
    // registered first, even when this test runs alone.
    RegisterGameTypes();
    // Only direct dependencies are listed; longer ones follow from them. UIManager before
    // LevelManager, LevelManager before AiSpawnManager and AiSpawnManager before LevelInfo
    // together put UIManager ahead of LevelInfo. Types with no chain between them, such as
    // LevelManager and TowerPurchaseManager, may stand either way round. A new dependency between
    // types deserves a pair here, because the test on the order table checks that values agree,
    // not that they make sense.
    const std::pair<const char*, const char*> before[] = {
        {"ReferenceManager", "GameData"},       // every creation step may use the registry
        {"GameData", "GameCurrencyHandler"},    // the first start's balance is stored before it is read
        {"UIManager", "LevelManager"},          // the HUD hears the level's announcement
        {"LevelManager", "AiSpawnManager"},     // the level exists before its enemies are counted
        {"AiSpawnManager", "LevelInfo"},        // counted before the level spawns them
        {"TowerPurchaseManager", "LevelInfo"},  // the catalogue holds the stored prices before the shop is built
        {"TowerPurchaseManager", "ButtonHandler"},  // a free kind is unlocked before its hand button counts it
    };
    // Each pair is judged alone, so the sequence of the pairs in the list has no effect on the
    // result.
    for (const auto& [earlier, later] : before) {
        // Gives failures a readable subject such as "UIManager before LevelManager", since the
        // comparison itself prints only two order values.
        SCOPED_TRACE(std::string(earlier) + " before " + later);
        // Looked up afresh for each pair; a type that occurs in several pairs, such as LevelInfo,
        // simply resolves to its registered entry again.
        const TypeInfo* a = TypeRegistry::Get().Find(earlier);
        const TypeInfo* b = TypeRegistry::Get().Find(later);
        // Both pointers are read in the next line. A misspelled or unregistered name ends the test
        // here instead of dereferencing null.
        ASSERT_TRUE(a && b);
        // A smaller order means earlier. The comparison is strict, so two dependent types sharing
        // one value fail: a tie would leave their sequence unstated.
        EXPECT_LT(a->order, b->order);
    }
}

}  // namespace
}  // namespace mk::game
