#include "flow/splash_script.h"

#include "flow/scene_name_rule.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace mk::game {

void SplashScript::Reflect(TypeBuilder<SplashScript>& b) {
    b.Field("SceneName", &SplashScript::SceneName)
        .Field("DelayTime", &SplashScript::DelayTime).AtLeast(0)
        .Method("NextSceneLoad", &SplashScript::NextSceneLoad)
        .Method("RetryScene", &SplashScript::RetryScene)
        .ContentRule(&SplashScript::CheckContent);
}

void SplashScript::CheckContent(ContentCheck& check) const { CheckSceneName(check, "/SceneName", SceneName); }

// With DelayTime 0 the call falls due in this same frame, so the next scene follows the
// splash's first frame at once.
void SplashScript::OnFirstFrame() { CallLater("NextSceneLoad", DelayTime); }

void SplashScript::NextSceneLoad() { engine().LoadScene(SceneName); }

void SplashScript::RetryScene() { engine().LoadScene("SplashScene"); }

}  // namespace mk::game
