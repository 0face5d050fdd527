#pragma once
// Content for the fight benchmarks: a temporary copy of the game's content in which the first
// level is rebuilt for a crowd. The crowd stands on spawn tiles in rows behind the board, two
// units apart like the real spawn tiles, and the field grows in width with the crowd, so the
// number of enemies per square unit stays the same; the board's tiles spread over the same
// width and the ground under both. The enemies are every kind of the real enemy catalogue in
// equal shares (like the last level). Everything else is the real content, loaded and checked
// the way the game loads it.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mk::bench {

using Json = nlohmann::ordered_json;

// The field of the rebuilt level, all in world units.
struct StressLevelShape {
    static constexpr int kSpawnRows = 4;
    static constexpr float kSpawnSpacing = 2.0f;  // as the real spawn tiles
    static constexpr float kFrontSpawnRowZ = 8.0f;
    static constexpr int kBoardRows = 4;
    static constexpr float kBackBoardRowZ = 5.0f;  // the real board's back row
    static constexpr float kBoardRowSpacing = 2.0f;

    int enemies = 200;
    int tiles = 40;

    int spawnColumns() const { return (enemies + kSpawnRows - 1) / kSpawnRows; }
    float fieldWidth() const { return std::max(1, spawnColumns()) * kSpawnSpacing; }
    int boardColumns() const { return (tiles + kBoardRows - 1) / kBoardRows; }
    // The board keeps the real tile pitch at the least and otherwise spans the whole field.
    float tileSpacing() const { return std::max(2.0f, fieldWidth() / static_cast<float>(std::max(1, boardColumns()))); }
};

namespace detail {

inline Json ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return Json::parse(in);
}

inline bool HasComponent(const Json& object, const std::string& type) {
    if (!object.contains("components")) return false;
    for (const Json& c : object["components"])
        if (c.value("type", "") == type) return true;
    return false;
}

inline Json& ComponentOf(Json& object, const std::string& type) {
    for (Json& c : object["components"])
        if (c.value("type", "") == type) return c;
    throw std::runtime_error("the level has no " + type);
}

inline void CollectIds(const Json& object, std::set<std::string>& ids) {
    if (object.contains("id")) ids.insert(object["id"].get<std::string>());
    if (object.contains("children"))
        for (const Json& child : object["children"]) CollectIds(child, ids);
}

// References inside the copied tree ("#id") follow their objects' new ids.
inline void RenameReferences(Json& value, const std::set<std::string>& ids, const std::string& suffix) {
    if (value.is_string()) {
        const std::string s = value.get<std::string>();
        if (s.size() > 1 && s[0] == '#' && ids.count(s.substr(1))) value = s + suffix;
    } else if (value.is_structured()) {
        for (Json& v : value) RenameReferences(v, ids, suffix);
    }
}

inline void RenameIds(Json& object, const std::set<std::string>& ids, const std::string& suffix) {
    if (object.contains("id")) object["id"] = object["id"].get<std::string>() + suffix;
    if (object.contains("components")) RenameReferences(object["components"], ids, suffix);
    if (object.contains("children"))
        for (Json& child : object["children"]) RenameIds(child, ids, suffix);
}

// A copy of a content object (with its children) whose ids, and the references to them, carry
// `suffix`, so many copies can stand in one file.
inline Json CopyWithIdSuffix(const Json& object, const std::string& suffix) {
    std::set<std::string> ids;
    CollectIds(object, ids);
    Json copy = object;
    RenameIds(copy, ids, suffix);
    return copy;
}

inline std::string TileName(int column, int row) {
    std::string name = "Tile ";
    if (column < 26) name += static_cast<char>('A' + column);
    else name += "C" + std::to_string(column + 1) + "-";
    return name + std::to_string(row + 1);
}

// The level's enemy entries: every kind of the catalogue, in equal shares of `enemies`.
inline Json CrowdEntries(const Json& catalogue, int enemies) {
    const Json& kinds = catalogue["fields"]["allAiInformations"];
    if (kinds.empty()) throw std::runtime_error("the enemy catalogue is empty");
    const int n = static_cast<int>(kinds.size());
    Json entries = Json::array();
    for (int k = 0; k < n; ++k)
        entries.push_back(Json{{"aitype", kinds[k]["type"]},
                               {"NoEnemy", enemies / n + (k < enemies % n ? 1 : 0)},
                               {"prefab", kinds[k]["AiPrefab"]}});
    return entries;
}

inline float CentredX(int index, int count, float spacing) {
    return (static_cast<float>(index) - static_cast<float>(count - 1) * 0.5f) * spacing;
}

}  // namespace detail

// The level template of levels/level_01.json rebuilt for `shape`.
inline Json BuildStressLevel(const Json& realLevel, const Json& catalogue, const StressLevelShape& shape) {
    using namespace detail;
    Json level = realLevel;
    Json& root = level["template"];
    Json& children = root["children"];

    Json spawnModel, tileModel;
    Json kept = Json::array();
    for (Json& child : children) {
        if (HasComponent(child, "EnemySpawnTileInfo")) {
            if (spawnModel.is_null()) spawnModel = child;
            continue;
        }
        kept.push_back(child);
    }
    if (spawnModel.is_null()) throw std::runtime_error("the first level has no spawn tile to copy");

    Json spawnRefs = Json::array();
    const int columns = shape.spawnColumns();
    for (int i = 0; i < shape.enemies; ++i) {
        const int row = i / columns, column = i % columns;
        Json tile = CopyWithIdSuffix(spawnModel, "_crowd" + std::to_string(i));
        tile["name"] = "Enemy Spawn Tile " + std::to_string(i + 1);
        tile["position"] = Json::array({CentredX(column, columns, StressLevelShape::kSpawnSpacing), 0.0f,
                                        StressLevelShape::kFrontSpawnRowZ + row * StressLevelShape::kSpawnSpacing});
        spawnRefs.push_back("#" + tile["id"].get<std::string>());
        kept.push_back(std::move(tile));
    }
    children = std::move(kept);

    const float boardWidth = (shape.boardColumns() - 1) * shape.tileSpacing() + 2.3f;
    for (Json& child : children) {
        if (child.value("id", "") == "ground") {
            Json& scale = child["scale"];
            scale[0] = std::max(scale[0].get<float>(), shape.fieldWidth() + 20.0f);
        }
        if (child.value("id", "") != "board") continue;
        Json boardChildren = Json::array();
        for (Json& part : child["children"]) {
            if (HasComponent(part, "TileInfo")) {
                if (tileModel.is_null()) tileModel = part;
                continue;
            }
            if (part.value("id", "") == "boardBase") {
                const float midZ = StressLevelShape::kBackBoardRowZ -
                                   (StressLevelShape::kBoardRows - 1) * StressLevelShape::kBoardRowSpacing * 0.5f;
                part["position"] = Json::array({0.0f, 0.0f, midZ});
                part["scale"][0] = boardWidth;
            }
            boardChildren.push_back(part);
        }
        if (tileModel.is_null()) throw std::runtime_error("the first level's board has no tile to copy");
        const int boardColumns = shape.boardColumns();
        for (int i = 0; i < shape.tiles; ++i) {
            // Front row first, like the real board.
            const int row = i / boardColumns, column = i % boardColumns;
            Json tile = CopyWithIdSuffix(tileModel, "_crowd" + std::to_string(i));
            tile["name"] = TileName(column, row);
            const float z = StressLevelShape::kBackBoardRowZ -
                            (StressLevelShape::kBoardRows - 1 - row) * StressLevelShape::kBoardRowSpacing;
            tile["position"] = Json::array({CentredX(column, boardColumns, shape.tileSpacing()), 0.0f, z});
            boardChildren.push_back(std::move(tile));
        }
        child["children"] = std::move(boardChildren);
    }
    if (tileModel.is_null()) throw std::runtime_error("the first level has no board");

    Json& info = ComponentOf(root, "LevelInfo");
    info["AiValues"] = CrowdEntries(catalogue, shape.enemies);
    info["allAiSpawnTiles"] = std::move(spawnRefs);
    return level;
}

// A copy of the content folder in a fresh temporary folder, removed again with this object.
class StressContent {
public:
    explicit StressContent(const std::filesystem::path& source) : source_(source) {
        std::string pattern = (std::filesystem::temp_directory_path() / "mergekeep-fight-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        dir_ = pattern;
        std::filesystem::copy(source_, dir_, std::filesystem::copy_options::recursive);
    }
    ~StressContent() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    StressContent(const StressContent&) = delete;
    StressContent& operator=(const StressContent&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

    // Writes the crowd's level, built from the real first one, beside it and makes it the game's
    // first level. The real first level stays as it is: the later levels are variants of it.
    void WriteFirstLevel(const StressLevelShape& shape) const {
        const Json level = BuildStressLevel(detail::ReadJson(source_ / "levels/level_01.json"),
                                            detail::ReadJson(source_ / "enemies/all_ai.json"), shape);
        WriteJson(dir_ / kCrowdLevel, level);

        Json scene = detail::ReadJson(source_ / "scenes/gameplay.json");
        bool listed = false;
        ForEachLevelList(scene, [&](Json& levels) {
            if (!levels.empty()) levels[0] = kCrowdLevel, listed = true;
        });
        if (!listed) throw std::runtime_error("the game scene lists no level");
        WriteJson(dir_ / "scenes/gameplay.json", scene);
    }

private:
    static constexpr const char* kCrowdLevel = "levels/crowd_level.json";

    static void WriteJson(const std::filesystem::path& file, const Json& value) {
        std::ofstream out(file);
        out << value.dump(1);
        if (!out) throw std::runtime_error("cannot write " + file.string());
    }

    // The "Levels" lists of the scene's level managers.
    template <class F>
    static void ForEachLevelList(Json& value, F&& f) {
        if (value.is_object()) {
            if (value.value("type", "") == "LevelManager" && value.contains("Levels")) f(value["Levels"]);
            for (auto& [key, child] : value.items()) ForEachLevelList(child, f);
        } else if (value.is_array()) {
            for (Json& child : value) ForEachLevelList(child, f);
        }
    }

    std::filesystem::path source_;
    std::filesystem::path dir_;
};

}  // namespace mk::bench
