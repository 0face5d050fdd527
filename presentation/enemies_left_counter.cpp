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
    UIText* text = label.get();
    if (!text) return;
    // Compared with the label's own text, so a label written by anything else is put right.
    if (left == shownLeft_ && !shown_.empty() && text->text == shown_) return;
    shown_ = "Enemies left: " + std::to_string(left);
    shownLeft_ = left;
    text->text = shown_;
}

}  // namespace mk::game
