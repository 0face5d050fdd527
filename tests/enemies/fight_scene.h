#pragma once
// The game scene with what a fight needs on top: the tower picker (its enemy-eliminated
// event), both outcome managers and the coin animation the payout goes through. Helpers add
// the fight components to enemies, towers and the princess, and count ragdolls.
#include <string>

#include "board/tower_info.h"
#include "board/tower_picker_manager.h"
#include "combat/tower_detection.h"
#include "enemies/ai_detection.h"
#include "enemies/ai_weapon_info.h"
#include "enemies/knight_animation_event_handler.h"
#include "enemies/princess_detection.h"
#include "flow/game_over_manager.h"
#include "flow/level_complete_manager.h"
#include "presentation/currency_animation_handler.h"
#include "support/game_scene.h"

namespace mk::game::testing {

class FightScene : public GameScene {
protected:
    void SetUp() override {
        GameScene::SetUp();
        SceneObject* managers = engine->FindObject("Managers");
        picker = engine->CreateObject("TowerPickerManager", managers)->AddComponent<TowerPickerManager>();
        picker->SetEnabled(false);  // no drags in these fights
        registry->towerpickerManager = picker;
        game->levelCompleteManager =
            engine->CreateObject("LevelCompleteManager", managers)->AddComponent<LevelCompleteManager>();
        game->gameOverManager = engine->CreateObject("GameOverManager", managers)->AddComponent<GameOverManager>();
        engine->CreateObject("CurrencyAnimationHandler", managers)->AddComponent<CurrencyAnimationHandler>();

        enemyRagdoll = engine->CreateObject("EnemyRagdoll");
        enemyRagdoll->SetTag("Untagged");
        enemyRagdoll->SetActive(false);
        enemyKind->ragdoll = enemyRagdoll;
        princessRagdoll = engine->CreateObject("PrincessRagdoll");
        princessRagdoll->SetActive(false);
        princessKind->ragdoll = princessRagdoll;
        game->gamestate = GameManager::GameState::GamePlay;
        game->isGameStart = true;
    }

    // A melee enemy with its contact component, in the spawn list, through its first frame.
    SceneObject* MakeMeleeEnemy(float health, const vec3& at = {0, 0, 10}) {
        SceneObject* e = MakeEnemy(at, 0);
        e->GetComponent<AiInfo>()->Health = health;
        e->AddComponent<AiDetection>();
        spawner->spawnedAi.push_back(e);
        return e;
    }

    // A tower with its record and damage component, in the level's list of towers.
    TowerInfo* MakeTower(float health, const vec3& at) {
        SceneObject* t = engine->CreateObject("Tower");
        t->SetTag("Tower");
        t->transform().SetPosition(at);
        auto* info = t->AddComponent<TowerInfo>();
        info->health = health;
        t->AddComponent<TowerDetection>();
        levels->spawnedTowers.push_back(info);
        return info;
    }

    PrincessDetection* ArmPrincess(float health) {
        auto* info = princess->AddComponent<AiInfo>();
        info->infoContainer = princessKind;
        info->Health = health;
        return princess->AddComponent<PrincessDetection>();
    }

    // An enemy's club: tagged "WoodenClub", with the damage of one hit.
    BoxCollider* MakeClub(float damage) {
        SceneObject* club = engine->CreateObject("Club");
        club->SetTag("WoodenClub");
        auto* col = club->AddComponent<BoxCollider>();
        col->isTrigger = true;
        club->AddComponent<AiWeaponInfo>()->damage = damage;
        return col;
    }

    // Clones of a ragdoll template lying in the scene.
    int Ragdolls(const std::string& name) const {
        int n = 0;
        for (SceneObject* o : engine->RootObjects())
            if (o != enemyRagdoll && o != princessRagdoll && o->name().rfind(name, 0) == 0) ++n;
        return n;
    }

    TowerPickerManager* picker = nullptr;
    SceneObject* enemyRagdoll = nullptr;
    SceneObject* princessRagdoll = nullptr;
};

}  // namespace mk::game::testing
