// The balance rules validate checks without playing: a level's enemies fit its spawn tiles,
// its shop offers catalogue entries, and every kind sold merges up from the tower its hand
// button places to level 2 and no further. Each broken fixture gives one problem, placed where
// it was written.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "flow/game_types.h"
#include "platform/content.h"
#include "platform/content_rules.h"
#include "platform/engine.h"

namespace mk::game {
namespace {

using Files = std::map<std::string, std::string>;

// A game scene selling one kind, Cannon, whose hand button places the picker's tower
// `handIndex`; the picker's list is `picks`.
std::string Scene(int handIndex, const std::string& picks) {
    // The text is cut in two places: `picks` goes between the brackets as it stands, so the caller
    // writes the quotes and commas, while `handIndex` goes in as a bare number. The order of the
    // manager components matters, because the expected pointers count them: the shop is
    // components/2 and its single catalogue entry is AllTowerTypes/0.
    return R"({"scene": "GamePlay", "objects": [
        {"id": "managers", "name": "Managers", "components": [{"type": "GameData"},
            {"type": "LevelManager", "Levels": ["levels/a.json"]},
            {"type": "TowerPurchaseManager", "AllTowerTypes": [
                {"towerType": "Cannon", "price": 30, "isLock": false, "towerButton": "#hand0"}],
             "towerButton": "ui/button.json", "buttonParent": "#container", "totalNoOFButtons": 3},
            {"type": "TowerPickerManager", "towerToSelect": [)" +
           picks + R"(]}]},
        {"id": "hud", "name": "HUD", "components": [{"type": "Canvas"}, {"type": "UIRect"}], "children": [
            {"id": "container", "name": "ShopButtons", "components": [{"type": "UIRect"}]},
            {"id": "hand0", "name": "Hand Cannon", "active": false, "components": [{"type": "UIRect"},
                {"type": "ButtonHandler", "towerTypeButton": "Cannon", "towerIndex": )" +
           std::to_string(handIndex) + R"(, "pickedImage": "#picture"}],
             "children": [{"id": "picture", "components": [{"type": "UIRect"}]}]}]}]})";
}

// The shop's button template, which the scene names by the path ui/button.json. `#pic` and
// `#price` refer to the ids of its own children, so an id and its reference have to change
// together.
const char* kButton = R"({"template": {"id": "b", "components": [{"type": "UIRect"}, {"type": "UIImage"},
    {"type": "UIButton"}, {"type": "TowerPurchaseButton", "towerImage": "#pic", "priceText": "#price"}],
    "children": [{"id": "pic", "components": [{"type": "UIRect"}, {"type": "UIImage"}]},
                 {"id": "price", "components": [{"type": "UIRect"}, {"type": "UIText"}]}]}})";

// A level with two spawn tiles, `count` enemies and the level shop `shop`.
std::string Level(int count, const std::string& shop) {
    // `shop` is the inside of a JSON list: "0, 1" makes two indexes. With one AiValues entry the
    // sum of NoEnemy is just `count`. LevelInfo has to stay the first component, since the
    // expected pointers start with /template/components/0.
    return R"({"template": {"id": "level", "components": [{"type": "LevelInfo", "isRandomShop": false,
        "purchaseableTowerIndexes": [)" +
           shop + R"(], "AiValues": [{"aitype": "Defander", "NoEnemy": )" + std::to_string(count) +
           R"(, "prefab": "enemies/e.json"}], "allAiSpawnTiles": ["#s1", "#s2"]}], "children": [
        {"id": "s1", "name": "Spawn 1", "components": [{"type": "EnemySpawnTileInfo", "spawnPos": "#p1"}],
         "children": [{"id": "p1"}]},
        {"id": "s2", "name": "Spawn 2", "components": [{"type": "EnemySpawnTileInfo", "spawnPos": "#p2"}],
         "children": [{"id": "p2"}]}]}})";
}

// A tower template of `data`, as the hand and the merges need it.
std::string Tower(const std::string& data) {
    // `data` is the path of a data asset, not the asset's text; kind, level and upgrade live in
    // that other file. TowerInfo comes first so that a broken merge step is found at
    // /template/components/0/towerInfoContainer.
    return R"({"template": {"id": "t", "tag": "Tower", "components": [
        {"type": "TowerInfo", "towerInfoContainer": ")" +
           data + R"("}, {"type": "BoxCollider"}], "children": [
        {"id": "m", "tag": "MergeTrigger", "components": [{"type": "SphereCollider", "isTrigger": true},
            {"type": "TowerMergeHandler"}]}]}})";
}

// Builds the asset behind a tower. An empty `upgrade` becomes a bare JSON null, which ends the
// chain; any other value is put in quotes as a template path.
std::string Data(const std::string& kind, int level, const std::string& upgrade) {
    return R"({"asset": "TowerInfoScriptableObj", "fields": {"type": ")" + kind + R"(", "PlayerLevel": )" +
           std::to_string(level) + R"(, "upgradedTower": )" + (upgrade.empty() ? "null" : "\"" + upgrade + "\"") +
           "}}";
}

// Content that breaks no rule: cannon towers 0 -> 1 -> 2, a wall tower beside them.
Files Good() {
    // The limits are met exactly: 2 enemies on 2 tiles, index 0 in a catalogue of 1, hand index 0
    // in a list of 1. One step more in a case therefore breaks one rule. The map is returned by
    // value, so a case edits its own copy.
    return {{"scenes/s.json", Scene(0, R"("towers/c_0.json")")},
            {"levels/a.json", Level(2, "0")},
            {"ui/button.json", kButton},
            {"enemies/e.json", R"({"template": {"id": "e", "components": [{"type": "AiInfo"}]}})"},
            {"towers/c_0.json", Tower("towers/data/c_0.json")},
            {"towers/c_1.json", Tower("towers/data/c_1.json")},
            {"towers/c_2.json", Tower("towers/data/c_2.json")},
            {"towers/w_0.json", Tower("towers/data/w_0.json")},
            {"towers/w_1.json", Tower("towers/data/w_1.json")},
            {"towers/w_2.json", Tower("towers/data/w_2.json")},
            {"towers/data/c_0.json", Data("Cannon", 0, "towers/c_1.json")},
            {"towers/data/c_1.json", Data("Cannon", 1, "towers/c_2.json")},
            {"towers/data/c_2.json", Data("Cannon", 2, "")},
            {"towers/data/w_0.json", Data("Wall", 0, "towers/w_1.json")},
            {"towers/data/w_1.json", Data("Wall", 1, "towers/w_2.json")},
            {"towers/data/w_2.json", Data("Wall", 2, "")}};
}

// One row of the table: what to change and the single problem expected from it. `message` needs to
// be only a part of the real text.
struct BrokenCase {
    const char* name;
    Files changes;        // files replacing those of Good()
    std::string file;     // "" when the content is fine
    std::string pointer;
    std::string message;
};

// Each row goes through the same steps: patch a copy of the good files, load them, run the rules,
// then compare file, pointer and message.
TEST(BalanceRules, EachBrokenRuleIsOneProblemWhereItWasWritten) {
    // Registration comes before the first load, because the fixtures name game components by type.
    RegisterGameTypes();
    // Objects/0 is the managers object, components/2 its TowerPurchaseManager after GameData and
    // LevelManager, and the last 0 the Cannon entry.
    const std::string entry = "/objects/0/components/2/AllTowerTypes/0";
    // The file changed and the file blamed can differ. Changing towers/data/c_2.json is reported
    // at the scene's catalogue entry, and changing towers/data/c_1.json at the template
    // towers/c_1.json that uses it. In the shop case, the 1 ending the pointer is the position in
    // the list, while the 1 in the message is the value found there.
    const BrokenCase cases[] = {
        {"content that keeps every rule", {}, "", "", ""},
        {"more enemies than spawn tiles", {{"levels/a.json", Level(3, "0")}}, "levels/a.json",
         "/template/components/0/AiValues",
         "the level spawns 3 enemies (the sum of NoEnemy) but has only 2 usable spawn tiles"},
        {"a level shop index past the catalogue", {{"levels/a.json", Level(2, "0, 1")}}, "levels/a.json",
         "/template/components/0/purchaseableTowerIndexes/1",
         "1 is not a catalogue index (the shop's catalogue has 1 entries)"},
        {"a hand button past the picker's list", {{"scenes/s.json", Scene(1, R"("towers/c_0.json")")}},
         "scenes/s.json", entry + "/towerButton",
         "places tower 1 of the picker's list, which holds 1, so a bought Cannon could never be placed"},
        {"a hand button that places another kind",
         {{"scenes/s.json", Scene(1, R"("towers/c_0.json", "towers/w_0.json")")}}, "scenes/s.json",
         entry + "/towerButton", "places 'towers/w_0.json', a Wall tower, not a Cannon"},
        {"a chain going on past level 2", {{"towers/data/c_2.json", Data("Cannon", 2, "towers/c_0.json")}},
         "scenes/s.json", entry + "/towerType",
         "the Cannon chain goes on past level 2: 'towers/c_2.json' names the upgradedTower 'towers/c_0.json'"},
        // A broken step is the tower's own problem, shown once in its file.
        {"a chain stopping at level 1", {{"towers/data/c_1.json", Data("Cannon", 1, "")}}, "towers/c_1.json",
         "/template/components/0/towerInfoContainer", "names no upgradedTower"},
        {"a chain turning into another kind", {{"towers/data/c_0.json", Data("Cannon", 0, "towers/w_1.json")}},
         "towers/c_0.json", "/template/components/0/towerInfoContainer", "a merge must make a Cannon at level 1"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Files files = Good();
        // Assigning through [] overwrites a file already in the map; insert would keep the good
        // one and leave the case unbroken.
        for (const auto& [path, text] : c.changes) files[path] = text;
        // A new engine per row keeps one row's content out of the next. Declared before `content`,
        // it is also destroyed after it.
        Engine engine;
        std::vector<ContentProblem> problems;
        auto content = ContentLibrary::LoadFiles(engine, files, problems);
        // The fixtures break game rules, not the loading. Since the same vector then collects the
        // rule problems, it must be empty here for the count below to mean the rules alone.
        ASSERT_TRUE(problems.empty()) << problems[0].ToString();
        CheckContentRules(*content, problems);
        std::string all;
        for (const auto& p : problems) all += "\n  " + p.ToString();
        // The row without a file expects silence, and has to leave before problems[0] is read.
        if (c.file.empty()) {
            EXPECT_TRUE(problems.empty()) << all;
            continue;
        }
        // This must be an ASSERT: the lines below index problems[0], which does not exist if the
        // rule found nothing.
        ASSERT_EQ(problems.size(), 1u) << all;
        EXPECT_EQ(problems[0].file, c.file);
        EXPECT_EQ(problems[0].pointer, c.pointer);
        EXPECT_NE(problems[0].message.find(c.message), std::string::npos) << problems[0].message;
    }
}

}  // namespace
}  // namespace mk::game
