#pragma once
// How many level templates the game scene lists, read from the content as shipped (the tests
// that follow the level list past its end take their figures from it).
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace mk::testing {

inline int ShippedLevelCount() {
    std::ifstream in(std::string(MK_CONTENT_DIR) + "/scenes/gameplay.json");
    const nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
    int count = 0;
    auto visit = [&count](const nlohmann::json& object, auto& self) -> void {
        if (!object.is_object()) return;
        for (const auto& component : object.value("components", nlohmann::json::array()))
            if (component.value("type", "") == "LevelManager") count = static_cast<int>(component["Levels"].size());
        for (const auto& child : object.value("children", nlohmann::json::array())) self(child, self);
    };
    if (scene.is_object())
        for (const auto& object : scene.value("objects", nlohmann::json::array())) visit(object, visit);
    return count;
}

}  // namespace mk::testing
