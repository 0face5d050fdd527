#pragma once
// A hand button: one tower kind, with the number of towers of it the player may still place
// in this level. Touching it picks the kind: its picture leaves the button and hangs above the
// pointer until the release, where the placement drops the tower or sends the picture back.
#include <cstdint>

#include "board/tower_type.h"
#include "platform/component.h"
#include "platform/event.h"
#include "platform/fwd.h"

namespace mk::game {

class ButtonHandler : public Component {
    MK_TYPE(ButtonHandler)
public:
    using IsPickedDelegate = Event<>;
    using IsPlacedDelegate = Event<>;

    // For the whole hand: a kind was picked by the pointer entering its button (levels 1 and
    // 2 only), and a tower of any kind was placed from the hand.
    static IsPickedDelegate isPickedDelegate;
    static IsPlacedDelegate isPlacedDelegate;

    TowerType towerTypeButton = TowerType::Archers;
    int32_t towerIndex = 0;  // the kind's level-0 template in the picker's towerToSelect
    Ref<UIRect> pickedImage;  // a direct child of this button, inactive while not picked
    Ref<UIText> noOfTowersText;
    int32_t noOfTowers = 0;  // still to be placed in this level
    vec3 posmove{0.0f};      // the last screen position given to the picture

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnPointerEnter() override;
    void OnPointerPress() override { Pick(false); }

    void DecrementInTowerCounter();

    // Content rule: the picture sits directly inside the button.
    void CheckContent(ContentCheck& check) const;

private:
    void Pick(bool entered);
    static bool PickUnderWay();  // a kind of the hand is picked and follows the pointer
    void ShowCount();
};

}  // namespace mk::game
