/*
 * Defines the fixed texts used with the store for progress, shop and settings. Changing a key's
 * text would leave values saved under the old one unread.
 */
#include "flow/game_player_pref_keys.h"

namespace mk::game {

const std::string GamePlayerPrefKeys::GameVersion = "GameVersion";
const std::string GamePlayerPrefKeys::Coins = "Coins";
// NextBtn writes this key and LevelsIndex directly in one store call, without GameData's setters.
const std::string GamePlayerPrefKeys::Level = "Level";
const std::string GamePlayerPrefKeys::LevelsIndex = "LevelsIndex";
const std::string GamePlayerPrefKeys::LevelsRandomizationOrder = "LevelsRandomizationOrder";
const std::string GamePlayerPrefKeys::LevelAttemptRate = "LevelAttemptRate";

const std::string StoredKeys::TotalTowersUnlocked = "TotalTowersUnlocked";
const std::string StoredKeys::Unlocked = "Unlocked";
const std::string StoredKeys::SoundEffectsOn = "SoundEffectsOn";
const std::string StoredKeys::MusicOn = "MusicOn";
const std::string StoredKeys::VibrationOn = "VibrationOn";
const std::string StoredKeys::PauseOnFocusLoss = "PauseOnFocusLoss";
const std::string StoredKeys::GameSpeed = "GameSpeed";

}  // namespace mk::game
