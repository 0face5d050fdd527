/*
 * Picks a level template from the stored progress, or from levelnumber in test mode, and puts a
 * clone of it into the scene. OnCreate makes the parent object, and the first frame runs
 * LevelStart, which chooses, clones and then announces the level. CurrentLevel is the shared link:
 * GameStart reads the camera position from it, and the enemy count is summed from its waves.
 * CheckLevelStatus compares kills with that sum and starts the win sequence.
 */
#include "flow/level_manager.h"

#include <algorithm>
#include <string>

#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/level_complete_manager.h"
#include "flow/reference_manager.h"
#include "flow/saturating.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace mk::game {

Ref<LevelManager> LevelManager::instance;

void LevelManager::Reflect(TypeBuilder<LevelManager>& b) {
    using L = LevelManager;
    b.Field("CurrentLevel", &L::CurrentLevel)
        .Field("Levels", &L::Levels)
        .Field("TestLevel", &L::TestLevel)
        .Field("levelnumber", &L::levelnumber)
        .Field("totalEnemies", &L::totalEnemies)
        .Field("killedEnemies", &L::killedEnemies)
        .Field("spawnedTowers", &L::spawnedTowers)
        .Field("allowLevelsRandomizationOrderAfterAllLevelsPlayed", &L::allowLevelsRandomizationOrderAfterAllLevelsPlayed)
        .Method("CreateLevelParentObject", &L::CreateLevelParentObject)
        .Method("LevelStart", &L::LevelStart)
        .Method("CheckTotalNoOFEnemies", &L::CheckTotalNoOFEnemies)
        .Method("CheckLevelStatus", &L::CheckLevelStatus)
        .ContentRule(&L::CheckContent);
}

void LevelManager::CheckContent(ContentCheck& check) const {
    const size_t n = Levels.size();
    if (n == 0) check.Problem("/Levels", "the level list is empty, so no level can be played");
    // Each empty entry is reported under its own position, so one check shows them all.
    for (size_t i = 0; i < n; ++i)
        if (!Levels[i]) check.Problem("/Levels/" + std::to_string(i), "names no level template");
    // levelnumber matters only in test mode. It counts from 0: with three levels 0 to 2 pass, and
    // 3 is reported.
    if (!TestLevel) return;
    // The level start plays position levelnumber while TestLevel is on.
    if (levelnumber < 0)
        check.Problem("/levelnumber", "TestLevel plays the level at position levelnumber, which is negative (" +
                                          std::to_string(levelnumber) + ")");
    else if (static_cast<size_t>(levelnumber) >= n)
        check.Problem("/levelnumber", "TestLevel plays the level at position " + std::to_string(levelnumber) +
                                          ", but the level list holds " + std::to_string(n));
}

void LevelManager::OnCreate() {
    instance = this;
    // Made here so that the parent already exists when LevelStart attaches the clone on the first
    // frame.
    CreateLevelParentObject();
}

void LevelManager::OnFirstFrame() { LevelStart(); }

void LevelManager::CreateLevelParentObject() {
    SceneObject* parent = engine().CreateObject("Level Parent");
    parent->transform().SetPosition(vec3(0.0f));
    parent->transform().SetEulerAngles(vec3(0.0f));
    LevelParent = parent;
}

void LevelManager::LevelStart() {
    GameData* data = GameData::instance.get();
    if (!data) return;
    // Without a single template nothing can be played; the stored progress must then stay as
    // it is, so a fixed level list carries on where the player was.
    if (std::none_of(Levels.begin(), Levels.end(), [](const Ref<LevelInfo>& l) { return bool(l); })) {
        engine().log().Error("level start: the level list of '" + object().name() +
                             "' names no level; nothing is played and the stored progress is kept");
        return;
    }
    const int32_t L = data->GetLevelNumber();
    int32_t I = data->GetLevelNumberIndex();
    const int32_t N = static_cast<int32_t>(Levels.size());

    if (I > N) {
        // Every level has been played: draw one of the middle templates. With four levels or
        // fewer that range is empty, so the last template is played again.
        I = N >= 5 ? engine().random().Range(4, N) : N;
        // N is stored, not the drawn value. The next win then writes N + 1, which is above N and
        // leads to another draw: with six levels the stored index goes 7, 6, 7.
        data->SetLevelNumberIndex(N);
    }

    int32_t position, announced;
    if (TestLevel) {
        // Test mode uses levelnumber as a position counted from 0, so 2 plays the third template
        // and announces 3. Negative values play the first.
        position = std::max(levelnumber, 0);
        announced = SaturatingAdd(position, 1);
    } else {
        // The stored index counts from 1, so 3 becomes position 2; 0 or less falls back to the
        // first template. The announced number is at least 1.
        position = std::max(SaturatingAdd(I, -1), 0);
        announced = std::max(L, 1);
    }

    // With three levels and a test levelnumber of 3, nothing is cloned or announced, and
    // playedTemplatePosition keeps its earlier value.
    if (position >= N) return;
    LevelInfo* levelTemplate = Levels[static_cast<size_t>(position)].get();
    if (!levelTemplate) return;
    levelTemplate->object().SetActive(false);

    SceneObject* clone = engine().Clone(levelTemplate->object(), vec3(0.0f), quat(1, 0, 0, 0));
    clone->SetActive(true);
    clone->transform().SetPosition(vec3(0.0f));
    clone->transform().SetEulerAngles(vec3(0.0f));
    clone->transform().SetLocalScale(vec3(1.0f));
    // Set before the event is raised below, so its listeners can already read the new level.
    CurrentLevel = clone->GetComponent<LevelInfo>();
    if (SceneObject* parent = LevelParent.get()) clone->transform().SetParent(&parent->transform());
    clone->SetActive(true);

    playedTemplatePosition = position;
    announcedLevelNumber = announced;
    levelCreateFuncEvent.Raise(announced);
}

// Adds to the running total without clearing it, so it must run once per loaded scene: waves of 3
// and 5 give 8, and a second call would give 16.
void LevelManager::CheckTotalNoOFEnemies() {
    LevelInfo* level = CurrentLevel.get();
    if (!level) return;
    for (const auto& entry : level->AiValues) totalEnemies = SaturatingAdd(totalEnemies, entry.NoEnemy);
}

void LevelManager::CheckLevelStatus() {
    // Zero kills of zero enemies passes this test, so the total must be counted before the first
    // check.
    if (killedEnemies < totalEnemies) return;
    ReferenceManager* registry = ReferenceManager::instance.get();
    GameManager* game = registry ? registry->gameManager.get() : nullptr;
    if (!game || game->isGameOver) return;
    // The win sequence waits these two seconds before it looks at the game state.
    if (LevelCompleteManager* complete = game->levelCompleteManager.get()) complete->LevelComplete(2.0f);
}

}  // namespace mk::game
