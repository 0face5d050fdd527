#pragma once
// The loading screen: a second after it appears it loads SceneToLoad in the background, fills
// FillBar with the load's progress, and lets the new scene take over once the load is nearly
// done (0.9, where the engine holds a load until it is let through).
#include <memory>
#include <string>

#include "platform/component.h"
#include "platform/fwd.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace mk::game {

class Loading : public Component {
    MK_TYPE(Loading)
public:
    std::string SceneToLoad = "Gameplay";  // the content names the game scene
    Ref<UIImage> FillBar;
    bool FirstScene = false;  // read by nothing

    void OnCreate() override;

    // One more progress loop on the load under way (two loops write the same progress).
    void LoadGamePlayScene();

    // The load under way (null before it began), for tests and reports.
    const std::shared_ptr<mk::SceneLoad>& load() const { return asyncOperation; }

    // Content rule: SceneToLoad is one of the content's scenes and the bar is set.
    void CheckContent(ContentCheck& check) const;

private:
    Sequence LoadScene();
    Sequence SceneLoad(std::shared_ptr<mk::SceneLoad> operation);

    std::shared_ptr<mk::SceneLoad> asyncOperation;
};

}  // namespace mk::game
