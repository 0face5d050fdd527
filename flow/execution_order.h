#pragma once
// The execution order of the game's components: one table for the whole game, because the
// start of a level is one chain of steps across folders. Lower runs first; a type that is not
// listed runs at 0, after everything listed below 0.
//
// Creation: the registry and the store first, so every later step may rely on them (the
// wallet reads its balance after the store's first-start set-up). First frame: the HUD
// subscribes, then the level manager creates the level, then the spawn manager counts its
// enemies, then the level sets itself up (spawns them, hands over its camera).
//
// Each folder registers its types with RegisterGameComponent<T>(), which takes the order from
// here, so a new type only needs its folder's register function and, when its place in the
// start matters, a line in this table.
#include <string_view>

#include "platform/reflect.h"

namespace mk::game {

struct ExecutionOrderEntry {
    std::string_view type;
    int order;
};

inline constexpr ExecutionOrderEntry kExecutionOrder[] = {
    {"ReferenceManager", -100},
    {"GameData", -90},
    {"CustomAnaltyics", -80},
    {"GameManager", -50},
    {"GameCurrencyHandler", -40},  // created after GameData; its first frame shows the scene's credit
    {"UIManager", -30},            // subscribes before the level manager announces the level
    {"LevelManager", -20},
    {"TowerPurchaseManager", -10},  // the catalogue follows the store before a hand button or the level's shop
    {"AiSpawnManager", 0},  // counts the level's enemies before the level spawns them
    {"LevelInfo", 10},
};

// The order of a component type by name: its entry in the table, else 0.
constexpr int ExecutionOrderOf(std::string_view type) {
    for (const auto& entry : kExecutionOrder)
        if (entry.type == type) return entry.order;
    return 0;
}

// Registers a game component type with its execution order from the table.
template <class T>
TypeInfo& RegisterGameComponent() {
    return RegisterComponent<T>(ExecutionOrderOf(T::StaticTypeName()));
}

}  // namespace mk::game
