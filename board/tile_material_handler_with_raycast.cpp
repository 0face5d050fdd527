/*
 * Swaps tile materials as the trigger enters and leaves tiles. Entering remembers the tile and its
 * material and puts on the highlight; leaving, or being disabled while over a tile, puts the
 * remembered material back.
 */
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
    // Recorded before the early return below, so a tile that was already lit is tracked too.
    litTile_ = &other.object();
    // Lit by another tower already: what it shows is not the tile's own material.
    if (tile->material.get() == tileNewMat.get() && tileNewMat) return;
    tileStartMat = tile->material;
    tile->SetMaterial(tileNewMat.get());
}

void TileMaterialHandlerWithRaycast::OnTriggerLeave(Collider& other) {
    if (!other.object().CompareTag(Tags::Tile)) return;
    // With neighbouring tiles the next one can be entered before the last is left; the record then
    // names the newer tile and must stay.
    if (litTile_.get() == &other.object()) litTile_ = nullptr;
    SetStartMaterialOfTile(&other.object());
}

void TileMaterialHandlerWithRaycast::OnDisable() {
    SceneObject* tile = litTile_.get();
    litTile_ = nullptr;
    const MeshRenderer* renderer = tile ? tile->GetComponent<MeshRenderer>() : nullptr;
    // Only a tile still showing the highlight is restored; one that shows another material by now
    // is left alone.
    if (renderer && tileNewMat && renderer->material.get() == tileNewMat.get()) SetStartMaterialOfTile(tile);
}

void TileMaterialHandlerWithRaycast::SetStartMaterialOfTile(SceneObject* other) {
    MeshRenderer* tile = other ? other->GetComponent<MeshRenderer>() : nullptr;
    if (tile && tileStartMat) tile->SetMaterial(tileStartMat.get());
}

void TileMaterialHandlerWithRaycast::SetStartMaterialOfTileNamed(const std::string& objectName) {
    SetStartMaterialOfTile(engine().FindObject(objectName));
}

}  // namespace mk::game
