/*
 * Rebuilds the set of visible bars every frame from the fight's current state. OnFrame walks the
 * princess, the spawned enemies and the towers and passes each to Follow, which updates that
 * subject's peak health, decides whether it gets a bar, and places the next free one from the
 * pool. used_ counts the bars taken so far in the frame; whatever lies beyond it in the pool is
 * hidden at the end. Outside the fight the peaks and cached lookups are dropped.
 */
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
    // Without this a peak of zero would divide by zero and give the bar a NaN fill.
    if (most <= 0.0f) return 0.0f;
    return std::clamp(health / most, 0.0f, 1.0f);
}

HealthBars::Bar HealthBars::MakeBar() {
    Bar bar;
    SceneObject* back = engine().CreateObject("Health Bar", &object());
    auto* rect = back->AddComponent<UIRect>();
    // Anchored to the parent's lower left corner with the pivot at the bottom middle, so
    // anchoredPosition is the point the bar stands on, measured from that corner.
    rect->anchorMin = rect->anchorMax = vec2(0.0f);
    rect->pivot = vec2(0.5f, 0.0f);
    auto* backImage = back->AddComponent<UIImage>();
    // Neither image takes pointer rays, so a bar passing over a button does not swallow the press.
    backImage->raycastTarget = false;
    SceneObject* fill = engine().CreateObject("Fill", back);
    auto* fillRect = fill->AddComponent<UIRect>();
    fillRect->Stretch();
    auto* fillImage = fill->AddComponent<UIImage>();
    fillImage->raycastTarget = false;
    bar.back = back;
    bar.backRect = rect;
    bar.backImage = backImage;
    bar.fillRect = fillRect;
    bar.fillImage = fillImage;
    return bar;
}

// The reference points into pool_, so it holds only until a later call grows the pool.
HealthBars::Bar& HealthBars::BarAt(size_t index) {
    while (pool_.size() <= index) pool_.push_back(MakeBar());
    Bar& bar = pool_[index];
    if (!bar.whole()) {  // something else destroyed a part of it: a new bar takes its place
        if (SceneObject* back = bar.back.get()) {
            // Hidden as well as destroyed, so the remains of the broken bar are not drawn beside
            // its replacement.
            back->SetActive(false);
            engine().Destroy(back);
        }
        bar = MakeBar();
    }
    return bar;
}

void HealthBars::Follow(const SceneObject& subject, float health, bool alive, const vec4& color, bool onlyWhenHurt) {
    const uint64_t id = subject.InstanceId();
    auto seen = [id](const auto& m) { return m.first == id; };
    // The search runs from the place after the last hit to the end, then wraps to the front. With
    // five entries and nextMost_ at 2 it tries 2, 3, 4, then 0, 1. When everyone is followed in
    // the same order as last frame, the first try hits. The min keeps the start within the list.
    const auto from = most_.begin() + static_cast<std::ptrdiff_t>(std::min(nextMost_, most_.size()));
    auto it = std::find_if(from, most_.end(), seen);
    if (it == most_.end()) {
        it = std::find_if(most_.begin(), from, seen);
        if (it == from) {  // not seen before
            most_.emplace_back(id, health);
            // Adding an entry can move the vector's storage, so the iterator is taken again and
            // `from` must not be used past this point.
            it = most_.end() - 1;
        }
    }
    nextMost_ = static_cast<size_t>(it - most_.begin()) + 1;
    // The peak is raised before the early returns below, so it also counts health seen while no
    // bar is shown. A subject first seen at 80, healed to 100 and then hurt to 50 shows 0.5.
    it->second = std::max(it->second, health);
    if (!alive || health <= 0.0f || !subject.activeInHierarchy()) return;
    const float fill = Fill(health, it->second);
    if (onlyWhenHurt && fill >= 1.0f) return;

    if (!view_.known) {
        // Set before the lookups, so a missing camera or canvas is not searched for again by every
        // other subject of the frame.
        view_.known = true;
        const GameManager* manager = GameManager::instance.get();
        view_.camera = manager ? manager->mainCamera.get() : nullptr;
        view_.canvas = object().GetComponentInParent<Canvas>();
        // The bars are laid out inside this object's rect.
        if (view_.camera && view_.canvas) {
            view_.placement = PlacementOf(object());
            view_.projection = view_.camera->ScreenProjectionNow();
        }
    }
    if (!view_.camera || !view_.canvas) return;
    const vec3 screen = view_.projection.ScreenPoint(subject.transform().position() + vec3(0.0f, raise, 0.0f));
    // A point behind the camera would still project to a place on the screen, so its depth is what
    // rules it out.
    if (screen.z <= 0.0f) return;

    // Screen pixels to this object's own layout space.
    const UiPlacement& parent = view_.placement;
    // Taking off rect.min moves the origin to the lower left corner, where the bars are anchored.
    const vec2 at = parent.FromCanvas(view_.canvas->ScreenToCanvas(vec2(screen))) - parent.rect.min;

    Bar& bar = BarAt(used_);
    const size_t shownAt = used_++;
    bar.back->SetActive(true);
    UIRect* rect = bar.backRect.get();
    rect->anchoredPosition = at;
    rect->sizeDelta = barSize;
    bar.backImage->color = backColor;
    // The fill is stretched over the back, so a negative size insets it by the border on each
    // side: a border of 3 leaves 104 by 10 of a 110 by 16 bar.
    bar.fillRect->sizeDelta = vec2(-2.0f * border);
    UIImage* image = bar.fillImage.get();
    image->color = color;
    image->fillAmount = fill;
    if (shownAt < shown_.size()) {
        shown_[shownAt].name = subject.name();  // reuses the buffer the name had
        shown_[shownAt].fill = fill;
    } else {
        shown_.push_back({subject.name(), fill});
    }
}

// The caller must have sized enemyInfos_ to cover spawnIndex. The id check catches another enemy
// taking the same place in the list; an enemy without an AiInfo is looked up again each time.
const AiInfo* HealthBars::InfoOf(size_t spawnIndex, const SceneObject& enemy) {
    EnemyInfo& known = enemyInfos_[spawnIndex];
    if (known.enemy == enemy.InstanceId())
        if (const AiInfo* info = known.info.get()) return info;
    AiInfo* info = enemy.GetComponent<AiInfo>();
    known.enemy = enemy.InstanceId();
    known.info = info;
    return info;
}

void HealthBars::HideFrom(size_t first) {
    for (size_t i = first; i < pool_.size(); ++i)
        if (SceneObject* bar = pool_[i].back.get()) bar->SetActive(false);
}

void HealthBars::OnFrame() {
    used_ = 0;
    // Forces the first bar of this frame to read the camera and the layout anew, since both may
    // have moved.
    view_.known = false;
    const GameManager* manager = GameManager::instance.get();
    const bool fighting = manager && manager->isGameStart && manager->gamestate == GameManager::GameState::GamePlay;
    if (fighting) {
        const LevelManager* levels = LevelManager::instance.get();
        const LevelInfo* level = levels ? levels->CurrentLevel.get() : nullptr;
        if (const SceneObject* princess = level ? level->princess.get() : nullptr)
            if (const AiInfo* info = princess->GetComponent<AiInfo>())
                Follow(*princess, info->Health, info->isAlive, princessColor, false);

        const ReferenceManager* registry = ReferenceManager::instance.get();
        if (const AiSpawnManager* spawner = registry ? registry->aiSpawnManager.get() : nullptr) {
            enemyInfos_.resize(spawner->spawnedAi.size());
            for (size_t i = 0; i < spawner->spawnedAi.size(); ++i)
                if (const SceneObject* enemy = spawner->spawnedAi[i].get())
                    if (const AiInfo* info = InfoOf(i, *enemy))
                        Follow(*enemy, info->Health, info->isAlive, enemyColor, false);
        }

        if (levels)
            for (const Ref<TowerInfo>& ref : levels->spawnedTowers)
                if (const TowerInfo* tower = ref.get())
                    Follow(tower->object(), tower->health, tower->isAlive, towerColor, true);
    } else {
        most_.clear();  // a new level starts everyone afresh
        nextMost_ = 0;
        enemyInfos_.clear();
    }
    // Drops last frame's surplus entries, so shown() lists exactly the bars placed in this one.
    shown_.resize(used_);
    HideFrom(used_);
}

// The pool and the peaks stay, so bars enabled again during the same fight still measure against
// the highest health seen before.
void HealthBars::OnDisable() {
    HideFrom(0);
    shown_.clear();
}

}  // namespace mk::game
