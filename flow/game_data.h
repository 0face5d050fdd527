#pragma once
// The flow's progress in the persistent store: coins, level number, level index, attempts,
// the first-start marker and a stored level order. Every call reads or writes the store at once.
#include <cstdint>
#include <string>

#include "flow/level_randomization.h"
#include "platform/component.h"

namespace mk::game {

class GameData : public Component {
    MK_TYPE(GameData)
public:
    static Ref<GameData> instance;

    void OnCreate() override;

    // First start on this device: marks the version and stores the starting coins and level.
    void Initialization();
    bool GameVersionHasKey(int32_t veriosnnumber);
    void SetGameVerionKey(int32_t veriosnnumber, int32_t value);
    int32_t GetGameVersionKey(int32_t veriosnnumber);

    void SetCoins(int32_t value);
    int32_t GetCoins();
    void SetLevelNumber(int32_t value);
    int32_t GetLevelNumber();
    void SetLevelNumberIndex(int32_t value);
    int32_t GetLevelNumberIndex();
    bool LevelRandomizationOrderHasKey();
    void SetLevelRandomizationOrder(const LevelRandomization& LR);
    // An empty order (and an error line) when the key is absent or its text is not a valid record.
    LevelRandomization GetLevelRandomizationOrder();
    void SetLevelAttemptRate(int32_t count);
    int32_t GetLevelAttemptRate();

private:
    // SetLevelRandomizationOrder by name: the record as its JSON text, {"order":[2,0,1]}.
    // Text that is not such a record is refused with an error line and nothing is stored.
    void SetLevelRandomizationOrderJson(const std::string& text);
};

}  // namespace mk::game
