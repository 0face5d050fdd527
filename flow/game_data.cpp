/*
 * Gives the rest of the game typed access to the persistent store, with one key per value and a
 * default for values not yet written. OnCreate publishes the instance and runs the first-start
 * set-up. The component caches nothing: each getter reads the store again, so a write is seen by
 * the next read. The level order is the one structured value, kept as JSON text.
 */
#include "flow/game_data.h"

#include <string>

#include "flow/game_player_pref_keys.h"
#include "platform/engine.h"
#include "platform/json_record.h"
#include "platform/reflect.h"

namespace mk::game {

Ref<GameData> GameData::instance;

void GameData::Reflect(TypeBuilder<GameData>& b) {
    b.Method("Initialization", &GameData::Initialization)
        .Method("GameVersionHasKey", &GameData::GameVersionHasKey)
        .Method("SetGameVerionKey", &GameData::SetGameVerionKey)
        .Method("GetGameVersionKey", &GameData::GetGameVersionKey)
        .Method("SetCoins", &GameData::SetCoins)
        .Method("GetCoins", &GameData::GetCoins)
        .Method("SetLevelNumber", &GameData::SetLevelNumber)
        .Method("GetLevelNumber", &GameData::GetLevelNumber)
        .Method("SetLevelNumberIndex", &GameData::SetLevelNumberIndex)
        .Method("GetLevelNumberIndex", &GameData::GetLevelNumberIndex)
        .Method("LevelRandomizationOrderHasKey", &GameData::LevelRandomizationOrderHasKey)
        .Method("SetLevelRandomizationOrder", &GameData::SetLevelRandomizationOrderJson)
        .Method("GetLevelRandomizationOrder", &GameData::GetLevelRandomizationOrder)
        .Method("SetLevelAttemptRate", &GameData::SetLevelAttemptRate)
        .Method("GetLevelAttemptRate", &GameData::GetLevelAttemptRate);
}

void GameData::OnCreate() {
    instance = this;
    Initialization();
}

void GameData::Initialization() {
    // The presence of the key decides, not its value. Later starts return here and keep the
    // player's coins and level, and calling the method again by name resets nothing.
    if (GameVersionHasKey(1)) return;
    SetGameVerionKey(1, 1);
    SetCoins(0);
    // The level index and the attempt count are not written here; until they are set, their
    // getters return 1.
    SetLevelNumber(1);
}

bool GameData::GameVersionHasKey(int32_t v) {
    // The number is appended to the key, so each version has its own marker and a new number would
    // count as absent.
    return engine().store().HasKey(GamePlayerPrefKeys::GameVersion + std::to_string(v));
}
void GameData::SetGameVerionKey(int32_t v, int32_t value) {
    engine().store().SetInt(GamePlayerPrefKeys::GameVersion + std::to_string(v), value);
}
int32_t GameData::GetGameVersionKey(int32_t v) {
    // A missing marker reads as 0, just like a stored 0; GameVersionHasKey tells the two apart.
    return engine().store().GetInt(GamePlayerPrefKeys::GameVersion + std::to_string(v), 0);
}

void GameData::SetCoins(int32_t value) { engine().store().SetInt(GamePlayerPrefKeys::Coins, value); }
int32_t GameData::GetCoins() { return engine().store().GetInt(GamePlayerPrefKeys::Coins, 0); }
void GameData::SetLevelNumber(int32_t value) { engine().store().SetInt(GamePlayerPrefKeys::Level, value); }
// The default equals the first-start value, so a missing key also reads as level 1.
int32_t GameData::GetLevelNumber() { return engine().store().GetInt(GamePlayerPrefKeys::Level, 1); }
void GameData::SetLevelNumberIndex(int32_t value) { engine().store().SetInt(GamePlayerPrefKeys::LevelsIndex, value); }
int32_t GameData::GetLevelNumberIndex() { return engine().store().GetInt(GamePlayerPrefKeys::LevelsIndex, 1); }

bool GameData::LevelRandomizationOrderHasKey() {
    return engine().store().HasKey(GamePlayerPrefKeys::LevelsRandomizationOrder);
}

void GameData::SetLevelRandomizationOrder(const LevelRandomization& LR) {
    engine().store().SetString(GamePlayerPrefKeys::LevelsRandomizationOrder, ToJson(LR));
}

// Reflection offers this text form under the name SetLevelRandomizationOrder. The text is parsed
// before anything is written, so malformed input leaves the stored order untouched. What gets
// stored is the record written out again, not the caller's own text.
void GameData::SetLevelRandomizationOrderJson(const std::string& text) {
    LevelRandomization record;
    std::string error;
    if (!FromJson(text, record, error)) {
        engine().log().Error("a level order must be {\"order\":[...]} (" + error + "): " + text);
        return;
    }
    SetLevelRandomizationOrder(record);
}

// A missing or unreadable order is logged and comes back as a default record, so callers that must
// know whether one is stored should ask LevelRandomizationOrderHasKey first.
LevelRandomization GameData::GetLevelRandomizationOrder() {
    LevelRandomization record;
    if (!LevelRandomizationOrderHasKey()) {
        engine().log().Error("no stored level order under '" + GamePlayerPrefKeys::LevelsRandomizationOrder + "'");
        return record;
    }
    const std::string text = engine().store().GetString(GamePlayerPrefKeys::LevelsRandomizationOrder, "");
    std::string error;
    if (!FromJson(text, record, error)) {
        engine().log().Error("stored level order is unreadable (" + error + "): " + text);
        // A fresh record is returned because the failed parse may have filled part of the local
        // one.
        return LevelRandomization{};
    }
    return record;
}

void GameData::SetLevelAttemptRate(int32_t count) {
    engine().store().SetInt(GamePlayerPrefKeys::LevelAttemptRate, count);
}
int32_t GameData::GetLevelAttemptRate() { return engine().store().GetInt(GamePlayerPrefKeys::LevelAttemptRate, 1); }

}  // namespace mk::game
