#pragma once
// The range preview before the fight: while a kind is picked in the hand or a placed tower is
// dragged, a disc on the ground around the tile under the pointer shows how far that tower
// would reach. Towers that shoot nothing (no "Range" volume) show none; the disc goes with the
// release and with the start of the fight.
#include <string>

#include "platform/component.h"
#include "platform/fwd.h"
#include "platform/camera.h"
#include "platform/physics.h"

namespace mk::game {

class RangePreview : public Component {
    MK_TYPE(RangePreview)
public:
    Ref<SceneObject> disc;  // a flat cylinder of diameter 1, inactive while nothing is shown
    float height = 0.06f;   // above the tile's position
    float thickness = 0.02f;

    // What the disc shows now: the tile it is centred on (empty: none) and the range.
    std::string tileName;
    float radius = 0.0f;

    void OnFrame() override;
    void OnDisable() override { Hide(); }

    // The reach of a tower (or tower template): its "Range" volume's radius as scaled by the
    // objects between it and the tower; 0 when it has none.
    static float RangeOf(const SceneObject& tower);

private:
    void Show(const SceneObject& tile, float reach);
    void Hide();
    // The tower whose range would be shown and the screen point that aims at the tile.
    const SceneObject* Candidate(vec3& aim, uint32_t& mask) const;

    Ray ray_;
    RaycastHit hit_;
};

}  // namespace mk::game
