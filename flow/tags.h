#pragma once
// The tag strings scene objects carry; components recognise each other in contacts by them.
#include <string>

namespace mk::game {

struct Tags {
    static const std::string Tile;
    static const std::string Tower;
    static const std::string MergeTrigger;
    static const std::string TowerAreaDetector;
    static const std::string CannonMissile;
    static const std::string Enemy;
    static const std::string Princess;
    static const std::string WoodenClub;
    static const std::string EnemyAttackArea;
    static const std::string RockMissile;
    static const std::string KnightSword;
    static const std::string SwordSlash;
};

}  // namespace mk::game
