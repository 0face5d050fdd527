#pragma once
// The hints of the first two levels: a hand hint when the level starts, hidden once a kind is
// picked from the hand, and the ready hint once towers stand on the board. It answers the
// hand's two class-wide events; the hints themselves are the HUD's (UIManager).
#include "platform/component.h"

namespace mk::game {

class TutorialManager : public Component {
    MK_TYPE(TutorialManager)
public:
    void OnEnable() override;
    void OnDisable() override;
    void OnFirstFrame() override;

    bool oncePlaced() const { return OncePlaced; }

private:
    void onPicked();
    void OnReleaseed();

    bool OncePlaced = false;  // a tower was placed from the hand in this level
};

}  // namespace mk::game
