// The fight parts of the 27 tower templates as the content builds them: each tower takes hits
// on its root and has the area that keeps its contact list, the area that draws enemies to it
// and the area where they strike it, all meeting only enemies; each shooter has a range inside
// its contact area and fires missiles that fly, strike enemies and leave a burst that goes
// away; each unit's machine releases its shots; and every merge makes a tower at least as
// strong in damage, rate and range, and stronger in one of them.
#include <gtest/gtest.h>

#include "support/shipped_content.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "board/tower_info.h"
#include "combat/missile_impacts.h"
#include "combat/shooting_base.h"
#include "combat/tower_detection.h"
#include "combat/turret_shooting.h"
#include "combat/unit_towers.h"
#include "flow/game_types.h"
#include "flow/tags.h"
#include "platform/animation.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/mesh_renderer.h"
#include "platform/physics.h"
#include "presentation/destroy_item.h"

namespace mk::game {
namespace {

// The scene is read only for its PhysicsSettings: LayersMeet looks up there which layers are kept
// apart.
const char* const kScene = "scenes/gameplay.json";
constexpr int kEnemyLayer = 8;
constexpr int kGroundLayer = 0;
constexpr float kEnemyRadius = 0.4f;  // the enemies' capsule

// Picks the branch each test takes. None expects no ShootingBaseClass at all; Turret and Archer
// are both read through TurretShooter and differ in which part turns; Unit goes through
// UnitAreaDetector and needs an animation to let its shots go.
enum class Shooter { None, Turret, Archer, Unit };

// The stem and level name the template, while shooter and directHit are expectations written by
// hand. They are not read from the content, so a template that changes its kind of missile fails
// here until this table agrees.
struct TowerCase {
    const char* stem;
    Shooter shooter;
    bool directHit;  // its missiles hurt through the "CannonMissile" tag, not by an area
    int level;
};

// Crosses nine kinds with levels 0 to 2, which gives the 27 cases. The level written in the table
// is a filler that the inner loop replaces.
std::vector<TowerCase> AllTowers() {
    const TowerCase kinds[] = {
        {"archers", Shooter::Archer, true, 0},      {"cannon", Shooter::Turret, true, 0},
        {"fireball", Shooter::Turret, false, 0},    {"mage", Shooter::Turret, true, 0},
        {"wall", Shooter::None, false, 0},          {"windfan", Shooter::Turret, false, 0},
        {"knight_unit", Shooter::Unit, true, 0},    {"archer_unit", Shooter::Unit, true, 0},
        {"gunman_unit", Shooter::Unit, true, 0},
    };
    std::vector<TowerCase> out;
    for (const TowerCase& k : kinds)
        for (int level = 0; level < 3; ++level) out.push_back({k.stem, k.shooter, k.directHit, level});
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TowerCase; without it a failing case would be printed as raw bytes.
void PrintTo(const TowerCase& c, std::ostream* os) { *os << c.stem << " level " << c.level; }

// The cannon at level 2 becomes "towers/cannon_2.json".
std::string PathOf(const TowerCase& c) { return std::string("towers/") + c.stem + "_" + std::to_string(c.level) + ".json"; }

// Climbs from the object itself to the top of its tree and compares addresses, so the root counts
// as inside itself and an object of the same name in another tree does not.
bool Inside(const SceneObject& o, const SceneObject& root) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (&t->object() == &root) return true;
    return false;
}

// A collider's radius is in local units, so it is scaled by the largest axis, sign ignored: radius
// 2 under a scale of (1, 3, -1) reaches 6. Every comparison of volumes below uses this value, not
// the raw radius.
float WorldRadius(const SphereCollider& c) {
    const vec3 s = c.object().transform().lossyScale();
    return c.radius * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
}

// Running frames from one attack to the next: the countdown drops by 0.1 a frame, in floats.
int FramesPerShot(float interval) {
    int frames = 0;
    // Repeats the subtraction instead of dividing, so that rounding falls as it does in a running
    // countdown. An interval of 0.25 passes through 0.15 and 0.05 before it drops below zero,
    // which makes 3 frames.
    for (float t = interval; t > 0.0f; t -= 0.1f) ++frames;
    // A zero or negative interval never enters the loop, yet a shot still takes at least one
    // frame.
    return std::max(frames, 1);
}

// What a tower fights with, read from its template.
struct Strength {
    // Zero also means "not found": StrengthOf leaves a field at 0 when the part that holds it is
    // missing. For area that is a normal result, as direct-hit missiles have none.
    float damage = 0, area = 0, interval = 0, range = 0;
};

// The engine and content are static, so all cases of a suite share one load. That holds only as
// long as the tests just read the templates; a test that changed one would change it for the cases
// after it. TowerMerge inherits the same statics, and its suite loads them anew through the
// inherited set-up.
class TowerCombatContent : public ::testing::TestWithParam<TowerCase> {
protected:
    static void SetUpTestSuite() { testing::LoadShippedContent(engine, content, loadProblem); }
    static void TearDownTestSuite() { testing::UnloadShippedContent(engine, content); }
    // A load problem is kept as text and fails every case here. A fatal failure in SetUp also
    // keeps the test body from running, so the bodies can use content without checking it.
    void SetUp() override { ASSERT_EQ(loadProblem, ""); }

    static bool LayersMeet(int a, int b) {
        const SceneObject* scene = content->SceneRoot(kScene);
        const std::vector<PhysicsSettings*> settings = scene ? scene->GetComponentsInChildren<PhysicsSettings>(true)
                                                             : std::vector<PhysicsSettings*>{};
        // Without exactly one PhysicsSettings every pair is said to meet. The checks that want
        // layers kept apart then fail, instead of passing on settings that were never read.
        if (settings.size() != 1) return true;
        // A pair separates its two layers in either order, so both are compared; a pair that is
        // not listed meets.
        for (const LayerPair& p : settings.front()->separateLayers)
            if ((p.a == a && p.b == b) || (p.a == b && p.b == a)) return false;
        return true;
    }
    // The tower's one trigger volume with that tag, or (no tag) the one that keeps its contacts.
    static SceneObject* Volume(const SceneObject& root, const std::string& tag) {
        std::vector<SceneObject*> found;
        for (const SphereCollider* c : root.GetComponentsInChildren<SphereCollider>(true)) {
            SceneObject& o = c->object();
            const bool match = tag.empty() ? o.GetComponent<EnemyDetectArea>() != nullptr : o.CompareTag(tag);
            // The root is left out because the volumes have to be objects of their own below it,
            // each with its own tag and layer.
            if (&o != &root && match) found.push_back(&o);
        }
        // This does not stop the caller: with none found the result is null, and with several it
        // is the first one. Callers have to check for null before they use it.
        EXPECT_EQ(found.size(), 1u) << "volumes tagged '" << tag << "'";
        return found.empty() ? nullptr : found.front();
    }
    // An ASSERT in here leaves only this helper, not the test that called it, so a caller that
    // goes on to use the volume needs its own null check.
    static void ExpectEnemyOnlyTrigger(const SceneObject* volume, const std::string& tag) {
        ASSERT_NE(volume, nullptr);
        SCOPED_TRACE(volume->name());
        if (!tag.empty()) {
            EXPECT_EQ(volume->tag(), tag);
        } else {  // enemies that enter it neither turn to the tower nor strike
            EXPECT_FALSE(volume->CompareTag(Tags::TowerAreaDetector) || volume->CompareTag(Tags::EnemyAttackArea));
        }
        const SphereCollider* sphere = volume->GetComponent<SphereCollider>();
        ASSERT_NE(sphere, nullptr);
        EXPECT_TRUE(sphere->isTrigger);
        EXPECT_TRUE(sphere->enabled());
        EXPECT_GT(WorldRadius(*sphere), 0.0f);
        // Goes through all 32 layers, so meeting the enemies is not enough: meeting any other
        // layer, such as the ground, fails as well.
        for (int layer = 0; layer < 32; ++layer)
            EXPECT_EQ(LayersMeet(volume->layer(), layer), layer == kEnemyLayer) << "layer " << layer;
    }
    // Gathers the numbers from three places: the interval from the shooter, the range from the
    // sphere on the shooter's own object, and damage and area from the missile prefab it pools.
    static Strength StrengthOf(const SceneObject& root) {
        Strength s;
        const std::vector<ShootingBaseClass*> shooters = root.GetComponentsInChildren<ShootingBaseClass>(true);
        // With no shooter, or more than one, there is no single answer, so everything stays 0 and
        // the merge test's checks for values above zero fail.
        if (shooters.size() != 1) return s;
        const ShootingBaseClass& shooter = *shooters.front();
        // The countdown is read through two separate classes, so both casts are tried and the one
        // that fits sets the interval.
        if (const auto* turret = dynamic_cast<const TurretShooter*>(&shooter)) s.interval = turret->countdown();
        if (const auto* unit = dynamic_cast<const UnitAreaDetector*>(&shooter)) s.interval = unit->countdown();
        if (const SphereCollider* range = shooter.object().GetComponent<SphereCollider>()) s.range = WorldRadius(*range);
        if (const SceneObject* missile = shooter.objectToPool.get()) {
            if (const auto* info = missile->GetComponent<MissilesBaseInfoClass>()) s.damage = info->bulletDamage;
            if (const auto* area = missile->GetComponent<AreaMissileDetection>()) s.area = area->explosionAreaRadius;
        }
        return s;
    }

    static Engine* engine;
    static ContentLibrary* content;
    static std::string loadProblem;
};

Engine* TowerCombatContent::engine = nullptr;
ContentLibrary* TowerCombatContent::content = nullptr;
std::string TowerCombatContent::loadProblem;

TEST_P(TowerCombatContent, TakesHitsOnItsRootAndHasItsVolumes) {
    const SceneObject* root = content->Template(PathOf(GetParam()));
    ASSERT_NE(root, nullptr) << PathOf(GetParam());
    EXPECT_NE(root->GetComponent<TowerDetection>(), nullptr);
    ASSERT_NE(root->GetComponent<TowerInfo>(), nullptr);
    const BoxCollider* box = root->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isTrigger) << "enemies would walk into the tower";

    SceneObject* detection = Volume(*root, "");
    SceneObject* area = Volume(*root, Tags::TowerAreaDetector);
    SceneObject* attack = Volume(*root, Tags::EnemyAttackArea);
    ExpectEnemyOnlyTrigger(detection, "");
    ExpectEnemyOnlyTrigger(area, Tags::TowerAreaDetector);
    ExpectEnemyOnlyTrigger(attack, Tags::EnemyAttackArea);
    // The helper's failures are already recorded but did not end this test, so it has to stop
    // before the missing volume is used below.
    if (!detection || !area || !attack) return;
    // Compared as two booleans, this works both ways: the wall must have the detector and every
    // shooting tower must be without it.
    EXPECT_EQ(area->GetComponent<WallAeraDetector>() != nullptr, GetParam().shooter == Shooter::None);

    // An enemy that enters the tower area turns to look at that object: it stands on the ground.
    EXPECT_NEAR(area->transform().position().y, root->transform().position().y, 1e-4f) << "enemies would tilt";
    // An enemy pressed against the box, even at a corner, stands inside the attack area, and it
    // came through the tower area first.
    const vec3 half = box->size * glm::abs(root->transform().lossyScale()) * 0.5f;
    // The farthest point of the box on the ground plane, measured from the root. For a centred box
    // with half sizes of 0.5 it is about 0.71, so a reach of 0.6 would cover the sides and still
    // miss an enemy at the corner.
    const float corner = std::hypot(std::abs(box->center.x) + half.x, std::abs(box->center.z) + half.z);
    const float attackReach = WorldRadius(*attack->GetComponent<SphereCollider>());
    EXPECT_GT(attackReach, corner) << "an enemy at the tower's corner could not strike it";
    // An enemy's capsule touches the attack area while its centre is still one radius outside.
    // With a reach of 2 the tower area must therefore exceed 2.4, or the enemy could meet the
    // inner area first.
    EXPECT_GT(WorldRadius(*area->GetComponent<SphereCollider>()), attackReach + kEnemyRadius);
}

TEST_P(TowerCombatContent, ShootsMissilesThatStrikeEnemiesAndLeaveABurst) {
    const TowerCase& c = GetParam();
    const SceneObject* root = content->Template(PathOf(c));
    ASSERT_NE(root, nullptr);
    const std::vector<ShootingBaseClass*> shooters = root->GetComponentsInChildren<ShootingBaseClass>(true);
    // For a wall the absence of any shooter is the whole check; the rest would have nothing to
    // read.
    if (c.shooter == Shooter::None) {
        EXPECT_TRUE(shooters.empty());
        return;
    }
    ASSERT_EQ(shooters.size(), 1u);
    const ShootingBaseClass& shooter = *shooters.front();
    SceneObject& range = shooter.object();
    // The shooter's own object doubles as its range volume. The empty tag makes the helper check
    // that it carries neither of the two tags enemies react to.
    ExpectEnemyOnlyTrigger(&range, "");
    // A shooter starts on an enemy's entry into its range and stops while the contact list is
    // empty; the list takes an enemy one physics step after it enters the detection area, which
    // must therefore reach further.
    const SceneObject* detection = Volume(*root, "");
    ASSERT_NE(detection, nullptr);
    EXPECT_NE(detection, &range) << "an enemy entering the range is not yet on the list";
    EXPECT_GT(WorldRadius(*detection->GetComponent<SphereCollider>()), WorldRadius(*range.GetComponent<SphereCollider>()))
        << "an enemy reaches the range before the list holds it";
    EXPECT_GT(shooter.amountToPool, 0);
    EXPECT_GT(shooter.speed, 0.0f);
    ASSERT_NE(shooter.missileSpawnPosition.get(), nullptr);
    // A spawn point outside the tower's own tree would not move along when the tower is put on a
    // tile.
    EXPECT_TRUE(Inside(*shooter.missileSpawnPosition, *root));

    const SceneObject* missile = shooter.objectToPool.get();
    ASSERT_NE(missile, nullptr);
    SCOPED_TRACE(missile->name());
    const Rigidbody* body = missile->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->isKinematic);
    EXPECT_FALSE(body->useGravity) << "aimed along a straight line, a falling shot lands short";
    EXPECT_GT(body->mass, 0.0f);
    const SphereCollider* ball = missile->GetComponent<SphereCollider>();
    ASSERT_NE(ball, nullptr) << "the collider belongs on the body's own object";
    EXPECT_FALSE(ball->isTrigger) << "a trigger missile never collides";
    EXPECT_TRUE(LayersMeet(missile->layer(), kEnemyLayer));
    EXPECT_TRUE(LayersMeet(missile->layer(), kGroundLayer)) << "a miss would fly on under the board";
    EXPECT_FALSE(LayersMeet(missile->layer(), root->layer())) << "it would strike the tower it leaves";
    EXPECT_FALSE(LayersMeet(missile->layer(), range.layer())) << "it would strike tower volumes";
    EXPECT_FALSE(missile->GetComponentsInChildren<MeshRenderer>(true).empty()) << "it cannot be seen";

    const MissilesBaseInfoClass* info = missile->GetComponent<MissilesBaseInfoClass>();
    ASSERT_NE(info, nullptr);
    EXPECT_GT(info->bulletDamage, 0.0f);
    const auto* area = missile->GetComponent<AreaMissileDetection>();
    // Together with the tag check below this makes the two ways of hurting exclusive: fireball and
    // windfan missiles need the area and must lack the tag, the others need the tag and must lack
    // the area.
    EXPECT_EQ(area == nullptr, c.directHit);
    if (area) {
        EXPECT_GT(area->explosionAreaRadius, 0.0f);
    }
    EXPECT_EQ(missile->CompareTag(Tags::CannonMissile), c.directHit) << "enemies take direct hits by this tag";
    if (std::string(c.stem) == "knight_unit") {
        EXPECT_NE(missile->GetComponent<KnightSwordSlashDetection>(), nullptr);
    }

    const SceneObject* burst = info->explosionPrefab.get();
    ASSERT_NE(burst, nullptr) << "strikes leave nothing to see";
    EXPECT_NE(burst->GetComponent<DestroyItem>(), nullptr) << "the burst would stay for good";
    EXPECT_TRUE(burst->GetComponentsInChildren<Collider>(true).empty()) << "the burst would get in the way";
    EXPECT_FALSE(burst->GetComponentsInChildren<MeshRenderer>(true).empty());
}

TEST_P(TowerCombatContent, AimsWithAPartOfItsLookOrReleasesShotsFromItsUnitsAnimation) {
    const TowerCase& c = GetParam();
    const SceneObject* root = content->Template(PathOf(c));
    ASSERT_NE(root, nullptr);
    // The look is the child named "Model". The parts that turn or play an animation must lie under
    // it, so renaming that child in a template fails all kinds, the wall included.
    const Transform* look = root->transform().Find("Model");
    ASSERT_NE(look, nullptr);
    const SceneObject& model = look->object();
    if (c.shooter == Shooter::Turret || c.shooter == Shooter::Archer) {
        const auto* turret = root->GetComponentInChildren<TurretShooter>(true);
        ASSERT_NE(turret, nullptr);
        const SceneObject* part = c.shooter == Shooter::Turret
                                      ? static_cast<const TowerShootingHandler*>(turret)->cannon.get()
                                      : static_cast<const ArcherShootingHandler*>(turret)->archerOnTower.get();
        ASSERT_NE(part, nullptr) << "nothing turns toward the target";
        EXPECT_TRUE(Inside(*part, model)) << "the turned part is not part of the look";
        EXPECT_EQ(c.shooter == Shooter::Archer, dynamic_cast<const ArcherShootingHandler*>(turret) != nullptr);
    }
    // Turrets, archers and walls are done here; what follows concerns only towers whose shots come
    // from an animation clip.
    if (c.shooter != Shooter::Unit) return;

    const UnitAreaDetector* unit = root->GetComponentInChildren<UnitAreaDetector>(true);
    ASSERT_NE(unit, nullptr);
    const Animator* anim = unit->anim.get();
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(Inside(anim->object(), model)) << "the animated figure is not part of the look";
    const TowerUnitShootEventHandler* shots = anim->object().GetComponent<TowerUnitShootEventHandler>();
    ASSERT_NE(shots, nullptr) << "the clip's shot events reach nobody";
    // The handler must point back to the very detector found in this tower; with any other, the
    // clip's "Shoot" event would reach the wrong shooter.
    EXPECT_EQ(shots->unitAreaDetector.get(), unit);

    const AnimatorController* machine = anim->controller.get();
    ASSERT_NE(machine, nullptr);
    const AnimatorParameter* attack = machine->FindParameter("Attack");
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->kind, AnimatorParameterKind::Trigger);
    const AnimatorState* start = machine->FindState(machine->defaultState);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->name, "Idle");
    const AnimatorState* swing = machine->FindState("Attack");
    ASSERT_NE(swing, nullptr);
    std::vector<std::string> events;
    // Events are gathered in the order the clip lists them and compared as a whole list, so a
    // missing, additional or swapped event fails. For the knight this puts "Shoot" between the
    // enabling and the disabling event.
    for (const AnimationEvent& e : swing->clip.events) {
        EXPECT_LE(e.time, swing->clip.length) << e.method << " comes after the clip's end";
        events.push_back(e.method);
    }
    const bool knight = std::string(c.stem) == "knight_unit";
    const std::vector<std::string> expected = knight ? std::vector<std::string>{"AttackEnable", "Shoot", "AttackDisable"}
                                                     : std::vector<std::string>{"Shoot"};
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(swing->clip.loop);
    // Asked for again while it still plays, an attack would come late.
    EXPECT_LT(swing->clip.length, FramesPerShot(unit->countdown()) / 60.0f) << "the swing outlasts the interval";
    bool backToIdle = false;
    // The clip does not loop, so the way back has to be a transition taken at its end; one such
    // transition among all of them is enough.
    for (const AnimatorTransition& t : machine->transitions) backToIdle = backToIdle || (t.from == "Attack" && t.to == "Idle" && t.atEnd);
    EXPECT_TRUE(backToIdle);

    if (knight) {
        const KnightSwordEventHandler* sword = anim->object().GetComponent<KnightSwordEventHandler>();
        ASSERT_NE(sword, nullptr);
        const Collider* blade = sword->weaponObj.get();
        ASSERT_NE(blade, nullptr);
        EXPECT_TRUE(Inside(blade->object(), *root));
        EXPECT_TRUE(blade->isTrigger);
        EXPECT_FALSE(blade->enabled()) << "the sword is switched on only during a swing";
    }

    const SceneObject* ragdoll = unit->ragdoll.get();
    ASSERT_NE(ragdoll, nullptr);
    EXPECT_NE(ragdoll->GetComponent<DestroyItem>(), nullptr) << "the fallen unit would stay for good";
    int bones = 0;
    // Each body needs a collider on its own object and a layer that meets the ground, or that bone
    // would drop out of sight while the others stay.
    for (const Rigidbody* b : ragdoll->GetComponentsInChildren<Rigidbody>(true)) {
        SCOPED_TRACE(b->object().name());
        EXPECT_FALSE(b->isKinematic);
        EXPECT_NE(b->object().GetComponent<Collider>(), nullptr);
        EXPECT_TRUE(LayersMeet(b->object().layer(), kGroundLayer)) << "it would fall through the ground";
        ++bones;
    }
    // Rejects a ragdoll of one piece, and also one without bodies, for which the loop above would
    // have checked nothing.
    EXPECT_GT(bones, 1);
}

// The merged towers: every shooting kind at levels 1 and 2, each beside the level below it.
class TowerMerge : public TowerCombatContent {};

// Level 0 has no level below to compare with and walls have no shooting strength, which leaves 8
// kinds at 2 levels, 16 cases.
std::vector<TowerCase> MergedShooters() {
    std::vector<TowerCase> out;
    for (const TowerCase& c : AllTowers())
        if (c.shooter != Shooter::None && c.level > 0) out.push_back(c);
    return out;
}

TEST_P(TowerMerge, NeverWeakensAndAlwaysStrengthensTheTower) {
    const TowerCase& c = GetParam();
    TowerCase below = c;
    below.level -= 1;
    const SceneObject* lower = content->Template(PathOf(below));
    const SceneObject* upper = content->Template(PathOf(c));
    ASSERT_TRUE(lower && upper);
    ASSERT_TRUE(lower->GetComponent<TowerInfo>() && lower->GetComponent<TowerInfo>()->towerInfoContainer.get());
    // Compares addresses, not names: the lower tower must lead to the same template object the
    // library returns for the next level's path.
    EXPECT_EQ(lower->GetComponent<TowerInfo>()->towerInfoContainer->upgradedTower.get(), upper);
    const Strength a = StrengthOf(*lower);
    const Strength b = StrengthOf(*upper);
    // Guards against a comparison of nothing: if the lower tower's values were missing they would
    // be 0, and "at least as much" would hold for damage and range whatever the upper tower has.
    ASSERT_GT(a.damage, 0.0f);
    ASSERT_GT(a.interval, 0.0f);
    ASSERT_GT(a.range, 0.0f);
    EXPECT_GE(b.damage, a.damage);
    EXPECT_GE(b.area, a.area);
    // The direction is reversed here, since a shorter interval means faster fire.
    EXPECT_LE(b.interval, a.interval);
    EXPECT_GE(b.range, a.range);
    // The rate counts as better only if it saves a whole frame. Going from 0.25 to 0.22 takes 3
    // frames either way, so that change alone would not make the merge stronger.
    const bool stronger = b.damage > a.damage || b.area > a.area || FramesPerShot(b.interval) < FramesPerShot(a.interval) ||
                          b.range > a.range;
    EXPECT_TRUE(stronger) << "a merge the player cannot feel";
}

// GoogleTest accepts only letters, digits and underscores in these names and wants each to be
// unique; stem and level give both, as in "cannon_2".
std::string TowerName(const ::testing::TestParamInfo<TowerCase>& info) {
    return std::string(info.param.stem) + "_" + std::to_string(info.param.level);
}

INSTANTIATE_TEST_SUITE_P(EveryTower, TowerCombatContent, ::testing::ValuesIn(AllTowers()), TowerName);
INSTANTIATE_TEST_SUITE_P(EveryMerge, TowerMerge, ::testing::ValuesIn(MergedShooters()), TowerName);

}  // namespace
}  // namespace mk::game
