#pragma once
// A running fight on the crowd's level (bench/stress_level.h): the real game session on the
// rebuilt first level, its enemies spawned by the level itself, towers of every kind at
// levels 0 to 2 cloned from the real tower templates onto the tiles, and the fight started
// with GameManager::GameStart, as the ready button does.
//
// Everyone is given a health that the measured seconds cannot use up (enemies, towers, the
// princess), so the counts stay what the run asks for while hits, damage and the fight's
// reactions all run as in play. The storm fills the board with turrets (the kinds that fire on
// their own countdown) and asks each to fire on every frame it has a target, from a larger
// pool, for a sky full of missiles; nothing else of the content changes.
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "bench/stress_level.h"
#include "board/tile_info.h"
#include "board/tower_info.h"
#include "combat/shooting_base.h"
#include "combat/turret_shooting.h"
#include "enemies/ai_info.h"
#include "enemies/ai_spawn_manager.h"
#include "flow/game_manager.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/reflect_types.h"

namespace mk::bench {

struct FightSetup {
    int enemies = 200;
    int towers = 40;           // 0: the same crowd before an empty board
    int stormPool = 0;         // > 0: every tower shooter fires each frame from a pool of this size
    bool turretsOnly = false;  // only the kinds that fire on their own countdown (no units, no wall)
    bool startFight = true;    // false: the enemies keep waiting on their spawn tiles, before ready
};

class StressFight {
public:
    static constexpr float kDurableHealth = 1.0e6f;

    // Builds the world and starts the fight; throws with the reason when the world is not
    // what the setup asks for.
    void Start(const StressContent& content, const FightSetup& setup) {
        StressLevelShape shape;
        shape.enemies = setup.enemies;
        shape.tiles = std::max(setup.towers, shape.tiles);
        content.WriteFirstLevel(shape);

        app::SessionOptions options;
        options.contentDir = content.dir();
        options.inMemoryStore = true;
        options.echoLog = false;
        session_ = std::make_unique<app::GameSession>(options);
        if (!session_->ok())
            throw std::runtime_error(session_->problems().empty() ? "the store does not open"
                                                                  : session_->problems().front().ToString());
        if (!session_->StartGameScene()) throw std::runtime_error("the game scene does not load");
        Engine& e = engine();
        e.RunFrames(3);  // the level is cloned and spawns its enemies

        const game::LevelManager* levels = game::LevelManager::instance.get();
        spawner_ = game::ReferenceManager::instance ? game::ReferenceManager::instance->aiSpawnManager.get() : nullptr;
        if (!levels || !levels->CurrentLevel || !spawner_) throw std::runtime_error("no level was started");
        if (static_cast<int>(spawner_->spawnedAi.size()) != setup.enemies)
            throw std::runtime_error("the level spawned " + std::to_string(spawner_->spawnedAi.size()) + " of " +
                                     std::to_string(setup.enemies) + " enemies");

        PlaceTowers(levels->CurrentLevel->object(), setup);
        for (const Ref<SceneObject>& enemy : spawner_->spawnedAi) MakeDurable(enemy.get());
        MakeDurable(levels->CurrentLevel->princess.get());
        e.RunFrames(3);  // the towers' first frames fill their pools

        for (game::TowerInfo* tower : towers_)
            for (game::ShootingBaseClass* s : tower->object().GetComponentsInChildren<game::ShootingBaseClass>(true))
                towerShooters_.emplace_back(s);
        for (const Ref<SceneObject>& enemy : spawner_->spawnedAi)
            for (game::ShootingBaseClass* s : enemy->GetComponentsInChildren<game::ShootingBaseClass>(true))
                enemyShooters_.emplace_back(s);
        startHealth_ = EnemyHealth();

        game::GameManager* game = game::GameManager::instance.get();
        if (!game) throw std::runtime_error("the game scene has no game manager");
        if (!setup.startFight) return;
        game->GameStart();
        if (!game->isGameStart) throw std::runtime_error("the fight did not start");
    }

    Engine& engine() { return session_->engine(); }

    int AliveEnemies() const {
        int n = 0;
        for (const Ref<SceneObject>& enemy : spawner_->spawnedAi) {
            const game::AiInfo* info = enemy ? enemy->GetComponent<game::AiInfo>() : nullptr;
            n += info && info->isAlive && enemy->activeInHierarchy();
        }
        return n;
    }
    int LiveTowers() const {
        const game::LevelManager* levels = game::LevelManager::instance.get();
        return levels ? static_cast<int>(levels->spawnedTowers.size()) : 0;
    }
    int TowerShooters() const { return static_cast<int>(towerShooters_.size()); }
    int TowerMissilesInFlight() const { return InFlight(towerShooters_); }
    int RocksInFlight() const { return InFlight(enemyShooters_); }
    // How far the living enemies stand from where they spawned, on average.
    double MeanWalked() const {
        double sum = 0;
        int n = 0;
        const auto& from = spawner_->spawnPositions();
        for (size_t i = 0; i < spawner_->spawnedAi.size(); ++i)
            if (const SceneObject* enemy = spawner_->spawnedAi[i].get(); enemy && enemy->activeInHierarchy()) {
                const vec3 d = enemy->transform().position() - from[i];
                sum += std::sqrt(static_cast<double>(d.x * d.x + d.z * d.z));
                ++n;
            }
        return n ? sum / n : 0.0;
    }
    // Health the enemies lost since the fight started: what the towers' hits did.
    double EnemyDamageTaken() const { return startHealth_ - EnemyHealth(); }
    // Health the towers lost: what the clubs and rocks did.
    double TowerDamageTaken() const {
        double lost = 0;
        for (const game::TowerInfo* tower : towers_) lost += kDurableHealth - tower->health;
        return lost;
    }

private:
    // Towers cycle through every tower template, level 0 of each kind first, then level 1
    // and 2, one a tile.
    void PlaceTowers(SceneObject& level, const FightSetup& setup) {
        if (setup.towers == 0) return;
        std::vector<SceneObject*> templates = TowerTemplates(setup.turretsOnly);
        if (templates.empty()) throw std::runtime_error("the content holds no tower template");
        const std::vector<game::TileInfo*> tiles = level.GetComponentsInChildren<game::TileInfo>();
        if (static_cast<int>(tiles.size()) < setup.towers)
            throw std::runtime_error("the board has " + std::to_string(tiles.size()) + " tiles for " +
                                     std::to_string(setup.towers) + " towers");
        Engine& e = engine();
        for (int i = 0; i < setup.towers; ++i) {
            game::TileInfo* tile = tiles[static_cast<size_t>(i)];
            SceneObject* tower =
                e.Clone(*templates[static_cast<size_t>(i) % templates.size()], tile->transform().position(),
                        tile->transform().rotation());
            game::TowerInfo* info = tower->GetComponent<game::TowerInfo>();
            info->StandOn(tile);
            info->health = kDurableHealth;
            if (setup.stormPool > 0) Storm(*tower, setup.stormPool);
            towers_.push_back(info);
        }
    }

    std::vector<SceneObject*> TowerTemplates(bool turretsOnly) {
        struct Entry {
            int level;
            std::string path;
            SceneObject* root;
        };
        std::vector<Entry> found;
        const ContentLibrary* content = engine().content();
        for (const std::string& path : content->TemplatePaths()) {
            if (path.rfind("towers/", 0) != 0 || path.find('/', 7) != std::string::npos) continue;
            SceneObject* root = content->Template(path);
            const game::TowerInfo* info = root ? root->GetComponent<game::TowerInfo>() : nullptr;
            if (!info || !info->towerInfoContainer) continue;
            if (turretsOnly && root->GetComponentsInChildren<game::TurretShooter>(true).empty()) continue;
            found.push_back({info->towerInfoContainer->PlayerLevel, path, root});
        }
        std::sort(found.begin(), found.end(),
                  [](const Entry& a, const Entry& b) { return a.level != b.level ? a.level < b.level : a.path < b.path; });
        std::vector<SceneObject*> out;
        for (const Entry& entry : found) out.push_back(entry.root);
        return out;
    }

    // Before the shooters' first frame, which fills the pools and takes the interval.
    static void Storm(SceneObject& tower, int pool) {
        for (game::ShootingBaseClass* s : tower.GetComponentsInChildren<game::ShootingBaseClass>(true)) {
            s->amountToPool = std::max(s->amountToPool, pool);
            // The countdown drops 0.1 a frame; 0.1 fires on every frame with a target.
            if (const FieldInfo* f = s->type().FindField("timeToShoot"); f && f->type->kind == FieldKind::Float)
                *static_cast<float*>(f->access(static_cast<void*>(static_cast<Component*>(s)))) = 0.1f;
        }
    }

    static void MakeDurable(SceneObject* character) {
        if (game::AiInfo* info = character ? character->GetComponent<game::AiInfo>() : nullptr)
            info->Health = kDurableHealth;
    }

    double EnemyHealth() const {
        double sum = 0;
        for (const Ref<SceneObject>& enemy : spawner_->spawnedAi)
            if (const game::AiInfo* info = enemy ? enemy->GetComponent<game::AiInfo>() : nullptr) sum += info->Health;
        return sum;
    }

    static int InFlight(const std::vector<Ref<game::ShootingBaseClass>>& shooters) {
        int n = 0;
        for (const Ref<game::ShootingBaseClass>& s : shooters)
            if (s)
                for (const Ref<SceneObject>& missile : s->pooledObjects) n += missile && missile->activeInHierarchy();
        return n;
    }

    std::unique_ptr<app::GameSession> session_;
    game::AiSpawnManager* spawner_ = nullptr;
    std::vector<game::TowerInfo*> towers_;
    std::vector<Ref<game::ShootingBaseClass>> towerShooters_, enemyShooters_;
    double startHealth_ = 0;
};

}  // namespace mk::bench
