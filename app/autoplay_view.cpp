/*
 * Takes a snapshot of the running level as a LevelView of plain values. ReadLevel copies towers,
 * hand, shop, enemies, princess and coins out of the JSON report, while Tiles walks the scene
 * itself. The small converters turn an entry of the wrong type into zero or empty text, so a null
 * in the report does not stop the reading.
 */
#include "app/autoplay_view.h"

#include <functional>
#include <nlohmann/json.hpp>

#include "app/game_session.h"
#include "board/tile_info.h"
#include "platform/engine.h"
#include "platform/scene_object.h"

namespace mk::app::autoplay {

namespace {

vec3 Vec3Of(const nlohmann::ordered_json& j) {
    if (!j.is_array() || j.size() != 3) return vec3(0.0f);
    return vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
}

int IntOf(const nlohmann::ordered_json& j) { return j.is_number() ? j.get<int>() : 0; }

std::string TextOf(const nlohmann::ordered_json& j) { return j.is_string() ? j.get<std::string>() : std::string(); }

// The report names tiles but not where they are; the ray from the camera needs only the name,
// the strategy also wants the place.
std::vector<TileView> Tiles(Engine& engine) {
    std::vector<TileView> out;
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        // Returning here skips the children too, so no tile below an inactive or dying object is
        // listed.
        if (o.isMarkedForDestroy() || !o.activeInHierarchy()) return;
        if (const game::TileInfo* tile = o.GetComponent<game::TileInfo>())
            out.push_back({o.name(), o.transform().position(), tile->ispicked});
        for (Transform* child : o.transform().children()) walk(child->object());
    };
    for (SceneObject* root : engine.RootObjects()) walk(*root);
    return out;
}

}  // namespace

LevelView ReadLevel(Engine& engine) {
    const nlohmann::ordered_json r = ReportJson(engine, 0);
    LevelView v;
    v.level = IntOf(r["announcedLevel"]);
    v.tiles = Tiles(engine);
    // Comparing with true fails for null as well as for false, so only towers reported as alive
    // get in.
    for (const auto& t : r["towers"])
        if (t["alive"] == true) v.towers.push_back({TextOf(t["kind"]), IntOf(t["level"]), TextOf(t["tile"])});
    for (const auto& h : r["hand"]) v.hand.push_back({TextOf(h["kind"]), IntOf(h["count"])});
    for (const auto& s : r["shop"]) v.shop.push_back({TextOf(s["kind"]), IntOf(s["price"]), s["visible"] == true});
    for (const auto& e : r["enemies"]) v.enemies.push_back({TextOf(e["kind"]), Vec3Of(e["spawnPosition"])});
    // Without a princess object the defaults stand: position zero, health 0 and not alive.
    if (r["princess"].is_object()) {
        v.princess = Vec3Of(r["princess"]["position"]);
        v.princessHealth = r["princess"]["health"].get<float>();
        v.princessAlive = r["princess"]["alive"] == true;
    }
    v.walletCoins = IntOf(r["coins"]);
    const auto& store = r["store"];
    v.storedCoins = store.contains("Coins") ? IntOf(store["Coins"]) : 0;
    // Has to follow the filling of v.hand, whose kinds choose the store keys to read. A kind with
    // no stored key counts as 0.
    for (const HandView& h : v.hand)
        v.owned[h.kind] = store.contains(h.kind) ? IntOf(store[h.kind]) : 0;
    return v;
}

}  // namespace mk::app::autoplay
