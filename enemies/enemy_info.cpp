/*
 * Describes the character kinds and the template catalogue to reflection. The names match the
 * members except for aiType, which content calls "type"; changing that string would stop existing
 * assets from matching the field.
 */
#include "enemies/enemy_info.h"
#include "platform/reflect.h"

namespace mk::game {

void EnemyInfoScriptableObj::Reflect(TypeBuilder<EnemyInfoScriptableObj>& b) {
    b.Field("type", &EnemyInfoScriptableObj::aiType)
        .Field("ragdoll", &EnemyInfoScriptableObj::ragdoll)
        .Field("attackDamage", &EnemyInfoScriptableObj::attackDamage);
}

void AiInformation::Reflect(TypeBuilder<AiInformation>& b) {
    b.Field("type", &AiInformation::type).Field("AiPrefab", &AiInformation::AiPrefab);
}

void AllAiContainerScriptableObj::Reflect(TypeBuilder<AllAiContainerScriptableObj>& b) {
    b.Field("allAiInformations", &AllAiContainerScriptableObj::allAiInformations);
}

}  // namespace mk::game
