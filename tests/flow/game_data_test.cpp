// The progress store component on its own.
#include <gtest/gtest.h>

#include "flow/game_data.h"
#include "flow/game_player_pref_keys.h"
#include "flow/game_types.h"
#include "platform/engine.h"

namespace mk::game {
namespace {

// Exercises the progress component on a bare engine, without loading a game scene. Tests either
// write through the component and inspect the raw store, or prepare the store and read through the
// component, so both the values and the exact stored text are pinned down. The framework builds a
// new fixture for every test, which gives each one its own engine, and the game's types are
// registered before the component is added.
class GameDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameTypes();
        data = engine.CreateObject("GameData")->AddComponent<GameData>();
    }
    Engine engine;
    GameData* data = nullptr;
};

TEST_F(GameDataTest, ReadsFallBackToTheirDefaultsWhileKeysAreAbsent) {
    // Empties the store after the component exists, so no stored value can hide a default. Coins
    // and versions fall back to 0, but level number, index and attempt rate to 1.
    engine.store().DeleteAll();
    EXPECT_EQ(data->GetCoins(), 0);
    EXPECT_EQ(data->GetLevelNumber(), 1);
    EXPECT_EQ(data->GetLevelNumberIndex(), 1);
    EXPECT_EQ(data->GetLevelAttemptRate(), 1);
    EXPECT_EQ(data->GetGameVersionKey(1), 0);
    EXPECT_FALSE(data->LevelRandomizationOrderHasKey());
}

// These strings are what players' stored progress is filed under; changing one loses it.
TEST(StoredKeyNames, MatchWhatEarlierVersionsStored) {
    // The right-hand side spells each key out instead of reusing the constants, so renaming a
    // constant's text fails here. A tower's bare name is itself a key, with the lock and price
    // keys adding a suffix to it.
    const std::pair<std::string, const char*> keys[] = {
        {GamePlayerPrefKeys::GameVersion, "GameVersion"},
        {GamePlayerPrefKeys::Coins, "Coins"},
        {GamePlayerPrefKeys::Level, "Level"},
        {GamePlayerPrefKeys::LevelsIndex, "LevelsIndex"},
        {GamePlayerPrefKeys::LevelsRandomizationOrder, "LevelsRandomizationOrder"},
        {GamePlayerPrefKeys::LevelAttemptRate, "LevelAttemptRate"},
        {StoredKeys::TotalTowersUnlocked, "TotalTowersUnlocked"},
        {StoredKeys::OwnedTowers("Cannon"), "Cannon"},
        {StoredKeys::TowerLock("Cannon"), "CannonLock"},
        {StoredKeys::TowerPrice("Cannon"), "CannonPrice"},
        {StoredKeys::Unlocked, "Unlocked"},
        {StoredKeys::Tutorial(2), "Tutorial2"},
    };
    for (const auto& [key, stored] : keys) EXPECT_EQ(key, stored);
}

// A two-digit version shows that the whole number is appended, giving GameVersion12.
TEST_F(GameDataTest, VersionKeysAppendTheNumberInDecimal) {
    data->SetGameVerionKey(12, 5);
    EXPECT_TRUE(engine.store().HasKey("GameVersion12"));
    EXPECT_TRUE(data->GameVersionHasKey(12));
    EXPECT_EQ(data->GetGameVersionKey(12), 5);
}

TEST_F(GameDataTest, LevelOrderIsStoredAsCompactJsonAndReadBack) {
    LevelRandomization order;
    order.order = {2, 0, 1};
    data->SetLevelRandomizationOrder(order);
    // Compared as exact text, so added spaces or a renamed field would fail even if the order
    // still read back correctly.
    EXPECT_EQ(engine.store().GetString("LevelsRandomizationOrder"), R"({"order":[2,0,1]})");
    EXPECT_EQ(data->GetLevelRandomizationOrder().order, (std::vector<int32_t>{2, 0, 1}));
}

// The inputs range from empty text and broken JSON to valid JSON of the wrong shape and numbers
// that do not fit 32 bits; 2147483648 is one past the largest. In [1,99999999999] the first number
// is fine, yet the whole order is dropped, not just the bad entry.
TEST_F(GameDataTest, UnreadableOrAbsentLevelOrderGivesAnEmptyOrderAndAnErrorLine) {
    for (const char* text : {"", "not json", "{\"order\":\"x\"}", "[1,2]", "{\"order\":[1,99999999999]}",
                             "{\"order\":[18446744073709551615]}", "{\"order\":[2147483648]}"}) {
        SCOPED_TRACE(text);
        // Cleared for each text, so the error found below comes from this read and not from an
        // earlier one.
        engine.log().Clear();
        engine.store().SetString("LevelsRandomizationOrder", text);
        EXPECT_TRUE(data->GetLevelRandomizationOrder().order.empty());
        EXPECT_FALSE(engine.log().Lines().empty());
        EXPECT_EQ(engine.log().Lines().back().level, LogLevel::Error);
    }
    // An absent key is a different case from the empty string tried above; it must also give an
    // empty order, with an error that names the key.
    engine.store().DeleteKey("LevelsRandomizationOrder");
    engine.log().Clear();
    EXPECT_TRUE(data->GetLevelRandomizationOrder().order.empty());
    EXPECT_TRUE(engine.log().Contains("LevelsRandomizationOrder", LogLevel::Error));
}

}  // namespace
}  // namespace mk::game
