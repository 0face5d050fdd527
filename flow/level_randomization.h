#pragma once
// A stored order of levels, kept as compact JSON: {"order":[2,0,1]}.
#include <cstdint>
#include <vector>

#include "platform/reflect.h"

namespace mk::game {

struct LevelRandomization {
    static const char* StaticTypeName() { return "LevelRandomization"; }
    static void Reflect(TypeBuilder<LevelRandomization>& b);

    std::vector<int32_t> order;
};

}  // namespace mk::game
