#pragma once
// A content check for levels: every enemy a level counts must find a free spawn tile, or the
// level can never be won.
#include <vector>

#include "platform/content.h"

namespace mk::game {

// Problems of every level template (a template whose root carries a LevelInfo): fewer distinct
// spawn tiles than the sum of NoEnemy, a tile listed twice or missing, a tile already marked
// used, a tile without a spawn point.
std::vector<ContentProblem> CheckLevelSpawnTiles(const ContentLibrary& content);

}  // namespace mk::game
