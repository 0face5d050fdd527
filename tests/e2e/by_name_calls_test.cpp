// The by-name forms of operations whose own arguments are not plain values, called on the real
// game scene as a button's click list or a play script's `call` would: each does what the
// operation does, and refuses a name it cannot resolve with an error line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemies/ai_controller.h"
#include "enemies/ai_spawn_manager.h"
#include "flow/game_data.h"
#include "flow/reference_manager.h"
#include "platform/audio.h"
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "presentation/currency_animation_handler.h"
#include "presentation/sounds_manager.h"
#include "presentation/ui_manager.h"
#include "support/game_fixture.h"
#include "platform/reflect.h"
#include "platform/by_name_call.h"

namespace mk::game {
namespace {

using testing::GameFixture;

// Calls methods by name on a live level and reads the effect back from where it lands: the scene's
// transforms, the store, the audio recorder or the error log. A call travels from Call through
// CallByName to the component. A method that refuses its argument still counts as a call that went
// through, so refusals are checked with Errors and by seeing that nothing changed. Slides, turns
// and coin flights need frames run after the call before their result can be read.
class ByNameCalls : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        StartLevel();
        // Cleared last, so that nothing logged while the level started can satisfy or spoil a
        // later Errors check.
        engine().log().Clear();
    }
    // Calls the method on the one live component of type T; the call itself must go through.
    template <class T>
    void Call(const std::string& method, std::vector<Value> args = {}) {
        T* component = engine().FindComponent<T>();
        // A fatal check in this helper leaves only Call, not the test that called it, so the
        // test's later checks still run.
        ASSERT_NE(component, nullptr);
        const CallStatus status = CallByName(*component, method, args);
        ASSERT_TRUE(Succeeded(status)) << Describe(status, *component, method);
    }
    // Looks at what was logged since the last Clear, so a test that repeats a message must clear
    // the log in between.
    bool Errors(const std::string& text) { return engine().log().Contains(text, LogLevel::Error); }
};

TEST_F(ByNameCalls, SlidesTakeTheEasingCurveByName) {
    UIManager& hud = *UIManager::instance.get();
    struct Case {
        const char* method;
        UIRect* rect;
    } cases[] = {{"AnimateGamePlayLevelNumber", hud.GamePlayLevelNumberParent.get()},
                 {"AnimateCoinTextParent", hud.CoinTextParent.get()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        ASSERT_NE(c.rect, nullptr);
        const float start = c.rect->anchoredPosition.y;
        Call<UIManager>(c.method, {Value(700.0f), Value(1.0f), Value(std::string("Sideways"))});
        EXPECT_TRUE(Errors("'Sideways' is not an easing curve"));
        // Thirty frames are half of the one-second slide, long enough for a slide started by
        // mistake to have moved the rect.
        engine().RunFrames(30);
        EXPECT_EQ(c.rect->anchoredPosition.y, start) << "an unknown curve starts no slide";

        Call<UIManager>(c.method, {Value(700.0f), Value(1.0f), Value(std::string("Linear"))});
        engine().RunFrames(30);
        // From a start of -100 the middle is -100 + 800 * 0.5 = 300. One frame of that slide
        // covers about 13 units, so a tolerance of 1 still notices a slide that is a frame off.
        EXPECT_NEAR(c.rect->anchoredPosition.y, start + (700.0f - start) * 0.5f, 1.0f) << "halfway, linearly";
        // This makes 61 frames in all, one more than the second needs, so rounding in the summed
        // frame times cannot leave the slide short of its end.
        engine().RunFrames(31);
        EXPECT_FLOAT_EQ(c.rect->anchoredPosition.y, 700.0f);
    }
}

TEST_F(ByNameCalls, TheLevelOrderIsSetFromItsJsonTextAndReadBack) {
    Call<GameData>("SetLevelRandomizationOrder", {Value(std::string(R"({"order": [2, 0, 1]})"))});
    // The spaces of the input are gone from the stored string: the text is parsed and written out
    // again, not stored as given.
    EXPECT_EQ(store().GetString("LevelsRandomizationOrder", ""), R"({"order":[2,0,1]})");
    Call<GameData>("GetLevelRandomizationOrder");
    EXPECT_FALSE(Errors("level order"));

    // In turn: valid JSON that is not an object, an object whose order is a string instead of an
    // array, and text that does not parse.
    for (const char* bad : {"[2, 0, 1]", R"({"order": "2,0,1"})", "{"}) {
        SCOPED_TRACE(bad);
        Call<GameData>("SetLevelRandomizationOrder", {Value(std::string(bad))});
        EXPECT_TRUE(Errors("a level order must be"));
        EXPECT_EQ(store().GetString("LevelsRandomizationOrder", ""), R"({"order":[2,0,1]})") << "nothing stored";
    }
}

TEST_F(ByNameCalls, TheMultipurposeSoundNamesOneOfTheManagersClips) {
    SoundsManager& sounds = *engine().FindComponent<SoundsManager>();
    const std::string mp = sounds.MultipurposeAS->object().name();
    // A number after the dot picks a clip from a list, so "DeathPricess.1" is DeathPricess[1]. The
    // refused names are an index past the end, an index that is not a number, a list without an
    // index, an index on a single clip, a field that is no clip, and an unknown field.
    struct Case {
        const char* clip;
        std::string played;  // "" when refused
    } cases[] = {
        {"TapNew", sounds.TapNew->name()},
        {"DeathPricess.1", sounds.DeathPricess[1]->name()},
        {"DeathPricess.0", sounds.DeathPricess[0]->name()},
        {"DeathPricess.2", ""},
        {"DeathPricess.x", ""},
        {"DeathPricess", ""},
        {"TapNew.0", ""},
        {"MultipurposeAS", ""},
        {"Nothing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        auto* recorder = engine().module<AudioModule>()->recorder();
        // The recorder keeps plays from earlier cases and from the level itself, so the count of
        // one below holds only after clearing it.
        recorder->ClearPlays();
        engine().log().Clear();
        Call<SoundsManager>("PlayMPSound", {Value(std::string(c.clip))});
        if (c.played.empty()) {
            EXPECT_TRUE(recorder->plays().empty());
            EXPECT_TRUE(Errors("PlayMPSound: '" + std::string(c.clip) + "'"));
            continue;
        }
        // Has to be fatal, because the next lines read element 0.
        ASSERT_EQ(recorder->plays().size(), 1u);
        EXPECT_EQ(recorder->plays()[0].clip, c.played);
        EXPECT_EQ(recorder->plays()[0].sourceName, mp);
    }
}

TEST_F(ByNameCalls, TheCoinRewardRunsAsTheOutcomesRunIt) {
    CurrencyAnimationHandler& coins = *CurrencyAnimationHandler::instance.get();
    ASSERT_FALSE(coins.coins().empty());
    // Shows that the coins start hidden, so finding them active after the call is the call's own
    // doing.
    for (const auto& c : coins.coins()) EXPECT_FALSE(c->activeSelf());
    Call<CurrencyAnimationHandler>("RunGemAnimation");
    for (const auto& c : coins.coins()) EXPECT_TRUE(c->activeSelf());
    engine().RunFrames(75);
    for (const auto& c : coins.coins()) {
        EXPECT_FALSE(c->activeSelf()) << "hidden on arrival";
        EXPECT_NEAR(glm::length(c->transform().localPosition()), 0.0f, 1e-3f) << "at the target";
    }

    // With every coordinate given: the coins end at the target point, at the final scale.
    std::vector<Value> args;
    // The twelve numbers are four triples in argument order. The second, (30, -20, 0), is the
    // target point and the fourth, (2, 2, 2), the final scale, which the checks below read back.
    for (float v : {0.0f, 0.0f, 0.0f, 30.0f, -20.0f, 0.0f, 1.0f, 1.0f, 1.0f, 2.0f, 2.0f, 2.0f}) args.emplace_back(v);
    Call<CurrencyAnimationHandler>("RunGemAnimation", args);
    engine().RunFrames(62);
    const Transform& first = coins.coins()[0]->transform();
    EXPECT_NEAR(glm::distance(first.localPosition(), vec3(30, -20, 0)), 0.0f, 1e-3f);
    EXPECT_NEAR(first.localScale().x, 2.0f, 1e-4f);
}

TEST_F(ByNameCalls, AnEnemyTurnsTowardTheObjectNamed) {
    const AiSpawnManager* spawner = ReferenceManager::instance->aiSpawnManager.get();
    ASSERT_FALSE(spawner->spawnedAi.empty());
    SceneObject& enemy = *spawner->spawnedAi[0].get();
    engine().RunFrames(61);  // its first turn, toward the princess, is over
    SceneObject* marker = engine().CreateObject("Marker");
    // The marker stands ten units along +x from the enemy, so the direction to it is exactly (1,
    // 0, 0), wherever the enemy spawned.
    marker->transform().SetPosition(enemy.transform().position() + vec3(10, 0, 0));

    AiController& walker = *enemy.GetComponent<AiController>();
    // Called directly instead of through Call, which looks a component up by type alone and could
    // pick another enemy's controller.
    ASSERT_TRUE(Succeeded(CallByName(walker, "SetTarget", std::vector<Value>{Value(std::string("Nobody"))})));
    EXPECT_TRUE(Errors("SetTarget: no active object named 'Nobody'"));
    ASSERT_TRUE(Succeeded(CallByName(walker, "SetTarget", std::vector<Value>{Value(std::string("Marker"))})));
    engine().RunFrames(61);
    // The dot product of two unit vectors is the cosine of the angle between them; a tolerance of
    // 1e-3 allows about 2.6 degrees.
    EXPECT_NEAR(glm::dot(glm::normalize(enemy.transform().forward()), vec3(1, 0, 0)), 1.0f, 1e-3f);
}

}  // namespace
}  // namespace mk::game
