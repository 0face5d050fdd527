/*
 * Finds a kind's name by scanning the enum's name table for its number.
 */
#include "board/tower_type.h"

namespace mk::game {

std::string TowerTypeName(TowerType type) {
    for (const auto& [name, value] : EnumNames<TowerType>::Get())
        if (value == static_cast<int>(type)) return name;
    return "";
}

}  // namespace mk::game
