#pragma once
// What a level spawns: the kinds of characters, the spawn entries and the spawn tiles.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/component.h"

namespace mk::game {

enum class AiType : int32_t { Defander = 0, Knight = 1, SwordMan = 2, Princess = 3, Cheff = 4, PoliceMan = 5, RockMan = 6 };

// One spawn entry of a level: how many enemies of which template.
struct AiSpawnValues {
    static const char* StaticTypeName() { return "AiSpawnValues"; }
    static void Reflect(TypeBuilder<AiSpawnValues>& b);

    AiType aitype = AiType::Defander;  // a label; spawning does not read it
    int32_t NoEnemy = 0;
    Ref<SceneObject> prefab;
};

// Sits on every spawn tile of a level.
class EnemySpawnTileInfo : public Component {
    MK_TYPE(EnemySpawnTileInfo)
public:
    bool isAiSpawned = false;
    Ref<SceneObject> spawnPos;  // where, and facing which way, an enemy spawned here stands
};

}  // namespace mk::game

MK_ENUM_NAMES(mk::game::AiType, {"Defander", 0}, {"Knight", 1}, {"SwordMan", 2}, {"Princess", 3}, {"Cheff", 4},
              {"PoliceMan", 5}, {"RockMan", 6});
