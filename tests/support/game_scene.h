#pragma once
// The smallest game scene, built in code, for tests of the components that live in it (the
// real scene from content, in a whole session, is GameFixture's): the game's types, a fresh
// engine with physics and animation, and the managers wired through the registry as the
// GamePlay scene wires them — progress store, game manager, level manager, spawn manager,
// wallet, and a HUD with its coin counter. The level being played is placed directly, with a
// princess, on flat ground; helpers make enemies and ragdoll bones. Time steps are the fixed
// 1/60 s, and the log is captured.
//
// The level manager's own start would draw a level from its list and replace the one placed
// here, so it is left disabled; its counters and calls work as in the game.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "enemies/ai_controller.h"
#include "enemies/ai_info.h"
#include "enemies/ai_spawn_manager.h"
#include "enemies/enemy_info.h"
#include "enemies/ragdoll_components_handler.h"
#include "flow/game_currency_handler.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/game_types.h"
#include "flow/level_info.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/ui_rect.h"
#include "presentation/ui_manager.h"

namespace mk::game::testing {

class GameScene : public ::testing::Test {
protected:
    // Builds the scene afresh; a test may call it again for a clean start within one case.
    void SetUp() override {
        engine.reset();
        kinds.clear();
        RegisterGameTypes();
        engine = std::make_unique<Engine>();
        engine->log().SetCapture(true);
        physics = &AddPhysics(*engine);
        AddAnimation(*engine);

        controller = std::make_unique<AnimatorController>();
        for (const char* name : {"Walking", "Attack", "Idle"}) {
            AnimatorParameter p;
            p.name = name;
            p.kind = std::string(name) == "Walking" ? AnimatorParameterKind::Bool : AnimatorParameterKind::Trigger;
            controller->parameters.push_back(p);
        }
        AnimatorState idle;
        idle.name = "Idle";
        idle.clip.loop = true;
        controller->states.push_back(idle);

        enemyKind = MakeKind(AiType::SwordMan);
        princessKind = MakeKind(AiType::Princess);

        BuildHud();
        // In the scene's order: the progress store first, since the wallet reads it when made.
        SceneObject* managers = engine->CreateObject("Managers");
        registry = managers->AddComponent<ReferenceManager>();
        data = engine->CreateObject("GameData", managers)->AddComponent<GameData>();
        game = engine->CreateObject("GameManager", managers)->AddComponent<GameManager>();
        levels = engine->CreateObject("LevelManager", managers)->AddComponent<LevelManager>();
        levels->SetEnabled(false);
        spawner = engine->CreateObject("AiSpawnManager", managers)->AddComponent<AiSpawnManager>();
        wallet = engine->CreateObject("GameCurrencyHandler", managers)->AddComponent<GameCurrencyHandler>();
        hud = engine->CreateObject("UIManager", managers)->AddComponent<UIManager>();
        hud->CoinText = coinLabel;
        game->UI = hud;
        wallet->UI = hud;
        registry->gameData = data;
        registry->gameManager = game;
        registry->levelManager = levels;
        registry->aiSpawnManager = spawner;
        registry->gameCurrencyHandler = wallet;
        registry->uiManager = hud;

        SceneObject* ground = engine->CreateObject("Ground");
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = {200, 1, 200};

        SceneObject* levelObject = engine->CreateObject("Test Level");
        level = levelObject->AddComponent<LevelInfo>();
        princess = engine->CreateObject("Princess", levelObject);
        princess->SetTag("Princess");
        princess->transform().SetPosition({0, 0, -20});
        level->princess = princess;
        levels->CurrentLevel = level;
    }

    EnemyInfoScriptableObj* MakeKind(AiType type) {
        auto kind = std::make_unique<EnemyInfoScriptableObj>();
        kind->aiType = type;
        kinds.push_back(std::move(kind));
        return kinds.back().get();
    }

    // A living enemy standing at `position` facing `yaw` degrees, as its template would make it.
    SceneObject* MakeEnemy(const vec3& position, float speed, float yaw = 0) {
        SceneObject* e = engine->CreateObject("Enemy");
        e->SetTag("Enemy");
        e->transform().SetPosition(position);
        e->transform().SetEulerAngles({0, yaw, 0});
        auto* cc = e->AddComponent<CharacterController>();
        cc->radius = 0.4f;
        cc->height = 1.8f;
        cc->center = {0, 0.9f, 0};
        auto* anim = e->AddComponent<Animator>();
        anim->controller = controller.get();
        auto* info = e->AddComponent<AiInfo>();
        info->infoContainer = enemyKind;
        info->anim = anim;
        info->Health = 10;
        e->AddComponent<AiController>()->speed = speed;
        return e;
    }

    // A bone of a ragdoll: a child with a rigid body and a collider.
    SceneObject* AddBone(SceneObject& owner, const std::string& name, const vec3& local) {
        SceneObject* bone = engine->CreateObject(name, &owner);
        bone->transform().SetLocalPosition(local);
        bone->AddComponent<SphereCollider>()->radius = 0.2f;
        bone->AddComponent<Rigidbody>();
        return bone;
    }

    std::unique_ptr<Engine> engine;
    PhysicsWorld* physics = nullptr;
    std::unique_ptr<AnimatorController> controller;
    std::vector<std::unique_ptr<EnemyInfoScriptableObj>> kinds;
    EnemyInfoScriptableObj* enemyKind = nullptr;
    EnemyInfoScriptableObj* princessKind = nullptr;
    ReferenceManager* registry = nullptr;
    GameData* data = nullptr;
    GameManager* game = nullptr;
    LevelManager* levels = nullptr;
    AiSpawnManager* spawner = nullptr;
    GameCurrencyHandler* wallet = nullptr;
    UIManager* hud = nullptr;
    UIText* coinLabel = nullptr;
    LevelInfo* level = nullptr;
    SceneObject* princess = nullptr;

private:
    // The HUD's canvas with the coin counter, the one label the managers write to on their own.
    void BuildHud() {
        SceneObject* canvas = engine->CreateObject("HUD");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<UIRect>();
        SceneObject* coins = engine->CreateObject("CoinText", canvas);
        coins->AddComponent<UIRect>();
        coinLabel = coins->AddComponent<UIText>();
    }
};

}  // namespace mk::game::testing
