#pragma once
// The game's sound effects: clips and three sources set up in the scene. The general source
// `AS` lets effects overlap, the multipurpose source cuts the previous effect off, and the
// cannon source restarts its own shot.
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/component.h"

namespace mk::game {

class SoundsManager : public Component {
    MK_TYPE(SoundsManager)
public:
    Ref<AudioClip> AddTower;
    Ref<AudioClip> levelFailSoundNew;
    Ref<AudioClip> HitTower;
    Ref<AudioClip> LighteningFire;
    Ref<AudioClip> MergeTower;
    Ref<AudioClip> Sword;
    Ref<AudioClip> TapNew;
    Ref<AudioClip> WinNew;
    Ref<AudioClip> OnBuyTower;
    std::vector<Ref<AudioClip>> DeathPricess;
    std::vector<Ref<AudioClip>> DeathEnemy;
    Ref<AudioSource> MultipurposeAS;
    Ref<AudioClip> levelWinSound;
    Ref<AudioClip> levelFailSound;
    std::vector<Ref<AudioClip>> coinCollectSounds;
    std::vector<Ref<AudioClip>> bonusCollectSounds;
    Ref<AudioClip> buttonClipSound;
    Ref<AudioClip> gemCollectSound;
    std::vector<Ref<AudioClip>> humanKillSounds;
    Ref<AudioClip> selectionSound;
    Ref<AudioClip> hitSound;
    Ref<AudioClip> backGroundSound;
    Ref<AudioClip> achivementSound;
    Ref<AudioSource> cannnonMissileFire;
    Ref<AudioClip> cannnonMissileExplosion;
    Ref<AudioSource> AS;

    void PlayLevelWinSound(AudioSource* AS);
    void PlayLevelFailSound(AudioSource* AS);
    void PlayCoinCollectSound(AudioSource* AS);
    void PlayBonusCollectSound(AudioSource* AS);
    void PlayButtonClipSound(AudioSource* AS);
    void PlayGemCollectSound(AudioSource* AS);
    void PlayHumanKillSounds(AudioSource* AS);
    void PlaySelectionSound(AudioSource* AS);
    void PlayHitSound(AudioSource* AS);
    void PlayBackGroundSound(AudioSource* AS);
    void PlayAchivementSound(AudioSource* AS);
    void PlayMissileExplosionSound(AudioSource* AS);
    void PlayCannonShootSound();
    void PlayMPSound(AudioClip* Clip);

private:
    void PlaySound(AudioClip* A, AudioSource* AS);
    void PlayOn(AudioSource* AS, AudioClip* clip);
    void PlayRandomOn(AudioSource* AS, const std::vector<Ref<AudioClip>>& clips);

    // Content (button callbacks) names methods with plain arguments only, so each play
    // operation is also reachable by name without one: it then plays on the general source.
    template <void (SoundsManager::*Play)(AudioSource*)>
    void OnGeneralSource() { (this->*Play)(AS.get()); }
    // PlayMPSound by name: the clip is one of this manager's clip fields, "TapNew", or an entry
    // of a clip list, "DeathPricess.1".
    void PlayMPSoundNamed(const std::string& clipField);
};

// Haptic feedback through the device's vibration service.
class My_Vibration {
public:
    static void Vibrate_It(Engine& engine, int64_t strength);
};

}  // namespace mk::game
