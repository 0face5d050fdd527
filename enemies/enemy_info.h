#pragma once
// The data assets of the characters: one per kind, and the catalogue of character templates.
#include <vector>

#include "enemies/ai_spawn_values.h"
#include "platform/data_asset.h"

namespace mk::game {

// One kind of character: its kind, the ragdoll that replaces it when it dies, and the damage
// of one hit of its weapon. Nothing writes these at run time.
class EnemyInfoScriptableObj : public DataAsset {
    MK_TYPE(EnemyInfoScriptableObj)
public:
    // "type" in content; the member needs another name beside the type() reflection hook.
    AiType aiType = AiType::Defander;
    Ref<SceneObject> ragdoll;
    float attackDamage = 2.0f;
};

// A catalogue entry: the template of one kind of character.
struct AiInformation {
    static const char* StaticTypeName() { return "AiInformation"; }
    static void Reflect(TypeBuilder<AiInformation>& b);

    AiType type = AiType::Defander;
    Ref<SceneObject> AiPrefab;
};

class AllAiContainerScriptableObj : public DataAsset {
    MK_TYPE(AllAiContainerScriptableObj)
public:
    std::vector<AiInformation> allAiInformations;
};

}  // namespace mk::game
