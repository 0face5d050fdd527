#pragma once
// The nine tower kinds. A kind's member name is also the stem of its stored keys (owned count
// "Cannon", price "CannonPrice", lock state "CannonLock"), so the names must never change.
#include <cstdint>
#include <string>

#include "platform/enum_names.h"

namespace mk::game {

enum class TowerType : int32_t {
    Archers = 0,
    Cannon = 1,
    Fireball = 2,
    Mage = 3,
    Wall = 4,
    Windfan = 5,
    KnightUnit = 6,
    ArcherUnit = 7,
    GunManUnit = 8,
};

// The member name of a kind ("Archers", "KnightUnit", ...); "" for a value outside the enum.
std::string TowerTypeName(TowerType type);

}  // namespace mk::game

MK_ENUM_NAMES(mk::game::TowerType, {"Archers", 0}, {"Cannon", 1}, {"Fireball", 2}, {"Mage", 3}, {"Wall", 4},
              {"Windfan", 5}, {"KnightUnit", 6}, {"ArcherUnit", 7}, {"GunManUnit", 8});
