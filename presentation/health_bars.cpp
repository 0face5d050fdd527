#include "presentation/health_bars.h"

#include <algorithm>

#include "board/tower_info.h"
#include "enemies/ai_info.h"
#include "enemies/ai_spawn_manager.h"
#include "flow/game_manager.h"
#include "flow/level_info.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/reflect.h"
#include "platform/ui.h"
#include "platform/ui_rect.h"

namespace mk::game {

void HealthBars::Reflect(TypeBuilder<HealthBars>& b) {
    using H = HealthBars;
    b.Field("barSize", &H::barSize)
        .Field("border", &H::border)
        .Field("raise", &H::raise)
        .Field("backColor", &H::backColor)
        .Field("princessColor", &H::princessColor)
        .Field("enemyColor", &H::enemyColor)
        .Field("towerColor", &H::towerColor);
}

float HealthBars::Fill(float health, float most) {
    if (most <= 0.0f) return 0.0f;
    return std::clamp(health / most, 0.0f, 1.0f);
}

SceneObject& HealthBars::BarAt(size_t index) {
    while (pool_.size() <= index) {
        SceneObject* back = engine().CreateObject("Health Bar", &object());
        auto* rect = back->AddComponent<UIRect>();
        rect->anchorMin = rect->anchorMax = vec2(0.0f);
        rect->pivot = vec2(0.5f, 0.0f);
        back->AddComponent<UIImage>()->raycastTarget = false;
        SceneObject* fill = engine().CreateObject("Fill", back);
        auto* fillRect = fill->AddComponent<UIRect>();
        fillRect->Stretch();
        fill->AddComponent<UIImage>()->raycastTarget = false;
        pool_.emplace_back(back);
    }
    return *pool_[index].get();
}

void HealthBars::Follow(const SceneObject& subject, float health, bool alive, const vec4& color, bool onlyWhenHurt) {
    const uint64_t id = subject.InstanceId();
    auto it = std::find_if(most_.begin(), most_.end(), [id](const auto& m) { return m.first == id; });
    if (it == most_.end()) {
        most_.emplace_back(id, health);
        it = most_.end() - 1;
    }
    it->second = std::max(it->second, health);
    if (!alive || health <= 0.0f || !subject.activeInHierarchy()) return;
    const float fill = Fill(health, it->second);
    if (onlyWhenHurt && fill >= 1.0f) return;

    const GameManager* manager = GameManager::instance.get();
    const Camera* camera = manager ? manager->mainCamera.get() : nullptr;
    const Canvas* canvas = object().GetComponentInParent<Canvas>();
    if (!camera || !canvas) return;
    const vec3 screen = camera->WorldToScreenPoint(subject.transform().position() + vec3(0.0f, raise, 0.0f));
    if (screen.z <= 0.0f) return;

    // The bars are laid out inside this object's rect: screen pixels to its own layout space.
    const UiPlacement parent = PlacementOf(object());
    const vec2 at = parent.FromCanvas(canvas->ScreenToCanvas(vec2(screen))) - parent.rect.min;

    SceneObject& back = BarAt(used_++);
    back.SetActive(true);
    auto* rect = back.GetComponent<UIRect>();
    rect->anchoredPosition = at;
    rect->sizeDelta = barSize;
    back.GetComponent<UIImage>()->color = backColor;
    SceneObject& fillObject = back.transform().children().front()->object();
    fillObject.GetComponent<UIRect>()->sizeDelta = vec2(-2.0f * border);
    auto* image = fillObject.GetComponent<UIImage>();
    image->color = color;
    image->fillAmount = fill;
    shown_.push_back({subject.name(), fill});
}

void HealthBars::HideFrom(size_t first) {
    for (size_t i = first; i < pool_.size(); ++i)
        if (SceneObject* bar = pool_[i].get()) bar->SetActive(false);
}

void HealthBars::OnFrame() {
    used_ = 0;
    shown_.clear();
    const GameManager* manager = GameManager::instance.get();
    const bool fighting = manager && manager->isGameStart && manager->gamestate == GameManager::GameState::GamePlay;
    if (fighting) {
        const LevelManager* levels = LevelManager::instance.get();
        const LevelInfo* level = levels ? levels->CurrentLevel.get() : nullptr;
        if (const SceneObject* princess = level ? level->princess.get() : nullptr)
            if (const AiInfo* info = princess->GetComponent<AiInfo>())
                Follow(*princess, info->Health, info->isAlive, princessColor, false);

        const ReferenceManager* registry = ReferenceManager::instance.get();
        if (const AiSpawnManager* spawner = registry ? registry->aiSpawnManager.get() : nullptr)
            for (const Ref<SceneObject>& ref : spawner->spawnedAi)
                if (const SceneObject* enemy = ref.get())
                    if (const AiInfo* info = enemy->GetComponent<AiInfo>())
                        Follow(*enemy, info->Health, info->isAlive, enemyColor, false);

        if (levels)
            for (const Ref<TowerInfo>& ref : levels->spawnedTowers)
                if (const TowerInfo* tower = ref.get())
                    Follow(tower->object(), tower->health, tower->isAlive, towerColor, true);
    } else {
        most_.clear();  // a new level starts everyone afresh
    }
    HideFrom(used_);
}

void HealthBars::OnDisable() {
    HideFrom(0);
    shown_.clear();
}

}  // namespace mk::game
