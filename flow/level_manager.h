#pragma once
// Chooses, clones and announces the level the loaded game scene plays, counts its enemies and
// their deaths, and starts the level-complete sequence when the last one has died.
#include <cstdint>
#include <vector>

#include "board/tower_info.h"
#include "flow/level_info.h"
#include "platform/component.h"
#include "platform/fwd.h"
#include "platform/event.h"

namespace mk::game {

class LevelManager : public Component {
    MK_TYPE(LevelManager)
public:
    using LevelCreateFunc = Event<int32_t>;

    static Ref<LevelManager> instance;

    Ref<LevelInfo> CurrentLevel;
    std::vector<Ref<LevelInfo>> Levels;
    bool TestLevel = false;
    int32_t levelnumber = 1;
    int32_t totalEnemies = 0;
    int32_t killedEnemies = 0;
    // The towers standing on the board: each adds itself when enabled and leaves when disabled.
    std::vector<Ref<TowerInfo>> spawnedTowers;
    bool allowLevelsRandomizationOrderAfterAllLevelsPlayed = true;  // read by nothing
    LevelCreateFunc levelCreateFuncEvent;

    // What the last level start chose: the template position played (-1: none) and the
    // number it announced. Read by reports and tests.
    int32_t playedTemplatePosition = -1;
    int32_t announcedLevelNumber = 0;

    void OnCreate() override;
    void OnFirstFrame() override;

    void CreateLevelParentObject();
    void LevelStart();
    void CheckTotalNoOFEnemies();
    void CheckLevelStatus();

    // Content rule: the level list names at least one template and no empty entry, and the
    // test switch names a position on it.
    void CheckContent(ContentCheck& check) const;

    SceneObject* levelParent() const { return LevelParent.get(); }

private:
    Ref<SceneObject> LevelParent;
};

}  // namespace mk::game
