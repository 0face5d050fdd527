// The enemies shifting on their tiles while the level waits: their looks move, each enemy on
// its own beat, while their roots and every part the physics sees stay, and READY gives the
// fight the level's own poses to the bit.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "enemies/ai_spawn_manager.h"
#include "enemies/ai_weapon_info.h"
#include "flow/game_manager.h"
#include "flow/reference_manager.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "presentation/menu_idle_motion.h"
#include "support/game_fixture.h"

namespace mk::game {
namespace {

struct PartPose {
    std::string name;
    bool physics = false;  // a collider or a body on it
    vec3 position{0.0f};
    quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    vec3 scale{1.0f};
    bool operator==(const PartPose&) const = default;
};
struct EnemyPose {
    vec3 worldPosition{0.0f};
    quat worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<PartPose> parts;  // every object under the root, depth first, with local poses
};

void PrintTo(const PartPose& p, std::ostream* os) {
    *os << p.name << " at (" << p.position.x << ", " << p.position.y << ", " << p.position.z << ") turned ("
        << p.rotation.w << ", " << p.rotation.x << ", " << p.rotation.y << ", " << p.rotation.z << ") scaled ("
        << p.scale.x << ", " << p.scale.y << ", " << p.scale.z << ")";
}

void CollectParts(const Transform& t, std::vector<PartPose>& out) {
    for (const Transform* c : t.children()) {
        const SceneObject& o = c->object();
        out.push_back({o.name(), o.GetComponent<Collider>() || o.GetComponent<Rigidbody>(), c->localPosition(),
                       c->localRotation(), c->localScale()});
        CollectParts(*c, out);
    }
}

// Level 8 waits with shield bearers, swordsmen, policemen and a giant: every kind of look.
class EnemiesShiftingOnTheirTiles : public testing::GameFixture {
protected:
    void Start(bool motion) {
        NewSession(91);
        StoreProgressAt(8);
        ASSERT_TRUE(session->StartGameScene());
        if (!motion) engine().FindObject("Scenery")->GetComponent<MenuIdleMotion>()->SetEnabled(false);
        engine().Frame();
    }
    std::vector<EnemyPose> Now() {
        std::vector<EnemyPose> poses;
        for (const Ref<SceneObject>& e : ReferenceManager::instance->aiSpawnManager->spawnedAi) {
            EnemyPose p{e->transform().position(), e->transform().rotation(), {}};
            CollectParts(e->transform(), p.parts);
            poses.push_back(std::move(p));
        }
        return poses;
    }
    static void ExpectSame(const std::vector<EnemyPose>& now, const std::vector<EnemyPose>& still, const char* when) {
        ASSERT_EQ(now.size(), still.size()) << when;
        for (size_t e = 0; e < now.size(); ++e) {
            EXPECT_EQ(now[e].worldPosition, still[e].worldPosition) << when << ", enemy " << e;
            EXPECT_EQ(now[e].worldRotation, still[e].worldRotation) << when << ", enemy " << e;
            EXPECT_EQ(now[e].parts, still[e].parts) << when << ", enemy " << e;
        }
    }
    static std::vector<std::string> Moved(const EnemyPose& a, const EnemyPose& b) {
        std::vector<std::string> moved;
        for (size_t i = 0; i < a.parts.size() && i < b.parts.size(); ++i)
            if (!(a.parts[i] == b.parts[i])) moved.push_back(a.parts[i].name);
        return moved;
    }
};

TEST_F(EnemiesShiftingOnTheirTiles, LooksMoveWhileBodiesAndRootsStayAndReadyBringsBackEveryPose) {
    Start(false);
    engine().RunFrames(60);
    const std::vector<EnemyPose> still = Now();
    GameManager::instance->GameStart();
    const std::vector<EnemyPose> stillAtReady = Now();
    engine().RunFrames(120);
    const std::vector<EnemyPose> stillInTheFight = Now();
    ASSERT_GE(still.size(), 8u);

    Start(true);
    engine().RunFrames(60);
    const std::vector<EnemyPose> moving = Now();
    engine().RunFrames(25);
    const std::vector<EnemyPose> later = Now();
    ASSERT_EQ(moving.size(), still.size());

    std::set<std::string> movedNames;
    for (size_t e = 0; e < moving.size(); ++e) {
        EXPECT_EQ(moving[e].worldPosition, still[e].worldPosition) << "enemy " << e;
        EXPECT_EQ(moving[e].worldRotation, still[e].worldRotation) << "enemy " << e;
        ASSERT_EQ(moving[e].parts.size(), still[e].parts.size());
        for (size_t i = 0; i < moving[e].parts.size(); ++i) {
            if (!still[e].parts[i].physics) continue;
            EXPECT_EQ(moving[e].parts[i], still[e].parts[i]) << "enemy " << e << " " << still[e].parts[i].name;
        }
        EXPECT_FALSE(Moved(moving[e], still[e]).empty()) << "enemy " << e << " stands still";
        EXPECT_FALSE(Moved(moving[e], later[e]).empty()) << "enemy " << e << " froze";
        for (const std::string& n : Moved(moving[e], still[e])) movedNames.insert(n);
    }
    // The legs step, the shield and the giant's arms swing, the weapons rise and fall; what
    // sits on the body stays on it.
    for (const char* part : {"Legs", "Shield", "Arm Left", "Fist Right", "Club Look", "Sword"})
        EXPECT_TRUE(movedNames.contains(part)) << part;
    for (const char* part : {"Torso", "Head", "Club", "Helmet", "Cap", "Brow", "Belt"})
        EXPECT_FALSE(movedNames.contains(part)) << part;

    // Neighbours in the spawn order are out of step: their legs stand aside by different amounts.
    auto legsAside = [&](size_t e) {
        for (size_t i = 0; i < moving[e].parts.size(); ++i)
            if (moving[e].parts[i].name == "Legs") return moving[e].parts[i].position.x - still[e].parts[i].position.x;
        return 0.0f;
    };
    for (size_t e = 1; e < moving.size(); ++e) EXPECT_NE(legsAside(e), legsAside(e - 1)) << "enemies " << e - 1 << ", " << e;

    GameManager::instance->GameStart();
    ExpectSame(Now(), stillAtReady, "at READY");
    engine().RunFrames(120);
    ExpectSame(Now(), stillInTheFight, "in the fight");
}

// Every enemy's legs stand aside by its own shift wave, and its weapon rises by the same wave a
// quarter beat later.
TEST_F(EnemiesShiftingOnTheirTiles, LegsFollowTheEnemysWaveAndTheWeaponAQuarterBeatLater) {
    Start(false);
    const std::vector<EnemyPose> still = Now();
    Start(true);
    engine().RunFrames(47);
    const std::vector<EnemyPose> moving = Now();
    const MenuIdleMotion& motion = *engine().FindObject("Scenery")->GetComponent<MenuIdleMotion>();
    const double t = engine().time();
    const float s = motion.shiftSeconds;
    ASSERT_EQ(moving.size(), still.size());
    int weapons = 0;
    for (size_t e = 0; e < moving.size(); ++e) {
        const auto index = static_cast<int32_t>(e);
        for (size_t i = 0; i < moving[e].parts.size(); ++i) {
            const PartPose& now = moving[e].parts[i];
            const vec3 offset = now.position - still[e].parts[i].position;
            if (now.name == "Legs") {
                EXPECT_NEAR(offset.x, motion.shiftAmount * MenuIdleMotion::ShiftWave(index, s, t), 1e-6f) << "enemy " << e;
            } else if (now.name == "Club Look" || now.name == "Sword" || now.name == "Cleaver") {
                const float lifted = motion.weaponLift * MenuIdleMotion::ShiftWave(index, s, t - s / 4.0);
                if (offset.y == 0.0f && lifted != 0.0f) continue;  // a look the enemy does not carry
                EXPECT_NEAR(offset.y, lifted, 1e-6f) << "enemy " << e << " " << now.name;
                ++weapons;
            }
        }
    }
    EXPECT_EQ(weapons, static_cast<int>(moving.size()) - 1) << "every enemy but the giant carries a weapon";
}

// Frame after frame through a long wait, at the usual frame length and at others (a slow frame,
// a short one), every enemy's legs stand aside by its wave at that frame's time.
TEST_F(EnemiesShiftingOnTheirTiles, LegsFollowTheWaveAtEveryFrameWhateverItsLength) {
    Start(false);
    const std::vector<EnemyPose> still = Now();
    Start(true);
    const MenuIdleMotion& motion = *engine().FindObject("Scenery")->GetComponent<MenuIdleMotion>();
    const double usual = 1.0 / 60.0;
    for (int frame = 0; frame < 260; ++frame) {
        const double dt = frame == 100 ? 0.05 : frame >= 150 && frame < 190 ? usual / 2 : usual;
        engine().Frame(dt);
        const std::vector<EnemyPose> moving = Now();
        const double t = engine().time();
        ASSERT_EQ(moving.size(), still.size());
        for (size_t e = 0; e < moving.size(); ++e)
            for (size_t i = 0; i < moving[e].parts.size(); ++i) {
                if (moving[e].parts[i].name != "Legs") continue;
                const float aside = moving[e].parts[i].position.x - still[e].parts[i].position.x;
                const float wave = MenuIdleMotion::ShiftWave(static_cast<int32_t>(e), motion.shiftSeconds, t);
                ASSERT_NEAR(aside, motion.shiftAmount * wave, 1e-6f) << "frame " << frame << ", enemy " << e;
            }
    }
}

// Parts taken away while the level waits: an enemy's first child (the parts after it move up its
// list), another's weapon with the looks it holds, a third one's legs. What is left goes on moving,
// nothing touches what was destroyed, and READY brings back every pose that is left as a level
// without the motion has it after the same losses.
TEST_F(EnemiesShiftingOnTheirTiles, PartsDestroyedWhileWaitingLeaveTheRestMovingAndReadyBringsThemBack) {
    auto takeAway = [&] {
        const std::vector<Ref<SceneObject>>& enemies = ReferenceManager::instance->aiSpawnManager->spawnedAi;
        ASSERT_GE(enemies.size(), 3u);
        engine().Destroy(&enemies[0]->transform().GetChild(0)->object());
        for (Transform* c : enemies[1]->transform().children())
            if (c->object().GetComponent<AiWeaponInfo>()) engine().Destroy(&c->object());
        if (Transform* legs = enemies[2]->transform().Find("Legs")) engine().Destroy(&legs->object());
    };
    Start(false);
    engine().RunFrames(20);
    takeAway();
    engine().RunFrames(27);
    GameManager::instance->GameStart();
    const std::vector<EnemyPose> stillAtReady = Now();

    Start(true);
    engine().RunFrames(20);
    takeAway();
    engine().RunFrames(20);
    const std::vector<EnemyPose> moving = Now();
    engine().RunFrames(7);
    const std::vector<EnemyPose> later = Now();
    ASSERT_GE(moving.size(), 3u);
    for (size_t e = 0; e < 3; ++e) EXPECT_FALSE(Moved(moving[e], later[e]).empty()) << "enemy " << e << " froze";
    GameManager::instance->GameStart();
    ExpectSame(Now(), stillAtReady, "at READY");
}

}  // namespace
}  // namespace mk::game
