// Spawning a level's enemies: one enemy per tile, entries in order, counts, and what happens
// when a level's data runs out of free tiles; plus the level's content rule that rejects such
// levels and enemy entries that name no enemy.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "platform/camera.h"
#include "platform/content.h"
#include "platform/content_rules.h"
#include "support/game_scene.h"

namespace mk::game {
namespace {

// Builds a level by hand: tiles and entries are added first, then the first engine frame runs the
// spawner over them. The level's own tile list shrinks as tiles are drawn, so the fixture keeps a
// second list of all tiles for comparison afterwards.
class SpawnTest : public testing::GameScene {
protected:
    // A spawn tile with its spawn point, listed in the level.
    EnemySpawnTileInfo* AddTile(const vec3& position, float yaw, bool listed = true) {
        // The counter is raised before it is used, so the first tile is "Tile 1", the name that a
        // log check below looks for.
        SceneObject* tileObject = engine->CreateObject("Tile " + std::to_string(++tileCount), &level->object());
        tileObject->transform().SetPosition(position);
        SceneObject* point = engine->CreateObject("Spawn Point", tileObject);
        // Raised by 0.1 and turned by the yaw, so an enemy placed at the tile's own position
        // instead of its spawn point is noticed.
        point->transform().SetLocalPosition({0, 0.1f, 0});
        point->transform().SetEulerAngles({0, yaw, 0});
        auto* tile = tileObject->AddComponent<EnemySpawnTileInfo>();
        tile->spawnPos = point;
        // An unlisted tile exists in the scene and in the fixture's list, but the level does not
        // know it.
        if (listed) level->allAiSpawnTiles.emplace_back(tile);
        tiles.push_back(tile);
        return tile;
    }
    SceneObject* Prefab(const std::string& name) { return engine->CreateTemplateObject(name); }
    void AddEntry(SceneObject* prefab, int32_t count) {
        AiSpawnValues v;
        v.NoEnemy = count;
        v.prefab = prefab;
        level->AiValues.push_back(v);
    }
    // Counts only lines of level Error, so ordinary log output cannot upset the expected numbers.
    int ErrorLines() const {
        int n = 0;
        for (const auto& line : engine->log().Lines()) n += line.level == LogLevel::Error ? 1 : 0;
        return n;
    }

    // Neither this counter nor the tile list is reset by the inherited SetUp. A test that calls
    // SetUp again must clear what it relies on, or the list keeps pointers to tiles of the
    // previous scene.
    int tileCount = 0;
    std::vector<EnemySpawnTileInfo*> tiles;
};

// The number placed is the smaller of the sum of the entries and the number of tiles; the table
// covers zero, fewer, equal and more enemies than tiles.
struct CountCase {
    const char* name;
    std::vector<int32_t> entries;
    int tiles;
    int spawned;  // enemies placed
};

TEST_F(SpawnTest, SpawnsEveryCountedEnemyWhileTilesLastAndCountsThemAll) {
    const CountCase cases[] = {
        {"no entries", {}, 3, 0},
        {"an entry of 0", {0}, 3, 0},
        {"fewer enemies than tiles", {2}, 4, 2},
        {"exactly as many as tiles", {2, 3}, 5, 5},
        {"one more than tiles", {3, 2}, 4, 4},
        {"no tiles at all", {2}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        tiles.clear();
        for (int i = 0; i < c.tiles; ++i) AddTile({2.0f * i, 0, 10}, 180);
        int32_t total = 0;
        // One statement adds the entry and sums its count, so total is the number asked for,
        // including enemies that will find no tile.
        for (int32_t n : c.entries) AddEntry(Prefab("Enemy"), n), total += n;
        engine->Frame();

        // The level total counts enemies asked for, not enemies placed. With entries 3 and 2 on 4
        // tiles it is 5, while 4 enemies stand, no tile remains in the list and one error is
        // logged.
        EXPECT_EQ(levels->totalEnemies, total);
        EXPECT_EQ(spawner->spawnedAi.size(), static_cast<size_t>(c.spawned));
        EXPECT_EQ(spawner->spawnedAiCount, c.spawned);
        EXPECT_EQ(level->allAiSpawnTiles.size(), static_cast<size_t>(c.tiles - c.spawned));
        // Each draw that found no tile says so, naming the level; the others log nothing.
        EXPECT_EQ(ErrorLines(), total - c.spawned);
        if (total > c.spawned) {
            EXPECT_TRUE(engine->log().Contains("level 'Test Level'", LogLevel::Error));
        }
    }
}

// Six tiles for four enemies leave two over, so both sides can be checked: the tiles taken and the
// ones that must remain untouched.
TEST_F(SpawnTest, EveryEnemyStandsOnItsOwnTileAtItsSpawnPointAsAChildOfTheSpawner) {
    const float yaws[] = {0, 90, 180, 270, 45, 135};
    for (int i = 0; i < 6; ++i) AddTile({3.0f * i - 7, 0, 10}, yaws[i]);
    AddEntry(Prefab("Enemy"), 4);
    engine->Frame();

    ASSERT_EQ(spawner->spawnedAi.size(), 4u);
    std::set<EnemySpawnTileInfo*> used;
    for (const auto& ref : spawner->spawnedAi) {
        SceneObject* enemy = ref.get();
        // Stops the test here, because the lines below dereference the enemy.
        ASSERT_NE(enemy, nullptr);
        EXPECT_TRUE(enemy->activeInHierarchy());
        EXPECT_EQ(enemy->transform().parent(), &spawner->transform());
        // Finds the enemy's tile by position. The spawn points are 3 apart and the tolerance is
        // 1e-4, so at most one can match; null means that the enemy stands somewhere else.
        EnemySpawnTileInfo* tile = nullptr;
        for (EnemySpawnTileInfo* t : tiles)
            if (glm::distance(t->spawnPos->transform().position(), enemy->transform().position()) < 1e-4f) tile = t;
        ASSERT_NE(tile, nullptr) << "an enemy stands on no spawn point";
        // insert reports false in second when the tile is already in the set, which is how a
        // doubly used tile shows.
        EXPECT_TRUE(used.insert(tile).second) << "two enemies on " << tile->object().name();
        EXPECT_TRUE(tile->isAiSpawned);
        const quat want = tile->spawnPos->transform().rotation();
        // A quaternion and its negative describe the same rotation, so the absolute value of the
        // dot product is compared with 1.
        EXPECT_NEAR(std::abs(glm::dot(enemy->transform().rotation(), want)), 1.0f, 1e-4f);
    }
    // The tiles left in the level's list are exactly the unused ones.
    for (const auto& ref : level->allAiSpawnTiles) {
        EXPECT_FALSE(used.count(ref.get()));
        EXPECT_FALSE(ref->isAiSpawned);
    }
    EXPECT_EQ(level->allAiSpawnTiles.size(), 2u);
}

// Seven tiles for six enemies mean that no draw fails, so the list of spawned enemies shows the
// pure order of the entries. Tiles are random, but the order of placement is not. The comparison
// also requires a spawned enemy to keep its template's name unchanged.
TEST_F(SpawnTest, EntriesArePlacedInArrayOrder) {
    for (int i = 0; i < 7; ++i) AddTile({2.0f * i, 0, 10}, 180);
    AddEntry(Prefab("First"), 2);
    AddEntry(Prefab("Second"), 3);
    AddEntry(Prefab("Third"), 1);
    engine->Frame();

    std::vector<std::string> names;
    for (const auto& e : spawner->spawnedAi) names.push_back(e->name());
    EXPECT_EQ(names, (std::vector<std::string>{"First", "First", "Second", "Second", "Second", "Third"}));
}

TEST_F(SpawnTest, TilesAreDrawnAtRandom) {
    // Over several seeds one enemy on five tiles does not always land on the same tile.
    std::set<std::string> landed;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SetUp();
        // Seeded after SetUp and before the frame that spawns, so the draw depends on this seed.
        // Fixed seeds also make the test give the same result on each run.
        engine->random().Seed(seed);
        // Restarts the names at "Tile 1" for each seed. Without it the names would run on to "Tile
        // 6" and beyond, and the set would grow even if the draw picked the same position each
        // time.
        tileCount = 0;
        tiles.clear();
        for (int i = 0; i < 5; ++i) AddTile({2.0f * i, 0, 10}, 180);
        AddEntry(Prefab("Enemy"), 1);
        engine->Frame();
        for (EnemySpawnTileInfo* t : tiles)
            if (t->isAiSpawned) landed.insert(t->object().name());
    }
    // Asks for three different tiles out of five, not all of them, since twelve random draws need
    // not reach each tile.
    EXPECT_GT(landed.size(), 2u);
}

TEST_F(SpawnTest, ADrawOnATileAlreadyUsedSpawnsNothingAndTheRestOfTheSetUpStillRuns) {
    EnemySpawnTileInfo* used = AddTile({0, 0, 10}, 180);
    // Marked as used but still listed, a state that normal spawning does not leave behind, since a
    // drawn tile is both marked and removed from the list.
    used->isAiSpawned = true;
    AddEntry(Prefab("Enemy"), 2);
    // The camera is there to show that the steps after spawning are reached even when both draws
    // fail.
    SceneObject* cameraObject = engine->CreateObject("Level Camera", &level->object());
    cameraObject->transform().SetPosition({0, 16, -12});
    level->camera = cameraObject->AddComponent<Camera>();
    engine->Frame();

    EXPECT_TRUE(spawner->spawnedAi.empty());
    // Enemies that could not be placed stay in the total, so it is 2 although none stands in the
    // level.
    EXPECT_EQ(levels->totalEnemies, 2);
    // The used tile stays listed, so both draws land on it.
    EXPECT_EQ(level->allAiSpawnTiles.size(), 1u);
    EXPECT_EQ(ErrorLines(), 2);
    EXPECT_TRUE(engine->log().Contains("'Tile 1' is already used", LogLevel::Error));
    // The camera hand-over after spawning still happened.
    EXPECT_EQ(game->mainCamera.get(), level->camera.get());
    EXPECT_EQ(game->cameraInitialPosition, vec3(0, 16, -12));
}

// A single Frame call covers both the spawning and the first frame of the new enemies. That they
// have a target at its end shows that they began within the same frame.
TEST_F(SpawnTest, SpawnedEnemiesBeginTheirFirstFrameAfterBeingPlaced) {
    for (int i = 0; i < 2; ++i) AddTile({4.0f * i, 0, 10}, 180);
    SceneObject* prefab = engine->CreateTemplateObject("Enemy");
    auto* cc = prefab->AddComponent<CharacterController>();
    cc->center = {0, 1, 0};
    auto* info = prefab->AddComponent<AiInfo>();
    info->infoContainer = enemyKind;
    prefab->AddComponent<AiController>();
    AddEntry(prefab, 2);
    engine->Frame();

    ASSERT_EQ(spawner->spawnedAi.size(), 2u);
    for (const auto& e : spawner->spawnedAi)
        EXPECT_EQ(e->GetComponent<AiInfo>()->currnetEnemy.get(), princess) << "its first frame targets the princess";
}

// ---- the level's content rule -------------------------------------------------------------

const char* kEnemyFile = R"({"template": {"id": "e", "name": "E", "components": [{"type": "AiInfo"}]}})";
// A valid template that loads without problems but carries no AiInfo, so only the content rule can
// object to it as an enemy.
const char* kCoinFile = R"({"template": {"id": "coin", "name": "Coin", "components": [{"type": "UIRect"}]}})";

// A level template with `tiles` spawn tiles and one enemy entry per count, each naming
// `prefab` ("" for none).
std::string LevelFile(int tiles, const std::vector<int>& entries, const std::string& extraTileFields = "",
                      bool listFirstTwice = false, const std::string& prefab = "enemies/e.json") {
    // Tile number i gets the id "t" plus i and holds a child "p" plus i as its spawn point; the
    // tile list and spawnPos refer to them as "#t1" and "#p1". The two strings grow together so
    // that the indexes in the list match the order of the tiles.
    std::string children, list;
    for (int i = 1; i <= tiles; ++i) {
        // The extra fields go into the component of the first tile only and are pasted in directly
        // after spawnPos, so they must begin with a comma, as in the case that marks a tile used.
        children += std::string(i > 1 ? "," : "") + R"({"id": "t)" + std::to_string(i) + R"(", "name": "Tile )" +
                    std::to_string(i) + R"(", "components": [{"type": "EnemySpawnTileInfo", "spawnPos": "#p)" +
                    std::to_string(i) + "\"" + (i == 1 ? extraTileFields : "") + R"(}], "children": [{"id": "p)" +
                    std::to_string(i) + R"("}]})";
        list += std::string(i > 1 ? "," : "") + "\"#t" + std::to_string(i) + "\"";
    }
    // The repeat is appended after all tiles: with 3 tiles it lands at index 3, which is the index
    // the expected pointer names.
    if (listFirstTwice && tiles > 0) list += ",\"#t1\"";
    // An empty prefab leaves the key out altogether instead of writing an empty string. Without
    // entries the array stays empty, which gives a level that spawns nothing.
    std::string values;
    for (size_t i = 0; i < entries.size(); ++i)
        values += std::string(i ? "," : "") + R"({"aitype": "Knight", "NoEnemy": )" + std::to_string(entries[i]) +
                  (prefab.empty() ? "}" : R"(, "prefab": ")" + prefab + "\"}");
    return R"({"template": {"id": "level", "name": "Level X", "components": [{"type": "LevelInfo", "AiValues": [)" +
           values + R"(], "allAiSpawnTiles": [)" + list + R"(]}], "children": [)" + children + "]}}";
}

// File and pointer must match exactly, while the message needs only to contain the given part, so
// the rest of the wording may change without touching the tables.
struct Expected {
    std::string file;
    std::string pointer;
    std::string message;  // a part of the sentence
};

// The content rules' problems for these files (which must load cleanly) match `want` one to one.
void ExpectRuleProblems(const std::map<std::string, std::string>& files, const std::vector<Expected>& want) {
    // A new engine and library for each call keep one case's templates out of the next.
    Engine engine;
    std::vector<ContentProblem> problems;
    auto content = ContentLibrary::LoadFiles(engine, files, problems);
    // The rules append to the same list as the loader, so it must be empty here for the count
    // below to mean rule problems alone. A failure leaves only this helper; the calling test goes
    // on with its next case.
    ASSERT_TRUE(problems.empty()) << problems[0].ToString();
    CheckContentRules(*content, problems);
    std::string all;
    for (const auto& p : problems) all += "\n  " + p.ToString();
    // The search below finds missing problems but not surplus ones; comparing the counts catches
    // those. The full list goes into each failure message.
    EXPECT_EQ(problems.size(), want.size()) << all;
    for (const auto& w : want) {
        bool found = false;
        for (const auto& p : problems)
            found = found ||
                    (p.file == w.file && p.pointer == w.pointer && p.message.find(w.message) != std::string::npos);
        EXPECT_TRUE(found) << "no problem " << w.file << ":" << w.pointer << " says: " << w.message << all;
    }
}

// Shared by two tests that place the text differently: the first stores it as levels/x.json, the
// variant test stores it as levels/v.json beside a base that takes the name levels/x.json.
struct RuleCase {
    const char* name;
    std::string level;  // levels/x.json
    std::vector<Expected> want;
};

TEST(LevelContentRule, RefusesLevelsWhoseEnemiesCannotAllSpawn) {
    // The files name component types such as LevelInfo and AiInfo, so the types are registered
    // before anything is loaded.
    RegisterGameTypes();
    const std::string at = "/template/components/0";
    const std::string x = "levels/x.json";
    // A tile marked used or listed twice gives two problems, one at the tile and one for the
    // shortage it causes: 4 tiles with one marked, or 4 list entries for 3 different tiles, leave
    // 3 usable for 4 enemies. A missing template matters only when the count is above zero, but a
    // wrong template is refused even with a count of 0.
    const RuleCase cases[] = {
        {"enough tiles", LevelFile(4, {2, 2}), {}},
        {"more tiles than enemies", LevelFile(4, {1}), {}},
        {"an entry of 0 without a template", LevelFile(1, {0}, "", false, ""), {}},
        {"one tile short", LevelFile(3, {2, 2}),
         {{x, at + "/AiValues", "spawns 4 enemies (the sum of NoEnemy) but has only 3 usable spawn tiles"}}},
        {"a tile marked used", LevelFile(4, {4}, R"(, "isAiSpawned": true)"),
         {{x, at + "/allAiSpawnTiles/0", "spawn tile 'Tile 1' is marked isAiSpawned"},
          {x, at + "/AiValues", "spawns 4 enemies"}}},
        {"a tile listed twice", LevelFile(3, {4}, "", true),
         {{x, at + "/allAiSpawnTiles/3", "spawn tile 'Tile 1' is listed more than once"},
          {x, at + "/AiValues", "has only 3 usable"}}},
        {"an entry without a template", LevelFile(4, {2}, "", false, ""),
         {{x, at + "/AiValues/0/prefab", "no enemy template, so its 2 enemies would never spawn"}}},
        {"a negative count", LevelFile(4, {3, -2}), {{x, at + "/AiValues/1/NoEnemy", "negative NoEnemy (-2)"}}},
        {"a coin icon as the enemy", LevelFile(4, {2}, "", false, "ui/coin.json"),
         {{x, at + "/AiValues/0/prefab", "'ui/coin.json' is not an enemy template: its root carries no AiInfo"}}},
        {"a level as the enemy", LevelFile(4, {1, 1}, "", false, "levels/y.json"),
         {{x, at + "/AiValues/0/prefab", "'levels/y.json' is not an enemy template"},
          {x, at + "/AiValues/1/prefab", "'levels/y.json' is not an enemy template"}}},
        {"a non-enemy even when it spawns none", LevelFile(4, {0}, "", false, "ui/coin.json"),
         {{x, at + "/AiValues/0/prefab", "is not an enemy template"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets the same side files, whether it refers to them or not. They must cause no
        // problems of their own: levels/y.json has no entries and thus needs no tiles.
        ExpectRuleProblems({{x, c.level},
                            {"levels/y.json", LevelFile(1, {})},
                            {"enemies/e.json", kEnemyFile},
                            {"ui/coin.json", kCoinFile}},
                           c.want);
    }
}

TEST(LevelContentRule, PlacesAVariantsProblemsWhereTheyWereWritten) {
    RegisterGameTypes();
    // Four tiles for two enemies: the base breaks no rule by itself, so each problem found below
    // comes from what the variant changes.
    const std::string base = LevelFile(4, {2});
    const std::string v = "levels/v.json";
    // Inside a variant the pointer follows the override's own keys, the object id and the
    // component type, instead of an index into the components array.
    const std::string over = "/overrides/level/components/LevelInfo";
    // The first override asks for 5 enemies on the base's 4 tiles. The last one marks one tile
    // used, which still leaves 3 for 2 enemies, so only the tile is reported and no shortage.
    const RuleCase cases[] = {
        {"more enemies in the override", R"({"base": "levels/x.json", "overrides": {"level": {"components":
            {"LevelInfo": {"AiValues": [{"NoEnemy": 5, "prefab": "enemies/e.json"}]}}}}})",
         {{v, over + "/AiValues", "spawns 5 enemies"}}},
        {"a coin icon in the override", R"({"base": "levels/x.json", "overrides": {"level": {"components":
            {"LevelInfo": {"isRandomShop": false,
                           "AiValues": [{"NoEnemy": 1}, {"NoEnemy": 1, "prefab": "ui/coin.json"}]}}}}})",
         {{v, over + "/AiValues/0/prefab", "no enemy template"}, {v, over + "/AiValues/1/prefab", "'ui/coin.json'"}}},
        // The tile list is the base's: its entry is in the base's file, naming the variant.
        {"a tile the variant marks used", R"({"base": "levels/x.json", "overrides": {
            "t1": {"components": {"EnemySpawnTileInfo": {"isAiSpawned": true}}},
            "level": {"components": {"LevelInfo": {"isRandomShop": false}}}}})",
         {{"levels/x.json", "/template/components/0/allAiSpawnTiles/0",
           "'Tile 1' is marked isAiSpawned, so no enemy can spawn on it (in 'levels/v.json')"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRuleProblems(
            {{"levels/x.json", base}, {v, c.level}, {"enemies/e.json", kEnemyFile}, {"ui/coin.json", kCoinFile}}, c.want);
    }
}

TEST(LevelContentRule, ValidateReportsItWithFileAndPointer) {
    const auto dir = std::filesystem::temp_directory_path() / "mergekeep_spawn_check";
    // Clears what an earlier run may have left: a failed ASSERT returns before the removal at the
    // end of the test.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "levels");
    std::filesystem::create_directories(dir / "enemies");
    std::filesystem::create_directories(dir / "ui");
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete on disk before they are validated.
    std::ofstream(dir / "enemies" / "e.json") << kEnemyFile;
    std::ofstream(dir / "ui" / "coin.json") << kCoinFile;
    std::ofstream(dir / "levels" / "x.json") << LevelFile(1, {2});
    // The scene file below lists only x.json, yet a problem in this level is expected too:
    // validation must not stop at the levels the scene uses.
    std::ofstream(dir / "levels" / "y.json") << LevelFile(2, {1}, "", false, "ui/coin.json");
    std::ofstream(dir / "scene.json")
        << R"({"scene": "GamePlay",
              "objects": [{"components": [{"type": "LevelManager", "Levels": ["levels/x.json"]}]}]})";
    auto problems = app::ValidateContent(dir);
    // Sorted so that the checks by index do not depend on the order in which the files are
    // visited.
    std::sort(problems.begin(), problems.end());
    ASSERT_EQ(problems.size(), 2u) << problems[0].ToString();
    // Here the complete sentence is compared, with file and pointer in front, since this is the
    // text a user of the validation reads; the other rule tests look at parts of it only.
    EXPECT_EQ(problems[0].ToString(),
              "levels/x.json:/template/components/0/AiValues: the level spawns 2 enemies (the sum of NoEnemy) but "
              "has only 1 usable spawn tiles");
    EXPECT_EQ(problems[1].ToString(),
              "levels/y.json:/template/components/0/AiValues/0/prefab: 'ui/coin.json' is not an enemy template: its "
              "root carries no AiInfo");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace mk::game
