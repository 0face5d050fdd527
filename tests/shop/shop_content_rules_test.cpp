// The shop's content rules: a catalogue, shop button template or level shop list that would
// sell something that cannot be placed, priced or reached is refused where it was written.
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

// Builds a small game's content as JSON text, loads it from an in-memory map of files and compares
// the problems the content rules report with a table of expectations. Each table row supplies shop
// fields, a first level and a button template, which the helpers splice into a scene and level
// files. Loading must succeed before the rules run, so a row tests the rules and not the parser. A
// faulty row must yield exactly one problem, matched by file, pointer and part of its message. In
// this template the "#pic" and "#price" references name the ids of the two children.
const char* kButton = R"({"template": {"id": "b", "components": [{"type": "UIRect"}, {"type": "UIImage"},
    {"type": "UIButton"}, {"type": "TowerPurchaseButton", "towerImage": "#pic", "priceText": "#price"}],
    "children": [{"id": "pic", "components": [{"type": "UIRect"}, {"type": "UIImage"}]},
                 {"id": "price", "components": [{"type": "UIRect"}, {"type": "UIText"}]}]}})";
// Has a UIButton but no TowerPurchaseButton, so the expected problem is the missing component,
// with no second one about the picture or price.
const char* kBareButton = R"({"template": {"id": "b", "components": [{"type": "UIRect"}, {"type": "UIButton"}]}})";
// Carries both required components but leaves towerImage and priceText unset, which gets it past
// the component rule and on to the one about what the button shows.
const char* kLabelFreeButton = R"({"template": {"id": "b", "components": [{"type": "UIRect"}, {"type": "UIButton"},
    {"type": "TowerPurchaseButton"}]}})";

// A fragment without outer braces, so that it can be spliced in among the manager's other fields.
// Order matters: level shops refer to entries by index, here 0 for Cannon and 1 for Mage.
const char* kCatalogue = R"("AllTowerTypes": [
    {"towerType": "Cannon", "price": 30, "isLock": false, "towerButton": "#hand0"},
    {"towerType": "Mage", "price": 50, "towerButton": "#hand1"}])";

// A hand button of the kind, with its picture inside it.
std::string Hand(const std::string& id, const std::string& kind) {
    // The id is used three times so that the reference resolves: "hand0" gets a child
    // "hand0Picture" and a pickedImage of "#hand0Picture". The name, such as "Hand Wall", is
    // quoted in an expected message.
    return R"({"id": ")" + id + R"(", "name": "Hand )" + kind + R"(", "active": false, "components": [
        {"type": "UIRect"}, {"type": "ButtonHandler", "towerTypeButton": ")" + kind + R"(", "pickedImage": "#)" + id +
           R"(Picture"}], "children": [{"id": ")" + id + R"(Picture", "components": [{"type": "UIRect"}]}]})";
}

// A game scene whose shop manager has `shopFields` (the catalogue above unless they bring their
// own), playing the two levels a and b.
std::string Scene(const std::string& shopFields) {
    // Fields that bring their own AllTowerTypes replace the default, which keeps the key from
    // appearing twice. The comma is added only when more fields follow, since a trailing one would
    // break the JSON.
    std::string fields = shopFields.find("AllTowerTypes") == std::string::npos
                             ? std::string(kCatalogue) + (shopFields.empty() ? "" : ", " + shopFields)
                             : shopFields;
    // The order of objects and components is part of the expected pointers, so moving the shop
    // manager means changing shopAt too. hand2 places a kind the default catalogue lacks, and the
    // sign has no ButtonHandler; both exist as wrong targets for a towerButton.
    return R"({"scene": "GamePlay", "objects": [
        {"id": "managers", "name": "Managers", "components": [{"type": "GameData"},
            {"type": "LevelManager", "Levels": ["levels/a.json", "levels/b.json"]},
            {"type": "TowerPurchaseManager", )" + fields + R"(}]},
        {"id": "hud", "name": "HUD", "components": [{"type": "Canvas"}, {"type": "UIRect"}], "children": [
            {"id": "container", "name": "ShopButtons", "components": [{"type": "UIRect"}]},
            )" + Hand("hand0", "Cannon") + ", " + Hand("hand1", "Mage") + ", " + Hand("hand2", "Wall") + R"(,
            {"id": "sign", "name": "Sign", "active": false}]}]})";
}

// The fields follow a comma, so they must not be empty. LevelInfo is component 0, which gives
// pointers starting with /template/components/0.
std::string Level(const std::string& fields) {
    return R"({"template": {"id": "level", "components": [{"type": "LevelInfo", )" + fields + "}]}}";
}

// One row: three inputs and the problem expected from them. When file is empty, pointer and
// message are not looked at.
struct RuleCase {
    const char* name;
    std::string shop;    // the manager's fields besides the catalogue
    std::string first;   // the first level's LevelInfo fields
    std::string button;  // the shop button template file
    std::string file;    // "" when the content is fine
    std::string pointer;
    // Only a part of the message, so the rest of the wording may change freely.
    std::string message;
};

TEST(ShopContentRules, RefuseWhatTheShopCouldNotSellOrShow) {
    // Comes before any loading, because the content names the game's components by type.
    RegisterGameTypes();
    // The manager is the third component of the scene's first object, hence index 2 in object 0.
    const std::string shopAt = "/objects/0/components/2";
    // Three buttons with none already spawned leave room for the second level's random shop. The
    // row with 2 total and 2 spawned leaves 2 - 2 = 0, and is refused.
    const std::string good = R"("towerButton": "ui/button.json", "buttonParent": "#container", "totalNoOFButtons": 3)";
    // Index 1 appears twice on purpose: the working shop shows that a repeated offer is accepted.
    const std::string levelShop = R"("isRandomShop": false, "purchaseableTowerIndexes": [1, 0, 1])";
    // Each faulty row breaks one thing and keeps the rest valid, or a second problem would fail
    // the count. The negative price row has a one-entry catalogue, so it also cuts the level's
    // list to [0]; the usual [1, 0, 1] would point past the end. For the list [0, 2] with two
    // entries, valid indexes are 0 and 1, so the pointer ends in /1, the position of the 2.
    const RuleCase cases[] = {
        {"a shop that works", good, levelShop, kButton, "", "", ""},
        {"an entry without a hand button",
         good + R"(, "AllTowerTypes": [{"towerType": "Cannon", "price": 30, "isLock": false, "towerButton": "#hand0"},
                   {"towerType": "Mage", "price": 50}])",
         levelShop, kButton, "scenes/s.json", shopAt + "/AllTowerTypes/1/towerButton", "no hand button"},
        {"a hand button of another kind",
         good + R"(, "AllTowerTypes": [{"towerType": "Cannon", "price": 30, "isLock": false, "towerButton": "#hand0"},
                   {"towerType": "Mage", "price": 50, "towerButton": "#hand2"}])",
         levelShop, kButton, "scenes/s.json", shopAt + "/AllTowerTypes/1/towerButton",
         "hand button 'Hand Wall' places 'Wall', not 'Mage'"},
        {"a hand button that is no hand button",
         good + R"(, "AllTowerTypes": [{"towerType": "Cannon", "price": 30, "isLock": false, "towerButton": "#hand0"},
                   {"towerType": "Mage", "price": 50, "towerButton": "#sign"}])",
         levelShop, kButton, "scenes/s.json", shopAt + "/AllTowerTypes/1/towerButton", "carries no ButtonHandler"},
        {"two entries of one kind",
         good + R"(, "AllTowerTypes": [{"towerType": "Cannon", "price": 30, "towerButton": "#hand0"},
                   {"towerType": "Cannon", "price": 50, "towerButton": "#hand0"}])",
         levelShop, kButton, "scenes/s.json", shopAt + "/AllTowerTypes/1/towerType", "already sold by entry 0"},
        {"a negative price",
         good + R"(, "AllTowerTypes": [{"towerType": "Cannon", "price": -5, "towerButton": "#hand0"}])",
         R"("isRandomShop": false, "purchaseableTowerIndexes": [0])", kButton, "scenes/s.json",
         shopAt + "/AllTowerTypes/0/price", "negative price (-5)"},
        {"no shop button template", R"("buttonParent": "#container", "totalNoOFButtons": 3)", levelShop, kButton,
         "scenes/s.json", shopAt + "/towerButton", "no shop button template"},
        {"a template that cannot take a purchase", good, levelShop, kBareButton, "scenes/s.json",
         shopAt + "/towerButton", "needs a TowerPurchaseButton and a UIButton"},
        {"a template that shows no price", good, levelShop, kLabelFreeButton, "scenes/s.json",
         shopAt + "/towerButton", "shows no price or no picture"},
        {"no container", R"("towerButton": "ui/button.json", "totalNoOFButtons": 3)", levelShop, kButton,
         "scenes/s.json", shopAt + "/buttonParent", "no container"},
        {"an offer written in the scene",
         good + R"(, "currentTowerTypesToSpawn": [{"towerType": "Cannon", "price": 30}])", levelShop, kButton,
         "scenes/s.json", shopAt + "/currentTowerTypesToSpawn", "filled by each level"},
        {"a falling price", good + R"(, "coinForPurchaseIncrement": -20)", levelShop, kButton, "scenes/s.json",
         shopAt + "/coinForPurchaseIncrement", "cheaper with each purchase"},
        {"a first level with the random shop", good, R"("isRandomShop": true)", kButton, "scenes/s.json", shopAt,
         "the first level (levels/a.json) needs a level shop"},
        {"a first level whose shop lists nothing", good, R"("isRandomShop": false)", kButton, "scenes/s.json", shopAt,
         "needs a level shop that lists towers"},
        {"a random shop with no room for a button",
         R"("towerButton": "ui/button.json", "buttonParent": "#container", "totalNoOFButtons": 2,
            "spawnedTowerButtons": 2)",
         levelShop, kButton, "scenes/s.json", shopAt + "/totalNoOFButtons", "it builds no button"},
        {"a level shop index past the catalogue", good, R"("isRandomShop": false, "purchaseableTowerIndexes": [0, 2])",
         kButton, "levels/a.json", "/template/components/0/purchaseableTowerIndexes/1",
         "2 is not a catalogue index (the shop's catalogue has 2 entries)"},
        {"a negative level shop index", good, R"("isRandomShop": false, "purchaseableTowerIndexes": [-1])", kButton,
         "levels/a.json", "/template/components/0/purchaseableTowerIndexes/0", "-1 is not a catalogue index"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine and problem list for each row, so that no problem carries over into the
        // next count.
        Engine engine;
        std::vector<ContentProblem> problems;
        // The second level uses the random shop, which the rules accept with room for buttons.
        const std::map<std::string, std::string> files = {{"scenes/s.json", Scene(c.shop)},
                                                          {"levels/a.json", Level(c.first)},
                                                          {"levels/b.json", Level(R"("isRandomShop": true)")},
                                                          {"ui/button.json", c.button}};
        auto content = ContentLibrary::LoadFiles(engine, files, problems);
        // A loading problem means the row's JSON itself is broken. The assertion leaves the whole
        // test, so later rows do not run.
        ASSERT_TRUE(problems.empty()) << problems[0].ToString();
        // Appends to the list just found empty, so whatever it holds from here on came from the
        // rules.
        CheckContentRules(*content, problems);
        std::string all;
        for (const auto& p : problems) all += "\n  " + p.ToString();
        if (c.file.empty()) {
            EXPECT_TRUE(problems.empty()) << all;
            continue;
        }
        // Must stop here on a mismatch, because the checks below read problems[0]. The full list
        // is printed to show which extra rule fired.
        ASSERT_EQ(problems.size(), 1u) << all;
        EXPECT_EQ(problems[0].file, c.file);
        EXPECT_EQ(problems[0].pointer, c.pointer);
        EXPECT_NE(problems[0].message.find(c.message), std::string::npos) << problems[0].message;
    }
}

}  // namespace
}  // namespace mk::game
