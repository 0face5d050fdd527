#pragma once
// The coin reward: a small pool of coin icons that scatter around a start point and fly one
// after another to the coin counter, after which the wallet refreshes the counter.
#include <cstdint>
#include <vector>

#include "platform/component.h"
#include "platform/fwd.h"
#include "platform/sequence.h"

namespace mk::game {

class CurrencyAnimationHandler : public Component {
    MK_TYPE(CurrencyAnimationHandler)
public:
    static Ref<CurrencyAnimationHandler> instance;

    Ref<SceneObject> CoinPrefab;  // template of one coin icon
    int32_t CoinTotalCreation = 4;
    Ref<SceneObject> CoinParent;
    Ref<SceneObject> CoinTarget;

    void OnCreate() override;

    void RunGemAnimation(const vec3& InitialPosition, const vec3& TargetPos, const vec3& InitialScale,
                         const vec3& FinalScale);
    const std::vector<Ref<SceneObject>>& coins() const { return Coins; }

private:
    // By-name forms: as both outcomes run it (zero positions, unit scales), or with every
    // coordinate given.
    void RunOutcomeGemAnimation();
    void RunGemAnimationAt(float ix, float iy, float iz, float tx, float ty, float tz, float isx, float isy,
                           float isz, float fsx, float fsy, float fsz);
    void CreateGems();
    Sequence DeactivateAfter(Ref<SceneObject> coin, float seconds);
    Sequence RefreshCounterAfter(float seconds);

    std::vector<Ref<SceneObject>> Coins;
};

}  // namespace mk::game
