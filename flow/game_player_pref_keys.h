#pragma once
// The keys under which the flow keeps its progress in the store.
#include <cstdint>
#include <string>

namespace mk::game {

struct GamePlayerPrefKeys {
    static const std::string GameVersion;  // a prefix: the version number follows in decimal
    static const std::string Coins;
    static const std::string Level;
    static const std::string LevelsIndex;
    static const std::string LevelsRandomizationOrder;
    static const std::string LevelAttemptRate;
};

// The other stored keys: the shop's, the hand's and the tutorial's, built from a tower kind's
// member name ("Cannon") or a level number.
struct StoredKeys {
    static const std::string TotalTowersUnlocked;
    static std::string OwnedTowers(const std::string& towerType) { return towerType; }
    static std::string TowerLock(const std::string& towerType) { return towerType + "Lock"; }
    static std::string TowerPrice(const std::string& towerType) { return towerType + "Price"; }
    static std::string Tutorial(int32_t levelNumber) { return "Tutorial" + std::to_string(levelNumber); }
    static const std::string Unlocked;  // the value of a kind's Lock key once it is unlocked
    // The player's settings: 1 on, 0 off (absent: on), and the fight's speed (1 or 2).
    static const std::string SoundEffectsOn;
    static const std::string MusicOn;
    static const std::string VibrationOn;
    static const std::string PauseOnFocusLoss;
    static const std::string GameSpeed;
};

}  // namespace mk::game
