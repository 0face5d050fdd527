#pragma once
// Member names of enumerations that content and stored records write by name:
//     MK_ENUM_NAMES(mk::game::TowerType, {"Archers", 0}, {"Cannon", 1});
#include <string>
#include <utility>
#include <vector>

namespace mk {

template <class T>
struct EnumNames;  // specialise with `static std::vector<std::pair<std::string,int>> Get()`

#define MK_ENUM_NAMES(EnumType, ...)                                           \
    template <>                                                                \
    struct mk::EnumNames<EnumType> {                                           \
        static std::vector<std::pair<std::string, int>> Get() { return {__VA_ARGS__}; } \
    }

}  // namespace mk
