/*
 * Switches a character between one moving body and loose ragdoll bones. Creation collects the
 * rigid bodies and fills the record's body parts, which ChildKinamatic later reads, so creation
 * has to come first; the first frame then freezes the bones. The kind in the record decides which
 * body parts are used, and without a record or a kind only the bones are switched.
 */
#include "enemies/ragdoll_components_handler.h"

#include "enemies/ai_info.h"
#include "platform/reflect.h"

namespace mk::game {

void RagdollComponentsHandler::Reflect(TypeBuilder<RagdollComponentsHandler>& b) {
    b.Field("allRigidbodyChilds", &RagdollComponentsHandler::allRigidbodyChilds)
        .Method("ChildKinamatic", &RagdollComponentsHandler::ChildKinamatic);
}

namespace {
bool IsPrincess(const AiInfo& info) {
    const EnemyInfoScriptableObj* kind = info.infoContainer.get();
    return kind && kind->aiType == AiType::Princess;
}

// Returns the first collider in component order, so a further collider on the same bone is left as
// it is.
Collider* FirstCollider(const SceneObject& object) {
    for (const auto& c : object.components())
        if (auto* collider = dynamic_cast<Collider*>(c.get())) return collider;
    return nullptr;
}
}  // namespace

void RagdollComponentsHandler::OnCreate() {
    allRigidbodyChilds.clear();
    // The character's own rigid body is collected along with the bones, which matters for the
    // princess in ChildKinamatic.
    for (Rigidbody* rb : object().GetComponentsInChildren<Rigidbody>(true)) allRigidbodyChilds.emplace_back(rb);

    AiInfo* info = object().GetComponent<AiInfo>();
    if (!info || !info->infoContainer) return;
    if (!IsPrincess(*info)) {
        info->characterController = object().GetComponent<CharacterController>();
    } else {
        info->col = object().GetComponent<BoxCollider>();
        info->rigid = object().GetComponent<Rigidbody>();
    }
}

void RagdollComponentsHandler::OnFirstFrame() { ChildKinamatic(true); }

void RagdollComponentsHandler::ChildKinamatic(bool value) {
    for (const auto& ref : allRigidbodyChilds) {
        Rigidbody* rb = ref.get();
        if (!rb) continue;
        rb->isKinematic = value;
        rb->useGravity = !value;
        if (Collider* collider = FirstCollider(rb->object())) collider->SetEnabled(!value);
    }

    AiInfo* info = object().GetComponent<AiInfo>();
    if (!info || !info->infoContainer) return;
    if (!IsPrincess(*info)) {
        CharacterController* cc = info->characterController.get();
        if (!cc) return;
        cc->SetEnabled(value);
    } else {
        // The loop above has already treated the princess's own rigid body as a bone, so these
        // lines must follow it to give that body the opposite state. With true, the bones end
        // kinematic and without gravity, while her own body ends non-kinematic, with gravity and
        // its box collider on.
        BoxCollider* col = info->col.get();
        if (!col) return;
        col->SetEnabled(value);
        Rigidbody* rigid = info->rigid.get();
        if (!rigid) return;
        rigid->isKinematic = !value;
        rigid->useGravity = value;
    }
}

}  // namespace mk::game
