// The board's records: the list of live towers, the tile highlight, the kinds' names, the
// content rules of towers, the picker and the hand, and the simpler single-tower drag.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "board/tile_material_handler_with_raycast.h"
#include "board/tower_runtime_movement.h"
#include "board_scene.h"
#include "platform/content.h"
#include "platform/content_rules.h"

namespace mk::game {
namespace {

using testing::BoardScene;

// Checks board bookkeeping by changing a small scene and reading the results back, and checks
// content rules by loading JSON held in strings. The scene tests stand towers or trigger sensors
// on tiles, then compare the tower list, the tile flags and the renderers' materials. The list and
// the flags must be right as soon as SetActive returns, while sensors and drags need frames to run
// before their effects can be read. The content tests compare complete problem texts, so a
// reworded message fails them too.
class RecordsTest : public BoardScene {};

// The list keeps the order in which towers came onto the board, not their tile order. With first,
// second, third standing, switching first off and on again gives second, third, first: it loses
// its old place and is appended, not added twice.
TEST_F(RecordsTest, ATowerBackOnTheBoardIsListedOnceAtTheEnd) {
    TowerInfo* first = Stand(cannon[0], 0, 0);
    TowerInfo* second = Stand(archers[0], 0, 1);
    TowerInfo* third = Stand(cannon[1], 0, 2);
    // Builds a new vector of plain pointers at each call, so every check reads the list as it is
    // at that moment and not an earlier copy.
    auto listed = [&] {
        std::vector<TowerInfo*> out;
        for (const Ref<TowerInfo>& t : levels->spawnedTowers) out.push_back(t.get());
        return out;
    };
    ASSERT_EQ(listed(), (std::vector<TowerInfo*>{first, second, third}));
    // No frame runs between this call and the checks, so both the list entry and the tile's flag
    // have to change inside SetActive itself.
    first->object().SetActive(false);
    EXPECT_EQ(listed(), (std::vector<TowerInfo*>{second, third}));
    EXPECT_FALSE(Tile(0, 0)->ispicked) << "a tower that leaves the board frees its tile";
    first->object().SetActive(true);
    EXPECT_EQ(listed(), (std::vector<TowerInfo*>{second, third, first}));
    EXPECT_TRUE(Tile(0, 0)->ispicked);
}

// The handler has one slot, tileStartMat, for the material it will put back, and entering a tile
// overwrites it. The sensor goes over A, then over A and B, then B alone, then neither, so the
// slot holds a, then b, and both exits hand out b.
TEST_F(RecordsTest, TheHighlightRemembersTheLastTileEntered) {
    auto material = [&](float shade) {
        auto m = std::make_unique<Material>();
        m->color = vec4(shade, shade, shade, 1);
        // The plain pointer is taken before the move, which empties m. The fixture's assets list
        // then owns the material, so it outlives this lambda while renderers and the handler refer
        // to it.
        Material* raw = m.get();
        assets.push_back(std::move(m));
        return raw;
    };
    Material* highlight = material(1.0f);
    Material* a = material(0.2f);
    Material* b = material(0.4f);
    MeshRenderer* tileA = Tile(1, 0)->object().GetComponent<MeshRenderer>();
    MeshRenderer* tileB = Tile(1, 1)->object().GetComponent<MeshRenderer>();
    tileA->material = a;
    tileB->material = b;

    SceneObject* sensor = engine->CreateObject("Sensor");
    auto* sphere = sensor->AddComponent<SphereCollider>();
    sphere->isTrigger = true;
    // The radius decides which tiles are touched. At x = -1.0 the sphere spans -1.3 to -0.7 and
    // reaches both A, centred at -2, and B, centred at 0; at x = 0 it spans -0.3 to 0.3 and has
    // left A.
    sphere->radius = 0.3f;
    sensor->AddComponent<Rigidbody>()->isKinematic = true;
    auto* handler = sensor->AddComponent<TileMaterialHandlerWithRaycast>();
    // Assigned before the first frame runs, so the handler already has a highlight to show when
    // the sensor enters its first tile.
    handler->tileNewMat = highlight;

    sensor->transform().SetPosition({-2, 0, 0});  // over A
    engine->RunFrames(4);
    EXPECT_EQ(tileA->material.get(), highlight);
    EXPECT_EQ(handler->tileStartMat.get(), a);
    sensor->transform().SetPosition({-1.0f, 0, 0});  // over A and B at once
    // B is entered while A is still lit. This is the step that replaces a with b in the slot, so
    // it has to be a stop of its own: a jump straight from A to B would not test the overlap.
    engine->RunFrames(4);
    EXPECT_EQ(tileB->material.get(), highlight);
    EXPECT_EQ(handler->tileStartMat.get(), b);
    sensor->transform().SetPosition({0, 0, 0});  // leaves A
    engine->RunFrames(4);
    EXPECT_EQ(tileA->material.get(), b) << "A gets the material remembered from B";
    sensor->transform().SetPosition({7, 0, 0});  // leaves B
    engine->RunFrames(4);
    // The slot still holds b from the entry into B, so here the last exit gives the tile back the
    // material it started with.
    EXPECT_EQ(tileB->material.get(), b);
}

// Two towers on one tile (a merge-drop waiting for its merge), each with a sensor: however the
// two leave (deactivated by the merge, or moved away), the tile ends with its own material.
TEST_F(RecordsTest, ATileLitByTwoSensorsGoesBackToItsOwnMaterial) {
    struct Case {
        const char* name;
        bool firstMoves;   // the first sensor moves away; else it is deactivated
        bool secondMoves;  // likewise the second, after the first
    };
    for (const Case c : {Case{"both deactivated", false, false}, Case{"the first moved, the second deactivated", true, false},
                         Case{"the first deactivated, the second moved", false, true}}) {
        // Runs each case in both leaving orders, six passes in all, because the sensor that lit
        // the tile first need not be the first to go.
        for (const bool secondFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (secondFirst ? ", the later one first" : ""));
            // The two materials made below belong to this pass and are destroyed at its end, so
            // each pass builds the board again and hands the new ones to its tile and sensors.
            Build({});
            auto own = std::make_unique<Material>();
            auto highlight = std::make_unique<Material>();
            MeshRenderer* tile = Tile(1, 1)->object().GetComponent<MeshRenderer>();
            tile->material = own.get();
            // Runs frames before returning, so First has lit the tile before Second exists. Second
            // therefore enters a tile that already shows the highlight, and must not end up
            // putting that highlight back as if it were the tile's own material.
            auto sensor = [&](const std::string& name) {
                SceneObject* s = engine->CreateObject(name);
                s->AddComponent<SphereCollider>()->isTrigger = true;
                s->AddComponent<Rigidbody>()->isKinematic = true;
                s->AddComponent<TileMaterialHandlerWithRaycast>()->tileNewMat = highlight.get();
                s->transform().SetPosition({0, 0, 0});
                engine->RunFrames(4);
                return s;
            };
            SceneObject* first = sensor("First");
            SceneObject* second = sensor("Second");
            ASSERT_EQ(tile->material.get(), highlight.get());
            // Takes one sensor away and lets the frames pass before the next one goes, so the two
            // departures are never handled together.
            auto leave = [&](SceneObject* s, bool moves) {
                if (moves)
                    s->transform().SetPosition({7, 0, 0});
                else
                    s->SetActive(false);
                engine->RunFrames(4);
            };
            // The flags belong to the sensors, not to the order of leaving. For the case with the
            // first moved and the second deactivated, secondFirst means that Second is deactivated
            // here and First is moved on the next line.
            leave(secondFirst ? second : first, secondFirst ? c.secondMoves : c.firstMoves);
            leave(secondFirst ? first : second, secondFirst ? c.firstMoves : c.secondMoves);
            EXPECT_EQ(tile->material.get(), own.get());
        }
    }
}

TEST(TowerTypeNames, EachKindIsNamedExactlyAsItsStoredKeys) {
    // The order of the rows is part of the test, since a row's index is the number its kind must
    // have: Archers is 0, KnightUnit 6, GunManUnit 8. A kind inserted in the middle would shift
    // the later ones and fail.
    const std::pair<TowerType, const char*> names[] = {
        {TowerType::Archers, "Archers"},      {TowerType::Cannon, "Cannon"},         {TowerType::Fireball, "Fireball"},
        {TowerType::Mage, "Mage"},            {TowerType::Wall, "Wall"},             {TowerType::Windfan, "Windfan"},
        {TowerType::KnightUnit, "KnightUnit"}, {TowerType::ArcherUnit, "ArcherUnit"}, {TowerType::GunManUnit, "GunManUnit"},
    };
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(TowerTypeName(names[i].first), names[i].second);
        EXPECT_EQ(static_cast<int>(names[i].first), static_cast<int>(i)) << "stored as its position";
    }
    // 9 is one past the last kind; a value outside the table gives an empty name.
    EXPECT_EQ(TowerTypeName(static_cast<TowerType>(9)), "");
}

// Content rules on small files: a tower kind at three levels, and the parts a rule looks at.
class BoardContentRules : public ::testing::Test {
protected:
    // The JSON names components and assets by type, so the game's types have to be registered
    // before a file is loaded.
    void SetUp() override { RegisterGameTypes(); }
    // Fills in the default chain around a case's own files, loads everything and returns the
    // problems as text. The map is taken by value because the defaults are added to it.
    std::vector<std::string> Check(std::map<std::string, std::string> files) {
        for (int lv = 0; lv < 3; ++lv) {
            const std::string n = std::to_string(lv);
            // try_emplace leaves a file supplied by the case alone, so a case replaces just what
            // it wants to spoil. By default k0 upgrades to t1.json, k1 to t2.json, and k2, the top
            // level, names no upgrade.
            files.try_emplace("k" + n + ".json", R"({"asset": "TowerInfoScriptableObj", "fields": {"type": "Cannon",
                "PlayerLevel": )" + n + (lv < 2 ? R"(, "upgradedTower": "t)" + std::to_string(lv + 1) + R"(.json")" : "") +
                                                     "}}");
            files.try_emplace("t" + n + ".json", Tower("k" + n + ".json"));
        }
        std::vector<ContentProblem> problems;
        auto content = ContentLibrary::LoadFiles(engine, files, problems);
        // Adds to the vector that loading has already used, so a file that fails to load also
        // shows up as an unexpected problem.
        CheckContentRules(*content, problems);
        std::vector<std::string> out;
        for (const auto& p : problems) out.push_back(p.ToString());
        return out;
    }
    // Writes a tower template whose parts can be spoiled one by one: an empty asset becomes null,
    // another tag replaces "Tower", and trigger = false leaves the root without its merge child.
    static std::string Tower(const std::string& asset, const std::string& tag = "Tower", bool trigger = true) {
        return R"({"template": {"id": "root", "tag": ")" + tag + R"(", "components": [
            {"type": "TowerInfo", "towerInfoContainer": )" + (asset.empty() ? "null" : "\"" + asset + "\"") + R"(},
            {"type": "BoxCollider"}], "children": [)" +
               (trigger ? R"({"id": "m", "tag": "MergeTrigger", "components": [{"type": "TowerMergeHandler"}]})" : "") +
               "]}}";
    }
    Engine engine;
};

// One spoiled file can be reported in more than one place, because a rule looks at the upgrade
// link as well as at the tower. Making k1 a Mage breaks the link from t0 into it and the link from
// it to t2, hence two problems; k0 skipping to t2 breaks one link, as t1 to t2 still fits.
TEST_F(BoardContentRules, TowersPickerAndHandButtonsThatWouldBreakTheBoardAreNamed) {
    struct Case {
        const char* name;
        // Files that replace defaults of the same name or are added to them; empty means the plain
        // chain.
        std::map<std::string, std::string> files;
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {"a sound chain", {}, {}},
        {"no data asset", {{"t1.json", Tower("")}},
         {"t1.json:/template/components/0/towerInfoContainer: names no tower data asset, so the tower has no kind or "
          "level",
          "t0.json:/template/components/0/towerInfoContainer: 'k0.json' upgrades to 't1.json', which is not a tower "
          "template with a data asset"}},
        {"an upgrade to another kind",
         {{"k1.json", R"({"asset": "TowerInfoScriptableObj", "fields": {"type": "Mage", "PlayerLevel": 1,
             "upgradedTower": "t2.json"}})"}},
         {"t0.json:/template/components/0/towerInfoContainer: 'k0.json' upgrades to 't1.json', a Mage at level 1; a "
          "merge must make a Cannon at level 1",
          "t1.json:/template/components/0/towerInfoContainer: 'k1.json' upgrades to 't2.json', a Cannon at level 2; a "
          "merge must make a Mage at level 2"}},
        {"an upgrade that skips a level",
         {{"k0.json", R"({"asset": "TowerInfoScriptableObj", "fields": {"type": "Cannon", "PlayerLevel": 0,
             "upgradedTower": "t2.json"}})"}},
         {"t0.json:/template/components/0/towerInfoContainer: 'k0.json' upgrades to 't2.json', a Cannon at level 2; a "
          "merge must make a Cannon at level 1"}},
        {"no upgrade below the top",
         {{"k1.json", R"({"asset": "TowerInfoScriptableObj", "fields": {"type": "Cannon", "PlayerLevel": 1}})"}},
         {"t1.json:/template/components/0/towerInfoContainer: 'k1.json' names no upgradedTower, so two of these "
          "towers can never merge"}},
        {"a level past the top",
         {{"k2.json", R"({"asset": "TowerInfoScriptableObj", "fields": {"type": "Cannon", "PlayerLevel": 3}})"}},
         {"t1.json:/template/components/0/towerInfoContainer: 'k1.json' upgrades to 't2.json', a Cannon at level 3; a "
          "merge must make a Cannon at level 2",
          "t2.json:/template/components/0/towerInfoContainer: 'k2.json' has PlayerLevel 3; tower levels run from 0 to 2"}},
        {"a root without the tag, and no merge trigger", {{"t2.json", Tower("k2.json", "Untagged", false)}},
         {"t2.json:/template/components/0: a tower's root must be tagged \"Tower\" (it is \"Untagged\"), or the hand and "
          "the picker never find it",
          "t2.json:/template/components/0: the tower carries no merge trigger (a TowerMergeHandler on a child tagged "
          "\"MergeTrigger\"), so it can never merge"}},
        {"a picker listing a level-1 tower and nothing",
         {{"p.json", R"({"template": {"id": "p", "components": [{"type": "TowerPickerManager",
             "towerToSelect": ["t0.json", "t1.json", null]}]}})"}},
         {"p.json:/template/components/0/towerToSelect/1: 't1.json' is a level-1 tower; the hand places level-0 towers",
          "p.json:/template/components/0/towerToSelect/2: names no tower template, so its hand button places nothing"}},
        {"a hand button whose picture sits deeper",
         {{"h.json", R"({"template": {"id": "b", "components": [{"type": "UIRect"}, {"type": "ButtonHandler",
             "pickedImage": "#pic"}], "children": [{"id": "frame", "components": [{"type": "UIRect"}],
             "children": [{"id": "pic", "name": "Picture", "components": [{"type": "UIRect"}]}]}]}})"}},
         {"h.json:/template/components/1/pickedImage: the picture 'Picture' must sit directly inside its hand button, "
          "where it goes back to"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> want = c.problems;
        std::vector<std::string> got = Check(c.files);
        // Both sides are sorted because the order of reports is not part of the rules. A missing,
        // extra or repeated report still makes the vectors differ.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

class RuntimeMovementTest : public BoardScene {};

// The component reacts to a press on a tower other than its own: the pressed one carries no
// component and stays put, while both carriers gather at the same point under the pointer.
TEST_F(RuntimeMovementTest, PressingAnyTowerMakesEveryCarrierFollowThePointerUntilTheRelease) {
    // Switches off the normal picker, so the press and drag are left to the component under test.
    picker->object().SetActive(false);
    TowerInfo* a = Stand(cannon[0], 0, 0);
    TowerInfo* b = Stand(archers[0], 0, 2);
    Stand(cannon[1], 2, 1);  // carries none
    for (TowerInfo* t : {a, b}) {
        auto* move = t->object().AddComponent<TowerRuntimeMovement>();
        // These are masks, so the layer number is turned into a bit; the plain number would select
        // other layers.
        move->towerLayer = 1 << kTowerLayer;
        move->dragLayer = 1 << kTileLayer;
    }
    engine->RunFrames(2);
    // Lies 0.5 from the centre of the middle tile, ten times the tolerance used below, so a tower
    // that snapped to the tile could not pass.
    const vec3 to = {0.3f, 0.0f, 0.4f};
    // There is no release yet: the checks that follow look at a drag in progress.
    pointer->Press(ScreenOfTowerOn(2, 1)).MoveTo(ScreenOf(to), 6);
    Play(0);
    for (TowerInfo* t : {a, b}) {
        EXPECT_LT(glm::distance(t->transform().position(), vec3(to.x, 0, to.z)), 0.05f);
        EXPECT_TRUE(t->ispicked);
    }
    EXPECT_LT(glm::distance(TowerOn(2, 1)->transform().position(), TilePosition(2, 1)), 1e-4f);
    EXPECT_TRUE(engine->log().Contains("Cannon 1", LogLevel::Error)) << "the pressed object's name";
    // The pointer goes on well over 2 units after the release, so a carrier that still followed it
    // would miss the old point by far.
    pointer->Release().MoveTo(ScreenOf({2, 0, 2}), 4);
    Play(0);
    EXPECT_LT(glm::distance(a->transform().position(), vec3(to.x, 0, to.z)), 0.05f) << "no snap, no more following";
    // The tower now stands in the middle of the board yet still names the tile it was first stood
    // on, so this drag moves the transform without moving the record.
    EXPECT_EQ(a->connectedTile.get(), Tile(0, 0)) << "the records are not its business";
}

}  // namespace
}  // namespace mk::game
