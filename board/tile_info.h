#pragma once
// A board tile. Its flag says whether a tower stands on it; the hand places towers only on
// free tiles.
#include "platform/component.h"

namespace mk::game {

class TileInfo : public Component {
    MK_TYPE(TileInfo)
public:
    bool ispicked = false;  // a live tower stands here
};

// Sets the tile's flag from the towers themselves: occupied exactly when a live tower's
// record names it. Every change of a tower's tile, and every tower that comes or goes, ends
// here, so the flag cannot drift from the board whatever order the board's steps run in.
void RecountTile(TileInfo* tile);

}  // namespace mk::game
