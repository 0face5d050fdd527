/*
 * Defines each tag string once, so that code comparing tags shares one spelling. These are
 * std::string objects built at program start, so static initialisers in other source files must
 * not read them.
 */
#include "flow/tags.h"

namespace mk::game {

const std::string Tags::Tile = "Tile";
const std::string Tags::Tower = "Tower";
const std::string Tags::MergeTrigger = "MergeTrigger";
const std::string Tags::TowerAreaDetector = "TowerAreaDetector";
const std::string Tags::CannonMissile = "CannonMissile";
const std::string Tags::Enemy = "Enemy";
const std::string Tags::Princess = "Princess";
const std::string Tags::WoodenClub = "WoodenClub";
const std::string Tags::EnemyAttackArea = "EnemyAttackArea";
const std::string Tags::RockMissile = "RockMissile";
const std::string Tags::KnightSword = "KnightSword";
const std::string Tags::SwordSlash = "SwordSlash";

}  // namespace mk::game
