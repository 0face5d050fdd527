#pragma once
// Highlights the tiles its trigger volume passes over: a tile it enters shows the highlight
// material, a tile it leaves gets back the material remembered from the last tile entered.
// Its tower can leave the board without a word to the tile (a merge, a destroyed tower): the
// tile it still lights then gets its material back, and a tile another tower lights already
// is never taken for its own material.
#include <string>

#include "platform/component.h"
#include "platform/mesh_renderer.h"

namespace mk::game {

class TileMaterialHandlerWithRaycast : public Component {
    MK_TYPE(TileMaterialHandlerWithRaycast)
public:
    Ref<Material> tileStartMat;  // what the last tile entered showed before the highlight
    Ref<Material> tileNewMat;    // the highlight

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;
    void OnDisable() override;
    void SetStartMaterialOfTile(SceneObject* other);

private:
    Ref<SceneObject> litTile_;  // the tile this one lit last, while it is over it
    // By name: the tile object by its name.
    void SetStartMaterialOfTileNamed(const std::string& objectName);
};

}  // namespace mk::game
