/*
 * Lists the character record's fields for reflection under their member names. Health is declared
 * with a lower bound of 0, but the fight code subtracts from the field directly and can take it
 * below that.
 */
#include "enemies/ai_info.h"
#include "platform/reflect.h"

namespace mk::game {

void AiInfo::Reflect(TypeBuilder<AiInfo>& b) {
    b.Field("infoContainer", &AiInfo::infoContainer)
        .Field("anim", &AiInfo::anim)
        .Field("col", &AiInfo::col)
        .Field("rigid", &AiInfo::rigid)
        .Field("characterController", &AiInfo::characterController)
        .Field("isAlive", &AiInfo::isAlive)
        .Field("Health", &AiInfo::Health).AtLeast(0)
        .Field("currnetEnemy", &AiInfo::currnetEnemy);
}

}  // namespace mk::game
