/*
 * Loads the next scene in the background while a bar shows the progress. OnCreate starts
 * LoadScene, which waits a second, requests the scene with its activation held back and hands the
 * operation to SceneLoad. That updates the bar each frame and lets the scene take over once
 * progress reaches 0.9.
 */
#include "flow/loading.h"

#include "flow/scene_name_rule.h"
#include "platform/reflect.h"

namespace mk::game {

void Loading::Reflect(TypeBuilder<Loading>& b) {
    b.Field("SceneToLoad", &Loading::SceneToLoad)
        .Field("FillBar", &Loading::FillBar)
        .Field("FirstScene", &Loading::FirstScene)
        .Method("LoadGamePlayScene", &Loading::LoadGamePlayScene)
        .ContentRule(&Loading::CheckContent);
}

void Loading::CheckContent(ContentCheck& check) const {
    CheckSceneName(check, "/SceneToLoad", SceneToLoad);
    if (!FillBar) check.Problem("/FillBar", "the loading screen has no fill bar to show its progress on");
}

void Loading::OnCreate() { StartSequence(LoadScene(), "LoadScene"); }

// Before LoadScene has made its request the operation is null, and the started sequence ends at
// once.
void Loading::LoadGamePlayScene() { StartSequence(SceneLoad(asyncOperation), "SceneLoad"); }

Sequence Loading::LoadScene() {
    co_await Seconds(1.0f);
    asyncOperation = engine().LoadSceneAsync(SceneToLoad);
    if (!asyncOperation) co_return;  // an unknown name: the engine's error lists the scenes
    // Held back so that the new scene cannot replace this screen before SceneLoad allows it.
    asyncOperation->allowActivation = false;
    StartSequence(SceneLoad(asyncOperation), "SceneLoad");
}

// Ends with its scene: the new scene replaces the loading screen and its sequences with it.
Sequence Loading::SceneLoad(std::shared_ptr<mk::SceneLoad> operation) {
    // The operation is passed by value, so the sequence shares its ownership across frames.
    while (operation && !operation->isDone()) {
        UIImage* bar = FillBar.get();
        if (!bar) co_return;
        bar->fillAmount = operation->progress();
        if (operation->progress() >= 0.9f) operation->allowActivation = true;
        co_await NextFrame();
    }
}

}  // namespace mk::game
