#pragma once
// What the autoplayer sees of the game between its moves: the board, the hand, the shop, the
// enemies and the princess, read from the live scene (the same things the headless report
// shows). Seeing changes nothing; every move goes through the pointer.
#include <map>
#include <string>
#include <vector>

#include "platform/math.h"

namespace mk {
class Engine;
}

namespace mk::app::autoplay {

struct TileView {
    std::string name;
    vec3 position{0.0f};
    bool occupied = false;
};

struct TowerView {
    std::string kind;
    int level = 0;
    std::string tile;  // empty: on no tile
};

struct HandView {
    std::string kind;
    int count = 0;
};

struct ShopView {
    std::string kind;
    int price = 0;
    bool visible = false;
};

struct EnemyView {
    std::string kind;
    vec3 spawnPosition{0.0f};
};

struct LevelView {
    int level = 0;  // the level number announced
    std::vector<TileView> tiles;
    std::vector<TowerView> towers;  // live towers on the board
    std::vector<HandView> hand;
    std::vector<ShopView> shop;     // in the order the buttons were built
    std::vector<EnemyView> enemies;
    vec3 princess{0.0f};
    float princessHealth = 0.0f;
    bool princessAlive = false;
    int walletCoins = 0;
    int storedCoins = 0;
    std::map<std::string, int> owned;  // stored owned count per unlocked kind
};

LevelView ReadLevel(Engine& engine);

}  // namespace mk::app::autoplay
