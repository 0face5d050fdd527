#include "presentation/enemies_left_counter.h"

#include <algorithm>
#include <string>

#include "flow/level_manager.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace mk::game {

void EnemiesLeftCounter::Reflect(TypeBuilder<EnemiesLeftCounter>& b) {
    b.Field("label", &EnemiesLeftCounter::label).Field("left", &EnemiesLeftCounter::left);
}

void EnemiesLeftCounter::Refresh() {
    const LevelManager* levels = LevelManager::instance.get();
    left = levels ? std::max(levels->totalEnemies - levels->killedEnemies, 0) : 0;
    if (UIText* text = label.get()) text->text = "Enemies left: " + std::to_string(left);
}

}  // namespace mk::game
