/*
 * Keeps a pool of coin objects and flies them to a target in a staggered stream. OnCreate
 * publishes the instance and fills the pool; both reflected entry points lead to RunGemAnimation,
 * which reuses the pooled coins on each run. Sequences started there hide each coin after its
 * flight and finally raise the wallet's update event.
 */
#include "presentation/currency_animation_handler.h"

#include <string>

#include "flow/game_currency_handler.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace mk::game {

Ref<CurrencyAnimationHandler> CurrencyAnimationHandler::instance;

void CurrencyAnimationHandler::Reflect(TypeBuilder<CurrencyAnimationHandler>& b) {
    using C = CurrencyAnimationHandler;
    b.Field("CoinPrefab", &C::CoinPrefab)
        .Field("CoinTotalCreation", &C::CoinTotalCreation).Range(0, 1000)  // each coin is an object made at the start
        .Field("CoinParent", &C::CoinParent)
        .Field("CoinTarget", &C::CoinTarget)
        .Method("RunGemAnimation", &C::RunOutcomeGemAnimation)
        .Method("RunGemAnimation", &C::RunGemAnimationAt);
}

void CurrencyAnimationHandler::RunOutcomeGemAnimation() {
    RunGemAnimation(vec3(0.0f), vec3(0.0f), vec3(1.0f), vec3(1.0f));
}

void CurrencyAnimationHandler::RunGemAnimationAt(float ix, float iy, float iz, float tx, float ty, float tz, float isx,
                                                 float isy, float isz, float fsx, float fsy, float fsz) {
    RunGemAnimation(vec3(ix, iy, iz), vec3(tx, ty, tz), vec3(isx, isy, isz), vec3(fsx, fsy, fsz));
}

void CurrencyAnimationHandler::OnCreate() {
    instance = this;
    CreateGems();
}

void CurrencyAnimationHandler::CreateGems() {
    // Forgets earlier references, so the list holds only the coins made by this call.
    Coins.clear();
    SceneObject* prefab = CoinPrefab.get();
    SceneObject* parent = CoinParent.get();
    if (!prefab) return;
    for (int32_t i = 0; i < CoinTotalCreation; ++i) {
        SceneObject* coin = engine().Clone(*prefab, vec3(0.0f), quat(1.0f, 0.0f, 0.0f, 0.0f));
        if (!coin) return;
        Coins.emplace_back(coin);
        if (!parent) return;
        coin->transform().SetParent(&parent->transform(), true);
        // Pooled coins stay hidden until a run activates them.
        coin->SetActive(false);
    }
}

void CurrencyAnimationHandler::RunGemAnimation(const vec3& InitialPosition, const vec3& TargetPos,
                                               const vec3& InitialScale, const vec3& FinalScale) {
    SceneObject* parent = CoinParent.get();
    SceneObject* target = CoinTarget.get();
    float delay = 0.0f;
    for (const Ref<SceneObject>& ref : Coins) {
        SceneObject* coin = ref.get();
        if (!coin) return;
        coin->SetActive(true);
        if (!parent) return;
        Transform& t = coin->transform();
        // An earlier run left the coin under the target, so it returns to CoinParent before its
        // start position is set in that space.
        t.SetParent(&parent->transform(), true);
        // Scatters the coins up to 50 units each way in x and y, so they do not start as one
        // stack.
        const float r1 = engine().random().Range(-50.0f, 50.0f);
        const float r2 = engine().random().Range(-50.0f, 50.0f);
        t.SetLocalPosition(vec3(InitialPosition.x + r1, InitialPosition.y + r2, InitialPosition.z));
        engine().tweens().Pause(*coin);
        if (!target) return;
        // Under the target, the local TargetPos is measured from it: a zero position ends exactly
        // on the target.
        t.SetParent(&target->transform(), true);
        t.SetLocalScale(InitialScale);
        engine().tweens().MoveLocal(*coin, TargetPos, 1.0f).SetDelay(delay).SetEase(Ease::Linear);
        t.SetLocalEulerAngles(vec3(0.0f));
        engine().tweens().Scale(*coin, FinalScale, 1.0f).SetDelay(delay).SetEase(Ease::Linear);
        // The extra second is the tweens' length. The coin at index 10 starts at 0.4 seconds and
        // is hidden at 1.4.
        StartSequence(DeactivateAfter(ref, delay + 1.0f));
        delay += 0.04f;
    }
    // Runs after the last coin has landed: with 20 coins the last lands at 1.76 seconds and the
    // counter refreshes at 1.8. An empty pool still refreshes it, after one second.
    StartSequence(RefreshCounterAfter(delay + 1.0f));
}

// Takes the reference by value, so the sequence holds its own copy across the wait, and looks the
// coin up only afterwards.
Sequence CurrencyAnimationHandler::DeactivateAfter(Ref<SceneObject> coin, float seconds) {
    co_await Seconds(seconds);
    if (SceneObject* c = coin.get()) c->SetActive(false);
}

Sequence CurrencyAnimationHandler::RefreshCounterAfter(float seconds) {
    co_await Seconds(seconds);
    if (GameCurrencyHandler* wallet = GameCurrencyHandler::instance.get()) wallet->Update_.Raise();
}

}  // namespace mk::game
