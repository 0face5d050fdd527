#pragma once
// The smallest game scene enemies live in, built in code: the registry with a game manager, a
// level manager whose current level has a princess, a spawn manager, flat ground, and helpers
// for enemies and spawn tiles. Physics and animation run; time steps are the fixed 1/60 s.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "enemies/ai_controller.h"
#include "enemies/ai_info.h"
#include "enemies/ai_spawn_manager.h"
#include "enemies/enemy_info.h"
#include "enemies/ragdoll_components_handler.h"
#include "flow/game_manager.h"
#include "flow/game_types.h"
#include "flow/level_info.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace mk::game::testing {

class EnemyScene : public ::testing::Test {
protected:
    void SetUp() override {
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

        SceneObject* managers = engine->CreateObject("Managers");
        registry = managers->AddComponent<ReferenceManager>();
        game = engine->CreateObject("GameManager", managers)->AddComponent<GameManager>();
        levels = engine->CreateObject("LevelManager", managers)->AddComponent<LevelManager>();
        spawner = engine->CreateObject("AiSpawnManager", managers)->AddComponent<AiSpawnManager>();
        registry->gameManager = game;
        registry->levelManager = levels;
        registry->aiSpawnManager = spawner;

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
    GameManager* game = nullptr;
    LevelManager* levels = nullptr;
    AiSpawnManager* spawner = nullptr;
    LevelInfo* level = nullptr;
    SceneObject* princess = nullptr;
};

}  // namespace mk::game::testing
