#pragma once
// The merge component on a tower's "MergeTrigger" child. When another tower's merge trigger
// touches this one and the pointer is released (or a merge-drop from the hand waits), two
// towers of one kind and level below 2 become one tower of the next level; any other pair is
// refused and goes back to where each was taken from.
#include "platform/component.h"

namespace mk::game {

class TowerInfo;

class TowerMergeHandler : public Component {
    MK_TYPE(TowerMergeHandler)
public:
    // Triggers closer than this merge.
    static constexpr float kMergeDistance = 0.75f;

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnTriggerEnter(Collider& other) override { Touching(other); }
    void OnTriggerStay(Collider& other) override { Touching(other); }
    void OnTriggerLeave(Collider& other) override;

    // The two towers were put on one tile: they touch from now on, as if their triggers had
    // been reported touching.
    void MeetOnTile(TowerMergeHandler& other);

    TowerInfo* tower() const;
    TowerMergeHandler* touching() const { return startMerging ? otherMergeTriggerobj.get() : nullptr; }

private:
    void Touching(Collider& other);
    void Merge(TowerInfo& own, TowerInfo& other);
    void Refuse();

    Ref<TowerMergeHandler> otherMergeTriggerobj;
    Ref<TowerInfo> towerInfo;
    bool startMerging = false;
};

}  // namespace mk::game
