#pragma once
// Idle motion while the level waits for the fight: the princess breathes (her height swells
// and settles) and the enemies shift their weight on their tiles. Only looks move: the
// enemies' roots (which turn on their own before the fight) and every part the physics sees
// (one with a body or a collider on it or below it) stay where the level put them. The legs
// step a little to the side, the parts at the sides (a shield, a giant's arms) swing forward
// and back, and the weapon's looks rise and fall in the hand. Every enemy keeps its own beat,
// taken from its place in the spawn order. Parts only ever move, never turn: a position or a
// scale is put back to the bit, where a turn would come back renormalised. The fight's start
// puts every pose back exactly as it was, so what the fight does is untouched.
#include <cstdint>
#include <vector>

#include "platform/component.h"
#include "platform/fwd.h"

namespace mk::game {

class AiSpawnManager;

class MenuIdleMotion : public Component {
    MK_TYPE(MenuIdleMotion)
public:
    float breathAmount = 0.03f;  // share of her height
    float breathSeconds = 2.6f;  // one breath
    float shiftSeconds = 3.2f;   // an enemy's weight from one foot to the other and back (each its own, near this)
    float shiftAmount = 0.07f;   // how far its legs step aside, in its own units
    float swingReach = 0.05f;    // how far its side parts swing forward and back (a shield held before the
                                 // body would go into it much further back)
    float weaponLift = 0.06f;    // how far its weapon rises and falls in the hand

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDisable() override { Settle(); }

    // Her height's factor at `time` seconds.
    static float BreathScale(float amount, float seconds, double time);
    // The weight shift of the enemy spawned `index`-th, from -1 to 1, at `time` seconds: a slow
    // wave whose length (within 15 % of `seconds`) and start differ from its neighbours'.
    static float ShiftWave(int32_t index, float seconds, double time);

private:
    // An enemy's beat: where its wave starts (a share of a wave) and how long one lasts.
    struct Beat {
        double start = 0;
        double length = 1;
    };
    static Beat BeatOf(int32_t index, float seconds);
    // One frame's weight shift of an enemy, on its own beat, and its weapon's a quarter beat
    // later: the weapon's lag is an angle of the enemy's wave, whose cosine and sine are kept
    // with the beat they were made for, so a frame takes one sine and cosine per enemy.
    struct EnemyWave {
        Beat beat;
        float seconds = -1.0f;  // shiftSeconds the beat and lag were made for
        double lagCos = 1, lagSin = 0;
        float shift = 0.0f, heft = 0.0f;  // this frame's waves
    };
    void UpdateWaves(double time);

    enum class Motion { Breath, Step, Swing, Heft };
    struct Pose {
        Ref<SceneObject> object;
        vec3 position{0.0f};
        vec3 scale{1.0f};
    };
    struct Part {
        Pose pose;
        Motion motion = Motion::Breath;
        float side = 0.0f;      // a swinging part: +1 on the right, -1 on the left
        int32_t enemy = -1;     // spawn index of the enemy it belongs to
    };
    void Gather();
    void GatherEnemy(SceneObject& enemy, int32_t index);
    void AddPart(SceneObject& o, Motion motion, float side, int32_t enemy);
    void Apply(const Part& part, double time) const;
    void Settle();  // every pose back, and no more motion in this scene
    std::vector<Part> parts_;
    std::vector<Ref<SceneObject>> enemies_;  // the enemies gathered, by spawn index
    std::vector<EnemyWave> waves_;           // by spawn index, like enemies_
    Ref<SceneObject> princess_;               // the princess breathing
    Ref<AiSpawnManager> spawner_;
    bool settled_ = false;
};

}  // namespace mk::game
