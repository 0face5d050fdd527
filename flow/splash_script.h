#pragma once
// The splash screen: shows for DelayTime seconds, then loads the scene SceneName.
#include <string>

#include "platform/component.h"
#include "platform/fwd.h"

namespace mk::game {

class SplashScript : public Component {
    MK_TYPE(SplashScript)
public:
    std::string SceneName;
    float DelayTime = 0.0f;  // seconds

    void OnFirstFrame() override;

    void NextSceneLoad();
    void RetryScene();

    // Content rule: SceneName is one of the content's scenes.
    void CheckContent(ContentCheck& check) const;
};

}  // namespace mk::game
