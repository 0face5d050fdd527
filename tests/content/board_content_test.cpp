// The board, the hand and the towers as the content builds them: every kind climbs its merge
// chain one level at a time, the hand, the picker and the catalogue agree on every kind, the
// rays of placing and dragging meet tiles and towers where they stand, neighbouring towers'
// merge triggers never touch, the tile highlight can meet the tiles, each tower shows the model
// the gallery checks, and the towers a merge makes burst where they appear.
#include <gtest/gtest.h>

#include "support/shipped_content.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "board/merge_effect.h"
#include "board/tile_info.h"
#include "board/tile_material_handler_with_raycast.h"
#include "board/tower_info.h"
#include "board/tower_info_scriptable_obj.h"
#include "board/tower_merge_handler.h"
#include "board/tower_picker_manager.h"
#include "board/tower_placement_raycast_controller.h"
#include "flow/game_types.h"
#include "flow/level_info.h"
#include "flow/level_manager.h"
#include "flow/tags.h"
#include "platform/camera.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/mesh_renderer.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "presentation/destroy_item.h"
#include "presentation/ui_manager.h"
#include "shop/button_handler.h"
#include "shop/tower_purchase_manager.h"

namespace mk::game {
namespace {

namespace fs = std::filesystem;

const char* const kScene = "scenes/gameplay.json";

// Shifts the layer's bit down to bit 0: mask 8 holds layer 3 (8 >> 3 = 1) but not layer 2 (8 >> 2
// = 2, whose lowest bit is 0). `layer` must be 0 to 31, as a wider shift of a 32-bit value is
// undefined.
bool InMask(int32_t mask, int layer) { return (static_cast<uint32_t>(mask) >> layer) & 1u; }

// The content is loaded once for the whole suite and shared through static members, so tests
// should only read it: a change made by one would be seen by those that run after it.
class BoardContent : public ::testing::Test {
protected:
    // A load failure is kept as text in `loadProblem` rather than asserted here; SetUp then fails
    // each test with that text.
    static void SetUpTestSuite() { testing::LoadShippedContent(engine, content, loadProblem); }
    static void TearDownTestSuite() { testing::UnloadShippedContent(engine, content); }
    // A failed ASSERT here keeps the test body from running. The order counts: `content` may be
    // used only once the load is known to have worked, and picker() searches below the scene root
    // checked just before it. The tests rely on this when they use picker() without a null check.
    void SetUp() override {
        ASSERT_EQ(loadProblem, "");
        ASSERT_NE(content->SceneRoot(kScene), nullptr);
        ASSERT_NE(picker(), nullptr);
    }

    // Searches the whole scene from its root. The `true` matters: the hand's buttons are expected
    // to be switched off and still have to be found.
    template <class T>
    static std::vector<T*> InScene() {
        return content->SceneRoot(kScene)->GetComponentsInChildren<T>(true);
    }
    // For components that must be single. A wrong count is recorded as a failure but does not stop
    // the test: with two, the first is returned, with none, null, so callers check the pointer
    // before using it.
    template <class T>
    static T* OneInScene() {
        const std::vector<T*> all = InScene<T>();
        EXPECT_EQ(all.size(), 1u) << "one " << T::StaticTypeName() << " in the game scene";
        return all.empty() ? nullptr : all.front();
    }
    static TowerPickerManager* picker() { return OneInScene<TowerPickerManager>(); }

    // Empty references stay in the list as null, so the callers check each level themselves.
    // Without a LevelManager the list is empty, which they check too, as their loops would
    // otherwise pass without looking at anything.
    static std::vector<LevelInfo*> Levels() {
        std::vector<LevelInfo*> out;
        if (LevelManager* manager = OneInScene<LevelManager>())
            for (const Ref<LevelInfo>& level : manager->Levels) out.push_back(level.get());
        return out;
    }
    // Every template whose root is a tower.
    static std::vector<std::pair<std::string, SceneObject*>> TowerTemplates() {
        // The path is kept beside the root because failures are traced by it and the name of the
        // matching gallery model is built from it.
        std::vector<std::pair<std::string, SceneObject*>> out;
        for (const std::string& path : content->TemplatePaths())
            if (SceneObject* t = content->Template(path); t && t->GetComponent<TowerInfo>()) out.push_back({path, t});
        return out;
    }
    // Whether two layers meet in the game scene's layer matrix.
    static bool LayersMeet(int a, int b) {
        // Layers meet unless a pair keeps them apart. A pair has no direction, so (a, b) and (b,
        // a) both count, and a pair (a, a) separates a layer from itself. Without settings
        // everything meets, but OneInScene has by then already failed the test.
        const PhysicsSettings* settings = OneInScene<PhysicsSettings>();
        if (!settings) return true;
        for (const LayerPair& p : settings->separateLayers)
            if ((p.a == a && p.b == b) || (p.a == b && p.b == a)) return false;
        return true;
    }
    // The sphere stays a sphere under uneven scale and grows with the largest axis, whatever its
    // sign: radius 0.5 at scale (1, -3, 2) gives 1.5.
    static float WorldRadius(const SphereCollider& c) {
        const vec3 s = c.object().transform().lossyScale();
        return c.radius * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
    }
    // Takes the tiles that are themselves switched on. The search includes inactive objects and
    // the filter looks at the tile's own flag, so a tile under an inactive parent still counts.
    static std::vector<SceneObject*> Tiles(const LevelInfo& level) {
        std::vector<SceneObject*> out;
        for (TileInfo* t : level.object().GetComponentsInChildren<TileInfo>(true))
            if (t->object().activeSelf()) out.push_back(&t->object());
        return out;
    }
    // The shortest distance across the ground between two tiles' centres.
    static float TileSpacing(const LevelInfo& level) {
        // Compares each pair once, as j starts after i. Height is left out: tiles at (0, 0, 0) and
        // (3, 1, 4) are 5 apart. With fewer than two tiles the result is infinity, which leaves a
        // caller's running minimum unchanged.
        const std::vector<SceneObject*> tiles = Tiles(level);
        float best = std::numeric_limits<float>::infinity();
        for (size_t i = 0; i < tiles.size(); ++i)
            for (size_t j = i + 1; j < tiles.size(); ++j) {
                const vec3 d = tiles[i]->transform().position() - tiles[j]->transform().position();
                best = std::min(best, std::hypot(d.x, d.z));
            }
        return best;
    }

    static Engine* engine;
    static ContentLibrary* content;
    static std::string loadProblem;
};

// Static members need these definitions outside the class. They start null and empty, and
// SetUpTestSuite passes them to the loader.
Engine* BoardContent::engine = nullptr;
ContentLibrary* BoardContent::content = nullptr;
std::string BoardContent::loadProblem;

// Starts at each tower the picker offers and follows upgradedTower from template to template,
// checking kind, level and health on the way.
TEST_F(BoardContent, EachKindClimbsItsMergeChainOneLevelAtATimeToTheTop) {
    std::set<TowerType> kinds;
    for (const Ref<SceneObject>& start : picker()->towerToSelect) {
        ASSERT_NE(start.get(), nullptr) << "an empty entry in the picker's towerToSelect";
        const TowerInfo* first = start->GetComponent<TowerInfo>();
        ASSERT_NE(first, nullptr) << start->name();
        ASSERT_NE(first->towerInfoContainer.get(), nullptr) << start->name();
        const TowerType kind = first->towerInfoContainer->towerType;
        // insert() reports false in `second` when the kind is already there, so two picker entries
        // of one kind fail here.
        EXPECT_TRUE(kinds.insert(kind).second) << TowerTypeName(kind) << " twice in towerToSelect";
        SCOPED_TRACE(TowerTypeName(kind));
        const SceneObject* tower = start.get();
        // Starting from 0 means the lowest tower needs some health too. The comparison is strict,
        // so healths of 100 and 100 on neighbouring levels fail.
        float health = 0.0f;
        // The count of rounds is fixed by the top level, not by the chain, so a chain that leads
        // back to itself still ends. A chain that is too short leaves `tower` null and stops at
        // the next round's first ASSERT.
        for (int32_t level = 0; level <= TowerInfoScriptableObj::kTopLevel; ++level) {
            ASSERT_NE(tower, nullptr) << "no tower template at level " << level;
            const TowerInfo* info = tower->GetComponent<TowerInfo>();
            ASSERT_NE(info, nullptr) << tower->name();
            const TowerInfoScriptableObj* asset = info->towerInfoContainer.get();
            ASSERT_NE(asset, nullptr) << tower->name();
            // Comparing names instead of the enum values makes a failure print the kinds as words.
            EXPECT_EQ(TowerTypeName(asset->towerType), TowerTypeName(kind)) << tower->name();
            EXPECT_EQ(asset->PlayerLevel, level) << tower->name();
            EXPECT_TRUE(info->isAlive) << tower->name();
            EXPECT_GT(info->health, health) << tower->name() << " is no sturdier than the level below";
            health = info->health;
            tower = asset->upgradedTower.get();
        }
        // After the last round `tower` holds what the top-level tower upgrades to, which has to be
        // nothing.
        EXPECT_EQ(tower, nullptr) << "a top-level tower names an upgrade";
    }
}

// Gathers the kinds that have a hand button, checking on the way that each button's index leads to
// a picker tower of the button's own kind. The catalogue is then held against the gathered set.
TEST_F(BoardContent, HandPickerAndCatalogueAgreeOnEveryKind) {
    const UIManager* hud = OneInScene<UIManager>();
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(hud->towersContainerPanel.get(), nullptr);
    const std::vector<ButtonHandler*> hand = InScene<ButtonHandler>();
    ASSERT_FALSE(hand.empty());
    std::set<TowerType> inHand;
    for (const ButtonHandler* button : hand) {
        SCOPED_TRACE(button->object().name());
        EXPECT_TRUE(inHand.insert(button->towerTypeButton).second) << "a second button of its kind";
        // Shown only once the shop finds its kind unlocked.
        EXPECT_FALSE(button->object().activeSelf());
        // The transforms are compared by address, so the button must be a direct child of the
        // panel; one nested deeper fails.
        EXPECT_EQ(button->object().transform().parent(), &hud->towersContainerPanel->object().transform())
            << "outside the hand panel";
        // Both bounds come before the indexing below. The negative check has to be first, since
        // the cast to size_t would turn -1 into a huge number and give a misleading failure.
        ASSERT_GE(button->towerIndex, 0);
        ASSERT_LT(static_cast<size_t>(button->towerIndex), picker()->towerToSelect.size());
        const SceneObject* tower = picker()->towerToSelect[button->towerIndex].get();
        ASSERT_NE(tower, nullptr);
        const TowerInfo* info = tower->GetComponent<TowerInfo>();
        ASSERT_TRUE(info && info->towerInfoContainer.get());
        EXPECT_EQ(TowerTypeName(info->towerInfoContainer->towerType), TowerTypeName(button->towerTypeButton))
            << "places " << tower->name();
        // The picked image belongs to its own button and starts hidden.
        ASSERT_NE(button->pickedImage.get(), nullptr);
        EXPECT_EQ(button->pickedImage->object().transform().parent(), &button->object().transform());
        EXPECT_FALSE(button->pickedImage->object().activeSelf());
        EXPECT_NE(button->noOfTowersText.get(), nullptr);
        for (const UIImage* image : button->object().GetComponentsInChildren<UIImage>(true)) {
            // An image without a sprite names no file to look for. The other names are paths
            // relative to the content directory.
            if (!image->sprite.empty()) {
                EXPECT_TRUE(fs::exists(fs::path(MK_CONTENT_DIR) / image->sprite)) << image->sprite;
            }
        }
    }
    const TowerPurchaseManager* shop = OneInScene<TowerPurchaseManager>();
    ASSERT_NE(shop, nullptr);
    // Stays false if all entries are locked, and also if the catalogue is empty.
    bool someFree = false;
    for (const PurchaseableTowers& entry : shop->AllTowerTypes) {
        SCOPED_TRACE(TowerTypeName(entry.towerType));
        someFree = someFree || !entry.isLock;
        EXPECT_TRUE(inHand.count(entry.towerType)) << "sold, but no hand button";
        EXPECT_TRUE(fs::exists(fs::path(MK_CONTENT_DIR) / entry.towerImage)) << entry.towerImage;
    }
    EXPECT_TRUE(someFree) << "a new player starts with an empty hand";
}

// Two components cast rays at tiles, the level camera's placement controller through `groundLayer`
// and the picker through `dragLayer`. Both masks must hold the layer of every active tile, and
// colliders on those layers must belong to tiles.
TEST_F(BoardContent, EveryLevelsTilesAreWhereBothRaysLookForTiles) {
    const TowerPickerManager& pick = *picker();
    const std::vector<LevelInfo*> levels = Levels();
    ASSERT_FALSE(levels.empty());
    for (const LevelInfo* level : levels) {
        ASSERT_NE(level, nullptr);
        SCOPED_TRACE(level->object().name());
        ASSERT_NE(level->camera.get(), nullptr);
        // The controller is looked up anew for each level because it sits on that level's own
        // camera and brings its own masks.
        const auto* placement = level->camera->object().GetComponent<TowerPlacementRaycastController>();
        ASSERT_NE(placement, nullptr) << "no placement controller on the level's camera";
        // Two masks share a layer exactly when their bitwise AND is not 0: 4 & 8 is 0 and passes,
        // 12 & 8 is 8 and fails.
        EXPECT_EQ(placement->groundLayer & placement->towerLayer, 0) << "the tower ray would hit tiles";
        EXPECT_EQ(pick.dragLayer & pick.towerLayer, 0) << "the picker's press would hit tiles";
        const std::vector<SceneObject*> tiles = Tiles(*level);
        ASSERT_FALSE(tiles.empty());
        // The first material found sets the standard for the others. It is reset for each level,
        // so two levels may use different tile materials.
        const Material* look = nullptr;
        for (const SceneObject* tile : tiles) {
            SCOPED_TRACE(tile->name());
            EXPECT_TRUE(tile->CompareTag(Tags::Tile));
            EXPECT_TRUE(InMask(placement->groundLayer, tile->layer())) << "the ground ray misses it";
            EXPECT_TRUE(InMask(pick.dragLayer, tile->layer())) << "a dragged tower cannot land on it";
            EXPECT_NE(tile->GetComponent<Collider>(), nullptr);
            const MeshRenderer* mesh = tile->GetComponent<MeshRenderer>();
            ASSERT_NE(mesh, nullptr);
            // The highlight gives a tile back the material of the tile entered last.
            if (!look) look = mesh->material.get();
            EXPECT_EQ(mesh->material.get(), look) << "tiles of more than one material";
        }
        // A drop on any collider of the tile layers is a drop on a tile.
        for (const Collider* c : level->object().GetComponentsInChildren<Collider>(true)) {
            // This is the reverse of the loop above: from collider to tile instead of from tile to
            // mask. TileInfo has to be on the collider's own object; one on a parent does not
            // count.
            const SceneObject& o = c->object();
            if (InMask(pick.dragLayer, o.layer()) || InMask(placement->groundLayer, o.layer())) {
                EXPECT_NE(o.GetComponent<TileInfo>(), nullptr) << o.name() << " is on a tile layer";
            }
        }
    }
}

// Checks both directions on the tower templates: the root must be on a layer that both tower masks
// hold, and the colliders below it must be on none of the tower or tile layers.
TEST_F(BoardContent, EveryTowerIsWhereTheRaysLookForTowersAndNowhereElse) {
    const TowerPickerManager& pick = *picker();
    const std::vector<LevelInfo*> levels = Levels();
    ASSERT_FALSE(levels.empty());
    // A template belongs to no single level, so the placement masks are read from the first
    // level's camera.
    ASSERT_TRUE(levels.front() && levels.front()->camera.get());
    const auto* placement = levels.front()->camera->object().GetComponent<TowerPlacementRaycastController>();
    ASSERT_NE(placement, nullptr);
    const auto towers = TowerTemplates();
    ASSERT_FALSE(towers.empty());
    for (const auto& [path, root] : towers) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(root->CompareTag(Tags::Tower));
        const Collider* body = root->GetComponent<Collider>();
        ASSERT_NE(body, nullptr) << "no collider on the tower's root";
        EXPECT_TRUE(InMask(placement->towerLayer, root->layer())) << "a drop from the hand misses it";
        EXPECT_TRUE(InMask(pick.towerLayer, root->layer())) << "it cannot be taken hold of";
        for (const Collider* c : root->GetComponentsInChildren<Collider>(true)) {
            const SceneObject& o = c->object();
            // The root's colliders are meant to stop the tower rays and were checked above; the
            // rest of the tree must stay out of their way.
            if (&o == root) continue;
            EXPECT_FALSE(InMask(placement->towerLayer, o.layer()) || InMask(pick.towerLayer, o.layer()))
                << o.name() << " would stop the rays like a tower";
            EXPECT_FALSE(InMask(placement->groundLayer, o.layer()) || InMask(pick.dragLayer, o.layer()))
                << o.name() << " would take dropped towers like a tile";
        }
    }
}

// First measures the tightest tile layout over all levels, then compares the sizes of the towers'
// trigger spheres with it. One pair of numbers has to do for all, since any tower can stand in any
// level.
TEST_F(BoardContent, NeighbouringTowersMergeTriggersNeverTouchButTowersOnOneTileDo) {
    const std::vector<LevelInfo*> levels = Levels();
    ASSERT_FALSE(levels.empty());
    // Infinity lets the first measured value win the minimum.
    float spacing = std::numeric_limits<float>::infinity();
    float gap = std::numeric_limits<float>::infinity();  // between the edges of neighbouring tiles
    for (const LevelInfo* level : levels) {
        ASSERT_NE(level, nullptr);
        const float s = TileSpacing(*level);
        spacing = std::min(spacing, s);
        for (const SceneObject* tile : Tiles(*level)) {
            const vec3 size = tile->transform().lossyScale();
            // The scale is used as the tile's size, which fits a tile one unit across. With
            // centres 2 apart and a scale of 1.8 by 1.5, the larger side counts and the gap is 2 -
            // 1.8 = 0.2.
            gap = std::min(gap, s - std::max(std::abs(size.x), std::abs(size.z)));
        }
    }
    // Towers on neighbouring tiles must be further apart than the distance at which a merge is
    // allowed.
    ASSERT_GT(spacing, TowerMergeHandler::kMergeDistance);
    // Finds a layer number for the layer matrix, which works with numbers and not masks. If the
    // mask holds several layers, the highest is kept; if it is empty, -1 remains and the sensor
    // check below fails without asking the matrix.
    int tileLayer = -1;
    for (int layer = 0; layer < 32; ++layer)
        if (InMask(picker()->dragLayer, layer)) tileLayer = layer;
    float widest = 0.0f;
    for (const auto& [path, root] : TowerTemplates()) {
        SCOPED_TRACE(path);
        const std::vector<TowerMergeHandler*> merges = root->GetComponentsInChildren<TowerMergeHandler>(true);
        ASSERT_EQ(merges.size(), 1u);
        const SceneObject& trigger = merges.front()->object();
        EXPECT_TRUE(trigger.CompareTag(Tags::MergeTrigger));
        EXPECT_NE(&trigger, root);
        const SphereCollider* sphere = trigger.GetComponent<SphereCollider>();
        ASSERT_NE(sphere, nullptr);
        EXPECT_TRUE(sphere->isTrigger);
        // Triggers without a body meet nothing that has none either.
        const Rigidbody* body = trigger.GetComponent<Rigidbody>();
        ASSERT_NE(body, nullptr) << "two towers' merge triggers would never meet";
        EXPECT_TRUE(body->isKinematic) << "the merge trigger would fall off its tower";
        // Both triggers are on the same layer, so the question is whether that layer meets itself.
        EXPECT_TRUE(LayersMeet(trigger.layer(), trigger.layer())) << "merge triggers never meet";
        // Two towers dropped on one tile stand at one point: their triggers touch, 0 apart.
        EXPECT_GT(WorldRadius(*sphere), 0.0f);
        // The widest trigger of all towers is kept for the check after the loop, as the neighbours
        // may be of different kinds.
        widest = std::max(widest, WorldRadius(*sphere));

        for (const TileMaterialHandlerWithRaycast* light : root->GetComponentsInChildren<TileMaterialHandlerWithRaycast>(true)) {
            const SceneObject& o = light->object();
            SCOPED_TRACE(o.name());
            EXPECT_NE(light->tileNewMat.get(), nullptr);
            const SphereCollider* sensor = o.GetComponent<SphereCollider>();
            ASSERT_NE(sensor, nullptr);
            EXPECT_TRUE(sensor->isTrigger);
            EXPECT_NE(o.GetComponent<Rigidbody>(), nullptr) << "the tiles have no body: it would never meet them";
            EXPECT_TRUE(tileLayer >= 0 && LayersMeet(o.layer(), tileLayer)) << "its layer never meets the tiles";
            // In one tile at a time, so that the tile it leaves gets back its own material.
            EXPECT_LT(2.0f * WorldRadius(*sensor), gap) << "it reaches two tiles at once";
        }
    }
    // Two spheres touch once their radii add up to the distance between their centres. The worst
    // case is the widest trigger beside its like: radius 0.9 at spacing 2 gives 1.8 and passes,
    // radius 1 fails.
    EXPECT_LT(2.0f * widest, spacing) << "towers on neighbouring tiles touch";
}

// Walks the tower's 'Model' child and the gallery's model template side by side, so a change made
// to one and not the other shows up with the path of the object that differs.
TEST_F(BoardContent, EachTowerShowsTheModelOfItsKindAndLevel) {
    // A local struct gives the test a named function that can call itself for the children. A
    // failed ASSERT inside it leaves just that call, so the remaining siblings are still compared.
    struct Pose {
        static void Same(const SceneObject& tower, const SceneObject& model, const std::string& where) {
            SCOPED_TRACE(where);
            const Transform& a = tower.transform();
            const Transform& b = model.transform();
            EXPECT_EQ(tower.activeSelf(), model.activeSelf());
            // Positions, scales and rotations are compared with a small tolerance, as they are
            // floats.
            EXPECT_LT(glm::length(a.localPosition() - b.localPosition()), 1e-4f);
            EXPECT_LT(glm::length(a.localScale() - b.localScale()), 1e-4f);
            // A quaternion and its negative are the same rotation, so the dot product may be near
            // 1 or near -1; abs() accepts both.
            EXPECT_GT(std::abs(glm::dot(a.localRotation(), b.localRotation())), 1.0f - 1e-5f);
            const MeshRenderer* ma = tower.GetComponent<MeshRenderer>();
            const MeshRenderer* mb = model.GetComponent<MeshRenderer>();
            // Either both objects have a renderer or neither does. Past this line, testing `ma`
            // alone is enough before both are used.
            ASSERT_EQ(ma == nullptr, mb == nullptr);
            if (ma) {
                EXPECT_EQ(ma->mesh, mb->mesh);
                // Compares addresses: both must refer to the same material object, not to two that
                // look alike.
                EXPECT_EQ(ma->material.get(), mb->material.get());
            }
            // The counts must match before the loop, which uses one index for both lists. Children
            // are paired by position; their names serve the trace and are not compared.
            ASSERT_EQ(a.children().size(), b.children().size());
            for (size_t i = 0; i < a.children().size(); ++i)
                Same(a.children()[i]->object(), b.children()[i]->object(), where + "/" + b.children()[i]->object().name());
        }
    };
    const auto towers = TowerTemplates();
    ASSERT_FALSE(towers.empty());
    for (const auto& [path, root] : towers) {
        // The model's path is the tower's with a folder in front: towers/a.json is looked up as
        // models/towers/a.json.
        const std::string modelPath = "models/" + path;
        const SceneObject* model = content->Template(modelPath);
        ASSERT_NE(model, nullptr) << path << " has no model " << modelPath;
        const Transform* look = root->transform().Find("Model");
        ASSERT_NE(look, nullptr) << path << " has no child 'Model'";
        // The model's own root stands where the tower puts its look (its pose, not its name).
        Pose::Same(look->object(), *model, path);
    }
}

// A tower counts as made by a merge if some tower names it as its upgrade, so a tower that nothing
// upgrades to needs no burst. The set holds each one once, even if several towers lead to it.
TEST_F(BoardContent, TheTowersAMergeMakesBurstWhereTheyAppear) {
    std::set<const SceneObject*> merged;
    for (const auto& [path, root] : TowerTemplates())
        if (const TowerInfo* info = root->GetComponent<TowerInfo>(); info->towerInfoContainer.get())
            if (const SceneObject* up = info->towerInfoContainer->upgradedTower.get()) merged.insert(up);
    ASSERT_FALSE(merged.empty());
    for (const SceneObject* tower : merged) {
        SCOPED_TRACE(tower->name());
        const MergeEffect* effect = tower->GetComponent<MergeEffect>();
        ASSERT_NE(effect, nullptr);
        const SceneObject* burst = effect->mergeParticles.get();
        ASSERT_NE(burst, nullptr);
        bool inside = false;
        // Climbs from the burst's parent to the top, looking for the tower. Starting at the parent
        // means the tower cannot be its own burst, and any depth below it will do.
        for (const Transform* t = burst->transform().parent(); t; t = t->parent()) inside = inside || &t->object() == tower;
        EXPECT_TRUE(inside) << "the burst is not part of the tower";
        EXPECT_FALSE(burst->activeSelf()) << "the burst would show before the merge";
        // The search includes inactive objects, which is needed because the burst itself is
        // expected to be switched off.
        EXPECT_FALSE(burst->GetComponentsInChildren<MeshRenderer>(true).empty()) << "the burst shows nothing";
        EXPECT_NE(burst->GetComponent<DestroyItem>(), nullptr) << "nothing removes the burst once it has played";
        // Its pieces fly on their own and never hit what stands on the board.
        for (const Collider* c : burst->GetComponentsInChildren<Collider>(true)) {
            EXPECT_FALSE(c->object().CompareTag(Tags::Tower) || c->object().CompareTag(Tags::Tile));
            // These are the picker's masks, so a flying piece can neither be pressed like a tower
            // nor receive a dragged one like a tile.
            EXPECT_FALSE(InMask(picker()->towerLayer, c->object().layer()));
            EXPECT_FALSE(InMask(picker()->dragLayer, c->object().layer()));
        }
    }
}

}  // namespace
}  // namespace mk::game
