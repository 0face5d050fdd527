// An effect that removes itself: two seconds of game time after its first frame, however long
// it waited inactive before it was shown.
#include <gtest/gtest.h>

#include "flow/game_types.h"
#include "platform/engine.h"
#include "presentation/destroy_item.h"

namespace mk::game {
namespace {

TEST(DestroyItemTest, RemovesItsObjectTwoSecondsAfterItsFirstFrame) {
    RegisterGameTypes();
    Engine engine;  // 60 frames a second
    SceneObject* effect = engine.CreateObject("effect");
    engine.CreateObject("piece", effect);
    effect->SetActive(false);
    effect->AddComponent<DestroyItem>();
    Ref<SceneObject> alive(effect);
    engine.RunSeconds(5);  // hidden: its clock has not started
    ASSERT_TRUE(alive);
    effect->SetActive(true);
    engine.RunFrames(1 + 118);  // its first frame, then 1.97 s
    EXPECT_TRUE(alive);
    engine.RunFrames(3);
    EXPECT_FALSE(alive);
    EXPECT_EQ(engine.FindObject("piece"), nullptr);  // with everything under it
}

}  // namespace
}  // namespace mk::game
