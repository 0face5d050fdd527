#pragma once
// The analytics hook the flow reports to. Its operations record nothing and send nothing.
// One instance lives for the whole process: the first one kept across scene loads wins.
#include <cstdint>
#include <string>

#include "platform/component.h"

namespace mk::game {

class CustomAnaltyics : public Component {
    MK_TYPE(CustomAnaltyics)
public:
    static Ref<CustomAnaltyics> instance;

    void OnCreate() override;

    void GameStartAnaltyics() {}
    void GameStartAnaltyics(int32_t level, int32_t attempt) { (void)level, (void)attempt; }
    void LevelCompleteAnaltyics(int32_t level, int32_t attempt) { (void)level, (void)attempt; }
    void GameRetryAnaltyics(int32_t level, int32_t attempt) { (void)level, (void)attempt; }
    void LevelFailedAnaltyics(int32_t level, int32_t attempt) { (void)level, (void)attempt; }
    void CustomEvent(const std::string& eventName, int32_t eventValue) { (void)eventName, (void)eventValue; }
    void CustomEvent(const std::string& eventName) { (void)eventName; }
};

}  // namespace mk::game
