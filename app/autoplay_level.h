#pragma once
// One level played by the autoplayer through the pointer, as a player plays it: hand buttons
// dragged to tiles, placed towers dragged onto equal ones, READY tapped, the fight run to its
// outcome, then (if asked) shop buttons tapped and NEXT or RETRY tapped.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mk {
class Engine;
}

namespace mk::app::autoplay {

struct Purchase {
    std::string kind;
    int price = 0;  // the coins it took from the stored count
};

struct LevelResult {
    int level = 0;
    uint32_t seed = 0;
    int attempt = 1;          // 1 for the first try of the level, 2 for its first retry, ...
    bool finished = false;    // the level reached its outcome dialog
    bool won = false;
    std::string problem;      // why the level could not be played to its end (empty: it was)
    uint64_t frames = 0;      // from the level's first frame to its outcome dialog
    uint64_t fightFrames = 0; // from READY to the outcome's beginning
    double fightSeconds = 0;  // wall-clock time the fight's frames took
    float princessStartHealth = 0;
    float princessHealth = 0;
    int coinsBefore = 0;      // the wallet once the level has started (its 15 coins included)
    int earned = 0;           // the level's earnings when the outcome began
    int coinsAfter = 0;       // stored coins once the outcome has paid
    int coinsAfterShop = 0;   // stored coins when the level is left
    std::map<std::string, int> handAtStart;   // the count each hand button showed as the level began
    int placed = 0;
    int merged = 0;
    std::map<std::string, int> towersPlaced;  // per kind
    int kills = 0;
    int totalEnemies = 0;
    std::map<std::string, int> killsByKind;
    std::vector<Purchase> bought;
    bool left = false;        // NEXT or RETRY was tapped and the game scene loaded again
};

struct LevelPlayOptions {
    bool shop = true;   // buy after the outcome
    bool leave = true;  // then tap NEXT (after a win) or RETRY (after a loss)
};

// Plays the level of the game scene that is loaded (its first frame not run yet, or run).
LevelResult PlayLevel(Engine& engine, const LevelPlayOptions& options);

}  // namespace mk::app::autoplay
