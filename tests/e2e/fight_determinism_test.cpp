// Locks the fight's motion: a fight on the real templates (enemies of every kind walking,
// turret and unit towers firing their missiles, clubs and rocks) runs 300 frames, and every
// enemy's position is compared with the one recorded in tests/data/fight_determinism.json.
//
// The world is laid out here, not by a shipped level, and every value a designer tunes
// (health, damage, rates, ranges, speeds, the line-up) is set here before the fight: only a
// change of the engine or of the game's rules can move the enemies. Nobody can die in the
// 300 frames, so the line-up stays whole.
//
// To record the file again on purpose: MK_RECORD_FIGHT=1 e2e_tests --gtest_filter='Fight*'
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "enemies/ai_info.h"
#include "enemies/ai_spawn_manager.h"
#include "flow/game_manager.h"
#include "flow/level_info.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/reflect_types.h"
#include "support/game_fixture.h"

namespace mk::game {
namespace {

constexpr float kDurable = 1.0e6f;
constexpr int kFightFrames = 300;
const char* const kGolden = MK_TEST_DATA_DIR "/fight_determinism.json";

struct Placed {
    std::string path;
    float x, z;
};

// Two of every enemy kind, in two rows, as on the spawn tiles.
const std::vector<Placed> kEnemies = {
    {"enemies/defander.json", -5, 8},  {"enemies/knight.json", -3, 8},    {"enemies/swordman.json", -1, 8},
    {"enemies/cheff.json", 1, 8},      {"enemies/policeman.json", 3, 8},  {"enemies/rock_man.json", 5, 8},
    {"enemies/rock_man.json", -5, 10}, {"enemies/policeman.json", -3, 10}, {"enemies/cheff.json", -1, 10},
    {"enemies/swordman.json", 1, 10},  {"enemies/knight.json", 3, 10},    {"enemies/defander.json", 5, 10},
};
// Every tower kind: the turrets in the back row, the unit towers and the wall in front.
const std::vector<Placed> kTowers = {
    {"towers/archers_0.json", -4, 3},      {"towers/cannon_0.json", -2, 3},      {"towers/fireball_0.json", 0, 3},
    {"towers/mage_0.json", 2, 3},          {"towers/windfan_1.json", 4, 3},      {"towers/knight_unit_0.json", -3, 0},
    {"towers/archer_unit_0.json", -1, 0},  {"towers/gunman_unit_1.json", 1, 0}, {"towers/wall_0.json", 3, 0},
};

void* FieldOf(Component& c, const FieldInfo& f) { return f.access(static_cast<void*>(&c)); }

// Sets `field` on the components of type `type` (or derived from it) in `root`'s tree, or on
// `root`'s own only; returns how many it set.
int SetOn(SceneObject& root, const std::string& type, const std::string& field, float value, bool tree = true) {
    std::vector<Component*> components;
    if (tree) components = root.GetComponentsInChildren<Component>(true);
    else
        for (const auto& c : root.components()) components.push_back(c.get());
    int set = 0;
    for (Component* c : components) {
        const FieldInfo* f = c->type().IsOrDerivesFrom(type) ? c->type().FindField(field) : nullptr;
        if (!f) continue;
        if (f->type->kind == FieldKind::Float) *static_cast<float*>(FieldOf(*c, *f)) = value;
        else if (f->type->kind == FieldKind::Int) *static_cast<int32_t*>(FieldOf(*c, *f)) = static_cast<int32_t>(value);
        else continue;
        ++set;
    }
    return set;
}

SceneObject* ChildNamed(SceneObject& root, const std::string& name) {
    for (Transform* child : root.transform().children())
        if (child->object().name() == name) return &child->object();
    return nullptr;
}

class FightDeterminismTest : public mk::testing::GameFixture {
protected:
    SceneObject& Template(const std::string& path) {
        SceneObject* t = engine().content()->Template(path);
        if (!t) ADD_FAILURE() << "no template " << path;
        return *t;
    }

    void TuneEnemy(const std::string& path) {
        SceneObject& t = Template(path);
        const bool giant = path == "enemies/rock_man.json";
        EXPECT_EQ(SetOn(t, "AiInfo", "Health", kDurable), 1) << path;
        EXPECT_EQ(SetOn(t, "AiController", "speed", giant ? 0.012f : 0.02f), 1) << path;
        EXPECT_EQ(SetOn(t, "AiController", "gravityvalue", -9.81f), 1) << path;
        if (giant) {
            EXPECT_EQ(SetOn(t, "RockManAttackDetection", "speed", 22), 1);
            EXPECT_EQ(SetOn(t, "RockManAttackDetection", "amountToPool", 3), 1);
            EXPECT_EQ(SetOn(t, "SphereCollider", "radius", 1.5625f, false), 1) << "the giant's reach";
            EXPECT_EQ(SetOn(Template("missiles/rock.json"), "MissilesBaseInfoClass", "bulletDamage", 2), 1);
        } else {
            EXPECT_GE(SetOn(t, "AiWeaponInfo", "damage", 1), 1) << path << ": the club";
        }
    }

    void TuneTower(const std::string& path) {
        SceneObject& t = Template(path);
        EXPECT_EQ(SetOn(t, "TowerInfo", "health", kDurable), 1) << path;
        const struct {
            const char* volume;
            float radius;
        } volumes[] = {{"Range", 5.5f}, {"Detection Area", 6.0f}, {"Tower Area", 2.3f}, {"Attack Area", 1.5f}};
        for (const auto& v : volumes)
            if (SceneObject* volume = ChildNamed(t, v.volume)) SetOn(*volume, "SphereCollider", "radius", v.radius, false);
        SetOn(t, "ShootingBaseClass", "timeToShoot", 2.0f);
        SetOn(t, "ShootingBaseClass", "amountToPool", 5);
        SetOn(t, "ShootingBaseClass", "speed", 20);
        for (Component* c : t.GetComponentsInChildren<Component>(true)) {
            const FieldInfo* pooled =
                c->type().IsOrDerivesFrom("ShootingBaseClass") ? c->type().FindField("objectToPool") : nullptr;
            if (!pooled) continue;
            if (SceneObject* m = static_cast<Ref<SceneObject>*>(FieldOf(*c, *pooled))->get()) {
                EXPECT_EQ(SetOn(*m, "MissilesBaseInfoClass", "bulletDamage", 2), 1) << path;
            }
        }
    }

    // The level is built by the game; its enemies give way to the line-up above.
    void BuildFight() {
        StoreProgressAt(1);
        for (const Placed& e : kEnemies) TuneEnemy(e.path);
        for (const Placed& t : kTowers) TuneTower(t.path);
        StartLevel();
        engine().RunFrames(2);
        LevelInfo* level = LevelManager::instance ? LevelManager::instance->CurrentLevel.get() : nullptr;
        AiSpawnManager* spawner = ReferenceManager::instance ? ReferenceManager::instance->aiSpawnManager.get() : nullptr;
        ASSERT_TRUE(level && spawner && level->princess);
        level->princess->transform().SetPosition({0, 0, -6});
        level->princess->GetComponent<AiInfo>()->Health = kDurable;

        for (const Ref<SceneObject>& e : spawner->spawnedAi) engine().Destroy(e.get());
        spawner->spawnedAi.clear();
        const quat facingThePrincess = glm::angleAxis(glm::pi<float>(), vec3(0, 1, 0));
        for (const Placed& e : kEnemies) {
            SceneObject* enemy = engine().Clone(Template(e.path), {e.x, 0, e.z}, facingThePrincess);
            enemy->SetActive(true);
            enemy->transform().SetParent(&spawner->transform(), true);
            spawner->spawnedAi.emplace_back(enemy);
        }
        for (const Placed& t : kTowers) engine().Clone(Template(t.path), {t.x, 0, t.z}, quat(1, 0, 0, 0));
        engine().RunFrames(3);  // first frames: pools filled, enemies turned toward the princess

        GameManager::instance->GameStart();
        ASSERT_TRUE(GameManager::instance->isGameStart);
    }

    std::vector<Ref<SceneObject>>& enemies() { return ReferenceManager::instance->aiSpawnManager->spawnedAi; }
};

double Rounded(float v) { return std::round(static_cast<double>(v) * 1000.0) / 1000.0; }

TEST_F(FightDeterminismTest, EnemiesStandWhereTheyStoodAfter300FramesOfTheFight) {
    BuildFight();
    if (HasFatalFailure()) return;
    engine().RunFrames(kFightFrames);

    nlohmann::json now = nlohmann::json::array();
    double healthLost = 0;
    for (const Ref<SceneObject>& e : enemies()) {
        ASSERT_TRUE(e) << "an enemy was removed";
        const vec3 p = e->transform().position();
        now.push_back({{"kind", e->name()}, {"position", {Rounded(p.x), Rounded(p.y), Rounded(p.z)}}});
        healthLost += kDurable - e->GetComponent<AiInfo>()->Health;
    }
    EXPECT_GT(healthLost, 0) << "the towers' missiles hit nobody: the fight did not happen";

    if (std::getenv("MK_RECORD_FIGHT")) {
        std::ofstream(kGolden) << nlohmann::json{{"frames", kFightFrames}, {"enemies", now}}.dump(1) << "\n";
        GTEST_SKIP() << "recorded " << kGolden;
    }
    std::ifstream in(kGolden);
    ASSERT_TRUE(in) << "cannot read " << kGolden;
    const nlohmann::json golden = nlohmann::json::parse(in);
    ASSERT_EQ(golden["frames"], kFightFrames);
    ASSERT_EQ(golden["enemies"].size(), now.size());
    for (size_t i = 0; i < now.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "enemy " << i << " (" << now[i]["kind"] << ")");
        EXPECT_EQ(now[i]["kind"], golden["enemies"][i]["kind"]);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(now[i]["position"][axis].get<double>(), golden["enemies"][i]["position"][axis].get<double>(),
                        0.0015)
                << "axis " << axis;
    }
}

}  // namespace
}  // namespace mk::game
