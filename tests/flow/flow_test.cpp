// The flow spine on the real game scene: first start, level selection, retry and next.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

#include "board/tower_type.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "support/game_fixture.h"

namespace mk::game {
namespace {

using testing::GameFixture;

class FlowTest : public GameFixture {
protected:
    LevelManager& levels() { return *LevelManager::instance.get(); }
    GameManager& game() { return *GameManager::instance.get(); }

    // The shipped level list's length, read from a level start on a fresh store; past its end
    // the level is drawn from the fourth template to the one before the last.
    int32_t ShippedLevelCount() {
        NewSession();
        StartLevel();
        return static_cast<int32_t>(levels().Levels.size());
    }
};

TEST_F(FlowTest, FirstStartOnACleanStoreWritesOnlyTheStartingProgress) {
    StartLevel();
    // Beside the flow's own keys, the first run gives the kinds that are free from the start
    // their hand and shop keys (owned count, lock state, price) and the count of unlocked kinds,
    // and the tutorial marks level 1 (Tutorial1, 0).
    std::set<std::string> keys;
    for (const StoreEntry& e : store().Entries()) keys.insert(e.key);
    for (int32_t kind = 0; kind <= static_cast<int32_t>(TowerType::GunManUnit); ++kind)
        for (const char* suffix : {"", "Lock", "Price"}) keys.erase(TowerTypeName(static_cast<TowerType>(kind)) + suffix);
    keys.erase("TotalTowersUnlocked");
    EXPECT_EQ(keys, (std::set<std::string>{"Coins", "GameVersion1", "Level", "Tutorial1"}));
    EXPECT_EQ(store().GetInt("Tutorial1", -1), 0);
    EXPECT_EQ(store().GetInt("GameVersion1", -1), 1);
    EXPECT_EQ(store().GetInt("Coins", -1), 15);  // 0 stored at the first start, then the scene's credit
    EXPECT_EQ(store().GetInt("Level", -1), 1);
    EXPECT_EQ(GameData::instance->GetLevelNumberIndex(), 1);
    EXPECT_EQ(GameData::instance->GetLevelAttemptRate(), 1);
    EXPECT_EQ(levels().playedTemplatePosition, 0);
    EXPECT_EQ(levels().announcedLevelNumber, 1);
    EXPECT_EQ(game().gamestate, GameManager::GameState::MainMenu);
}

TEST_F(FlowTest, LaterStartsLeaveProgressAlone) {
    store().SetInt("GameVersion1", 1);
    store().SetInt("Coins", 420);
    store().SetInt("Level", 7);
    StartLevel();
    EXPECT_EQ(store().GetInt("Coins"), 435);  // only the scene's 15-coin credit
    EXPECT_EQ(store().GetInt("Level"), 7);
}

TEST_F(FlowTest, TheRegistryAndInstancesNameTheSameManagers) {
    StartLevel();
    ReferenceManager* registry = ReferenceManager::instance.get();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->gameManager.get(), GameManager::instance.get());
    EXPECT_EQ(registry->gameData.get(), GameData::instance.get());
    EXPECT_EQ(registry->levelManager.get(), LevelManager::instance.get());
}

// Stored level number and index -> template played, number announced, index stored after.
struct SelectionCase {
    int32_t level, index;
    int32_t position;  // -1: drawn from 3..8
    int32_t announced, indexAfter;
};

TEST_F(FlowTest, LevelSelectionFollowsTheStoredProgressWithTheShippedLevels) {
    const int32_t n = ShippedLevelCount();
    ASSERT_GE(n, 5);
    const SelectionCase cases[] = {
        {1, 1, 0, 1, 1},          {n, n, n - 1, n, n},      {n + 1, n + 1, -1, n + 1, n},
        {n + 1, n, n - 1, n + 1, n}, {n + 2, n + 1, -1, n + 2, n}, {0, 0, 0, 1, 0},
        {-3, -5, 0, 1, -5},       {3, 2, 1, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "L=" << c.level << " I=" << c.index);
        NewSession();
        store().SetInt("GameVersion1", 1);
        store().SetInt("Level", c.level);
        store().SetInt("LevelsIndex", c.index);
        StartLevel();
        ASSERT_EQ(levels().Levels.size(), static_cast<size_t>(n));
        if (c.position >= 0) {
            EXPECT_EQ(levels().playedTemplatePosition, c.position);
        } else {
            EXPECT_GE(levels().playedTemplatePosition, 3);
            EXPECT_LE(levels().playedTemplatePosition, n - 2);
        }
        EXPECT_EQ(levels().announcedLevelNumber, c.announced);
        EXPECT_EQ(store().GetInt("LevelsIndex", 1), c.indexAfter);
        // The clone sits under "Level Parent" at the origin and is the current level.
        LevelInfo* current = levels().CurrentLevel.get();
        ASSERT_NE(current, nullptr);
        EXPECT_FALSE(current->object().isTemplate());
        EXPECT_TRUE(current->object().activeInHierarchy());
        ASSERT_NE(current->transform().parent(), nullptr);
        EXPECT_EQ(current->transform().parent()->object().name(), "Level Parent");
        EXPECT_EQ(current->transform().position(), vec3(0.0f));
        EXPECT_EQ(current->object().name(), levels().Levels[levels().playedTemplatePosition]->object().name());
    }
}

TEST_F(FlowTest, DrawnLevelsCoverTheMiddleTemplatesOnly) {
    const int32_t n = ShippedLevelCount();
    std::set<int32_t> expected;
    for (int32_t position = 3; position <= n - 2; ++position) expected.insert(position);
    std::set<int32_t> seen;
    for (uint32_t seed = 1; seed <= 40 * static_cast<uint32_t>(expected.size()) && seen != expected; ++seed) {
        NewSession(seed);
        store().SetInt("LevelsIndex", n + 1);
        StartLevel();
        seen.insert(levels().playedTemplatePosition);
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(FlowTest, TestLevelPlaysTheChosenTemplateWhateverIsStored) {
    const int32_t n = ShippedLevelCount();
    NewSession();
    store().SetInt("Level", 6);
    store().SetInt("LevelsIndex", n + 4);
    ASSERT_TRUE(session->StartGameScene());
    levels().TestLevel = true;
    levels().levelnumber = 1;
    engine().Frame();
    EXPECT_EQ(levels().playedTemplatePosition, 1);
    EXPECT_EQ(levels().announcedLevelNumber, 2);
    EXPECT_EQ(store().GetInt("LevelsIndex"), n);  // the overflowing index is still replaced first
}

TEST_F(FlowTest, WithFourLevelsOrFewerAnOverflowingIndexPlaysTheLastLevel) {
    for (size_t count : {1u, 3u, 4u}) {
        SCOPED_TRACE(count);
        NewSession();
        store().SetInt("LevelsIndex", 9);
        ASSERT_TRUE(session->StartGameScene());
        levels().Levels.resize(count);
        engine().Frame();
        EXPECT_EQ(levels().playedTemplatePosition, static_cast<int32_t>(count) - 1);
        EXPECT_EQ(store().GetInt("LevelsIndex"), static_cast<int32_t>(count));
    }
}

// With no template to play the level start ends without a level, says why, and leaves the
// stored progress as it was, so a fixed level list carries on where the player stood.
TEST_F(FlowTest, WithoutAPlayableLevelTheStartEndsAndKeepsTheStoredProgress) {
    struct Case {
        const char* name;
        size_t emptyEntries;  // entries that name no template
        int32_t storedIndex;
    };
    const Case cases[] = {
        {"an empty list at the first level", 0, 1},
        {"an empty list past the first level", 0, 7},
        {"only entries without a template", 3, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewSession();
        StoreProgressAt(c.storedIndex);
        ASSERT_TRUE(session->StartGameScene());
        levels().Levels.assign(c.emptyEntries, Ref<LevelInfo>());
        engine().Frame();
        EXPECT_EQ(levels().CurrentLevel.get(), nullptr);
        EXPECT_EQ(levels().playedTemplatePosition, -1);
        EXPECT_EQ(store().GetInt("LevelsIndex", -1), c.storedIndex);
        EXPECT_EQ(store().GetInt("Level", -1), c.storedIndex);
        EXPECT_TRUE(engine().log().Contains("names no level; nothing is played", LogLevel::Error));
    }
}

TEST_F(FlowTest, RetryReloadsTheSceneWithTheSameLevelAndCountsTheAttempt) {
    StoreProgressAt(4);
    StartLevel();
    const uint64_t first = GameManager::instance->InstanceId();
    GameManager::instance->totalLevelCurrency = 99;
    for (int press = 1; press <= 3; ++press) {
        GameManager::instance->RetryBtn();
        EXPECT_EQ(GameManager::AttemptToRetry, press);
        // The reload happens at the end of the frame; the next frame starts the level again.
        engine().Frame();
        engine().Frame();
        EXPECT_EQ(levels().playedTemplatePosition, 3);
        EXPECT_EQ(levels().announcedLevelNumber, 4);
    }
    EXPECT_NE(GameManager::instance->InstanceId(), first);
    EXPECT_EQ(engine().FindComponents<GameManager>().size(), 1u);  // the old scene is gone
    EXPECT_EQ(GameManager::instance->totalLevelCurrency, 0);
    EXPECT_EQ(store().GetInt("Level"), 4);
    EXPECT_EQ(store().GetInt("LevelsIndex"), 4);
    EXPECT_EQ(engine().sceneName(), "GamePlay");
}

TEST_F(FlowTest, NextAdvancesTheStoredLevelAndIndexAndReloads) {
    StartLevel();
    for (int32_t expected = 2; expected <= 4; ++expected) {
        GameManager::instance->NextBtn();
        engine().Frame();
        engine().Frame();
        EXPECT_EQ(store().GetInt("Level"), expected);
        EXPECT_EQ(store().GetInt("LevelsIndex"), expected);
        EXPECT_EQ(levels().playedTemplatePosition, expected - 1);
        EXPECT_EQ(levels().announcedLevelNumber, expected);
    }
    EXPECT_EQ(GameManager::AttemptToRetry, 0);
}

// Counters at the top of the 32-bit range stay there (the wallet does the same with coins).
TEST_F(FlowTest, CountersAtTheTopOfTheRangeStayThere) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    StartLevel();
    store().SetInt("Level", kMax);
    store().SetInt("LevelsIndex", kMax);
    game().NextBtn();
    EXPECT_EQ(store().GetInt("Level"), kMax);
    EXPECT_EQ(store().GetInt("LevelsIndex"), kMax);

    GameManager::AttemptToRetry = kMax;
    game().RetryBtn();
    EXPECT_EQ(GameManager::AttemptToRetry, kMax);

    game().totalLevelCurrency = kMax - 10;
    game().AddCurrency();
    EXPECT_EQ(game().totalLevelCurrency, kMax);

    // The test switch at the last position announces the largest number there is.
    NewSession();
    ASSERT_TRUE(session->StartGameScene());
    levels().TestLevel = true;
    levels().levelnumber = kMax;
    levels().Levels.resize(1);
    engine().Frame();
    EXPECT_EQ(levels().playedTemplatePosition, -1);  // beyond the list: no level

    // A stored index at the bottom of the range plays the first template.
    NewSession();
    store().SetInt("GameVersion1", 1);
    store().SetInt("LevelsIndex", std::numeric_limits<int32_t>::min());
    StartLevel();
    EXPECT_EQ(levels().playedTemplatePosition, 0);
}

TEST_F(FlowTest, ResetEventReturnsTheStateToMainMenuBeforeTheReload) {
    StartLevel();
    game().gamestate = GameManager::GameState::GameOver;
    game().gameResetFuncEvent.Raise();
    EXPECT_EQ(game().gamestate, GameManager::GameState::MainMenu);
}

TEST_F(FlowTest, GameStartMovesTheCameraToTheFightPositionAndBack) {
    StartLevel();
    LevelInfo* level = levels().CurrentLevel.get();
    ASSERT_NE(level, nullptr);
    SceneObject& cameraObject = level->camera->object();
    const vec3 start = cameraObject.transform().position();
    game().mainCamera = level->camera.get();
    game().cameraInitialPosition = start;

    int raised = 0;
    game().gameStarFuncEvent.Add([&] { ++raised; });
    game().GameStart();
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(game().isGameStart);
    EXPECT_EQ(game().cameraPositionInGameplay, level->cameraPositionInGameplay);
    engine().RunSeconds(0.25);
    EXPECT_NE(cameraObject.transform().position(), level->cameraPositionInGameplay);
    engine().RunSeconds(0.26);
    EXPECT_LT(glm::distance(cameraObject.transform().position(), level->cameraPositionInGameplay), 1e-4f);

    game().OnGameOver();
    engine().RunSeconds(0.51);
    EXPECT_LT(glm::distance(cameraObject.transform().position(), start), 1e-4f);
}

TEST_F(FlowTest, AnalyticsHookSurvivesReloadsAsOneInstance) {
    StartLevel();
    CustomAnaltyics* hook = CustomAnaltyics::instance.get();
    ASSERT_NE(hook, nullptr);
    GameManager::instance->RetryBtn();
    engine().Frame();
    engine().Frame();
    EXPECT_EQ(CustomAnaltyics::instance.get(), hook);
    EXPECT_EQ(engine().FindComponents<CustomAnaltyics>().size(), 1u);
}

TEST_F(FlowTest, UnknownSceneNameKeepsTheCurrentScene) {
    StartLevel();
    GameManager* gm = GameManager::instance.get();
    gm->LoadSceneFunction("Throne Room");
    engine().Frame();
    EXPECT_EQ(GameManager::instance.get(), gm);
    EXPECT_TRUE(engine().log().Contains("Throne Room", LogLevel::Error));
}

}  // namespace
}  // namespace mk::game
