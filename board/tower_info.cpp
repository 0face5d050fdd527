/*
 * Keeps a tower's record in step with the board and checks tower templates in content. Enabling
 * and disabling move the tower in and out of the level manager's list, StandOn changes its tile,
 * and each of these ends in RecountTile, which reads that list and connectedTile. The reset place
 * is a saved position and tile that a refused merge returns to.
 */
#include "board/tower_info.h"

#include <algorithm>
#include <string>

#include "board/tower_merge_handler.h"
#include "flow/level_manager.h"
#include "flow/tags.h"
#include "platform/content.h"
#include "platform/physics.h"
#include "platform/reflect.h"

namespace mk::game {

void TowerInfo::Reflect(TypeBuilder<TowerInfo>& b) {
    using T = TowerInfo;
    b.Field("connectedTile", &T::connectedTile)
        .Field("ispicked", &T::ispicked)
        .Field("resetPosition", &T::resetPosition)
        .Field("towerInfoContainer", &T::towerInfoContainer)
        .Field("health", &T::health).AtLeast(0)
        .Field("isAlive", &T::isAlive)
        .Field("currentEnemy", &T::currentEnemy)
        .Field("enemiesInContact", &T::enemiesInContact)
        .Method("TowerPickedCheck", &T::TowerPickedCheck)
        .ContentRule(&T::CheckContent);
}

// Gives the tower a place to return to from its first frame on, its starting position and tile.
void TowerInfo::OnFirstFrame() { TakeResetPlace(); }

void TowerInfo::OnEnable() {
    // Listed before the recount, which finds towers only through this list; the other way round
    // the tile would stay free.
    if (LevelManager* levels = LevelManager::instance.get()) levels->spawnedTowers.push_back(this);
    RecountTile(connectedTile.get());
}

void TowerInfo::OnDisable() {
    // Removed before the recount, so this tower no longer counts as standing on its tile.
    // References that have gone empty are dropped in the same pass.
    if (LevelManager* levels = LevelManager::instance.get())
        std::erase_if(levels->spawnedTowers, [this](const Ref<TowerInfo>& t) { return t.get() == this || !t; });
    RecountTile(connectedTile.get());
}

void TowerInfo::StandOn(TileInfo* tile) {
    TileInfo* old = connectedTile.get();
    // Changed before either recount, because both read it: the old tile must no longer find this
    // tower, and the new one must. With the same tile passed again, one recount is enough.
    connectedTile = tile;
    RecountTile(old);
    if (tile != old) RecountTile(tile);
}

void TowerInfo::TakeResetPlace() {
    resetPosition = transform().position();
    resetTile_ = connectedTile;
}

void TowerInfo::ReturnToResetPlace() {
    // Position and tile go back together; a tower dropped on tile B but taken from A frees B and
    // occupies A again.
    transform().SetPosition(resetPosition);
    StandOn(resetTile_.get());
}

namespace {

std::string NameOf(const SceneObject& o) { return o.contentFile().empty() ? o.name() : o.contentFile(); }

}  // namespace

// Problems of the root object are gathered without stopping, so one run reports them all. The data
// asset checks after them stop at the first failure that leaves nothing sound to compare.
void TowerInfo::CheckContent(ContentCheck& check) const {
    const SceneObject& self = object();
    if (!self.CompareTag(Tags::Tower))
        check.Problem("", "a tower's root must be tagged \"Tower\" (it is \"" + self.tag() +
                              "\"), or the hand and the picker never find it");
    if (!self.GetComponent<Collider>())
        check.Problem("", "a tower's root needs the collider the hand and the picker aim at");
    const auto triggers = self.GetComponentsInChildren<TowerMergeHandler>(true);
    if (std::none_of(triggers.begin(), triggers.end(),
                     [](const TowerMergeHandler* m) { return m->object().CompareTag(Tags::MergeTrigger); }))
        check.Problem("", "the tower carries no merge trigger (a TowerMergeHandler on a child tagged "
                          "\"MergeTrigger\"), so it can never merge");

    const TowerInfoScriptableObj* kind = towerInfoContainer.get();
    if (!kind) {
        check.Problem("/towerInfoContainer", "names no tower data asset, so the tower has no kind or level");
        return;
    }
    const std::string asset = kind->contentPath().empty() ? "its data asset" : "'" + kind->contentPath() + "'";
    // Levels -1 and 3 are both reported here, so the upgrade check below works only with levels 0
    // to 2.
    if (kind->PlayerLevel < 0 || kind->PlayerLevel > TowerInfoScriptableObj::kTopLevel) {
        check.Problem("/towerInfoContainer", asset + " has PlayerLevel " + std::to_string(kind->PlayerLevel) +
                                                 "; tower levels run from 0 to 2");
        return;
    }
    if (kind->PlayerLevel == TowerInfoScriptableObj::kTopLevel) return;  // the top level never merges

    const SceneObject* up = kind->upgradedTower.get();
    if (!up) {
        check.Problem("/towerInfoContainer", asset + " names no upgradedTower, so two of these towers can never merge");
        return;
    }
    const TowerInfo* upInfo = up->GetComponent<TowerInfo>();
    const TowerInfoScriptableObj* upKind = upInfo ? upInfo->towerInfoContainer.get() : nullptr;
    if (!upKind) {
        check.Problem("/towerInfoContainer", asset + " upgrades to '" + NameOf(*up) +
                                                 "', which is not a tower template with a data asset");
        return;
    }
    // For a level 0 asset the upgrade must be the same type at level 1; a level 2 tower or another
    // type is reported.
    const std::string want = TowerTypeName(kind->towerType) + " at level " + std::to_string(kind->PlayerLevel + 1);
    if (upKind->towerType != kind->towerType || upKind->PlayerLevel != kind->PlayerLevel + 1)
        check.Problem("/towerInfoContainer", asset + " upgrades to '" + NameOf(*up) + "', a " +
                                                 TowerTypeName(upKind->towerType) + " at level " +
                                                 std::to_string(upKind->PlayerLevel) + "; a merge must make a " +
                                                 want);
}

}  // namespace mk::game
