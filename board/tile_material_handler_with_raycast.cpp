#include "board/tile_material_handler_with_raycast.h"

#include "flow/tags.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/reflect.h"

namespace mk::game {

void TileMaterialHandlerWithRaycast::Reflect(TypeBuilder<TileMaterialHandlerWithRaycast>& b) {
    using H = TileMaterialHandlerWithRaycast;
    b.Field("tileStartMat", &H::tileStartMat)
        .Field("tileNewMat", &H::tileNewMat)
        .Method("SetStartMaterialOfTile", &H::SetStartMaterialOfTileNamed);
}

void TileMaterialHandlerWithRaycast::OnTriggerEnter(Collider& other) {
    if (!other.object().CompareTag(Tags::Tile)) return;
    MeshRenderer* tile = other.object().GetComponent<MeshRenderer>();
    if (!tile) return;
    tileStartMat = tile->material;
    tile->SetMaterial(tileNewMat.get());
}

void TileMaterialHandlerWithRaycast::OnTriggerLeave(Collider& other) {
    if (other.object().CompareTag(Tags::Tile)) SetStartMaterialOfTile(&other.object());
}

void TileMaterialHandlerWithRaycast::SetStartMaterialOfTile(SceneObject* other) {
    MeshRenderer* tile = other ? other->GetComponent<MeshRenderer>() : nullptr;
    if (tile) tile->SetMaterial(tileStartMat.get());
}

void TileMaterialHandlerWithRaycast::SetStartMaterialOfTileNamed(const std::string& objectName) {
    SetStartMaterialOfTile(engine().FindObject(objectName));
}

}  // namespace mk::game
