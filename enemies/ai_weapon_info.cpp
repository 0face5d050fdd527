/*
 * On its first frame the weapon copies the attack damage from the kind of the character it hangs
 * under; without a record or a kind, its damage stays as it was set.
 */
#include "enemies/ai_weapon_info.h"

#include "enemies/ai_info.h"
#include "platform/reflect.h"
#include "platform/scene_object.h"

namespace mk::game {

void AiWeaponInfo::Reflect(TypeBuilder<AiWeaponInfo>& b) { b.Field("damage", &AiWeaponInfo::damage).AtLeast(0); }

void AiWeaponInfo::OnFirstFrame() {
    AiInfo* owner = object().GetComponentInParent<AiInfo>();
    EnemyInfoScriptableObj* kind = owner ? owner->infoContainer.get() : nullptr;
    if (kind) damage = kind->attackDamage;
}

}  // namespace mk::game
