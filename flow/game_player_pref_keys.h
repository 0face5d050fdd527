#pragma once
// The keys under which the flow keeps its progress in the store.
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

}  // namespace mk::game
