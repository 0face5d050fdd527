/*
 * Plays sound effects chosen by the code or by a name from content. The effect methods take the
 * caller's source through PlayOn or PlayRandomOn, which set its volume to full and leave the final
 * mute and null checks to PlaySound. The multipurpose path stops its own source before it uses
 * PlaySound, while the cannon shot triggers its source directly. Vibration is separate: it reads a
 * stored setting and then calls the device service.
 */
#include "presentation/sounds_manager.h"

#include <cstdint>
#include <string>

#include "flow/game_player_pref_keys.h"
#include "platform/engine.h"
#include "platform/reflect.h"
#include "presentation/game_settings.h"

namespace mk::game {

// Content refers to fields and methods by these strings, so renaming one breaks what uses it,
// including the clip names given to PlayMPSoundNamed. The name "PlayMPSound" is bound to that
// string-taking form, not to the method that takes a clip pointer.
void SoundsManager::Reflect(TypeBuilder<SoundsManager>& b) {
    using S = SoundsManager;
    b.Field("AddTower", &S::AddTower)
        .Field("levelFailSoundNew", &S::levelFailSoundNew)
        .Field("HitTower", &S::HitTower)
        .Field("LighteningFire", &S::LighteningFire)
        .Field("MergeTower", &S::MergeTower)
        .Field("Sword", &S::Sword)
        .Field("TapNew", &S::TapNew)
        .Field("WinNew", &S::WinNew)
        .Field("OnBuyTower", &S::OnBuyTower)
        .Field("DeathPricess", &S::DeathPricess)
        .Field("DeathEnemy", &S::DeathEnemy)
        .Field("MultipurposeAS", &S::MultipurposeAS)
        .Field("levelWinSound", &S::levelWinSound)
        .Field("levelFailSound", &S::levelFailSound)
        .Field("coinCollectSounds", &S::coinCollectSounds)
        .Field("bonusCollectSounds", &S::bonusCollectSounds)
        .Field("buttonClipSound", &S::buttonClipSound)
        .Field("gemCollectSound", &S::gemCollectSound)
        .Field("humanKillSounds", &S::humanKillSounds)
        .Field("selectionSound", &S::selectionSound)
        .Field("hitSound", &S::hitSound)
        .Field("backGroundSound", &S::backGroundSound)
        .Field("achivementSound", &S::achivementSound)
        .Field("cannnonMissileFire", &S::cannnonMissileFire)
        .Field("cannnonMissileExplosion", &S::cannnonMissileExplosion)
        .Field("AS", &S::AS)
        .Method("PlayLevelWinSound", &S::OnGeneralSource<&S::PlayLevelWinSound>)
        .Method("PlayLevelFailSound", &S::OnGeneralSource<&S::PlayLevelFailSound>)
        .Method("PlayCoinCollectSound", &S::OnGeneralSource<&S::PlayCoinCollectSound>)
        .Method("PlayBonusCollectSound", &S::OnGeneralSource<&S::PlayBonusCollectSound>)
        .Method("PlayButtonClipSound", &S::OnGeneralSource<&S::PlayButtonClipSound>)
        .Method("PlayGemCollectSound", &S::OnGeneralSource<&S::PlayGemCollectSound>)
        .Method("PlayHumanKillSounds", &S::OnGeneralSource<&S::PlayHumanKillSounds>)
        .Method("PlaySelectionSound", &S::OnGeneralSource<&S::PlaySelectionSound>)
        .Method("PlayHitSound", &S::OnGeneralSource<&S::PlayHitSound>)
        .Method("PlayBackGroundSound", &S::OnGeneralSource<&S::PlayBackGroundSound>)
        .Method("PlayAchivementSound", &S::OnGeneralSource<&S::PlayAchivementSound>)
        .Method("PlayMissileExplosionSound", &S::OnGeneralSource<&S::PlayMissileExplosionSound>)
        .Method("PlayCannonShootSound", &S::PlayCannonShootSound)
        .Method("PlayMPSound", &S::PlayMPSoundNamed);
}

// A missing clip, a missing source or a muted source ends in silence, so callers can pass refs on
// unchecked. PlayOneShot layers the sound over what the source is already playing; a caller that
// wants the old sound gone must stop the source first.
void SoundsManager::PlaySound(AudioClip* A, AudioSource* source) {
    if (!A || !source || source->mute) return;
    source->clip = A;
    source->loop = false;
    source->PlayOneShot(A, 1.0f);
}

void SoundsManager::PlayOn(AudioSource* source, AudioClip* clip) {
    if (!source) return;
    source->volume = 1.0f;
    PlaySound(clip, source);
}

void SoundsManager::PlayRandomOn(AudioSource* source, const std::vector<Ref<AudioClip>>& clips) {
    if (!source) return;
    source->volume = 1.0f;
    if (clips.empty()) return;
    // The result is used directly as an index, so the upper bound has to be exclusive: three clips
    // give 0, 1 or 2. If the drawn entry is null, PlaySound stays silent and no other entry is
    // tried.
    const int32_t i = engine().random().Range(0, static_cast<int32_t>(clips.size()));
    PlaySound(clips[static_cast<size_t>(i)].get(), source);
}

void SoundsManager::PlayLevelWinSound(AudioSource* source) { PlayOn(source, WinNew.get()); }
void SoundsManager::PlayLevelFailSound(AudioSource* source) { PlayOn(source, levelFailSoundNew.get()); }
void SoundsManager::PlayCoinCollectSound(AudioSource* source) { PlayRandomOn(source, coinCollectSounds); }
void SoundsManager::PlayBonusCollectSound(AudioSource* source) { PlayRandomOn(source, bonusCollectSounds); }
void SoundsManager::PlayButtonClipSound(AudioSource* source) { PlayOn(source, buttonClipSound.get()); }
void SoundsManager::PlayGemCollectSound(AudioSource* source) { PlayOn(source, gemCollectSound.get()); }
void SoundsManager::PlayHumanKillSounds(AudioSource* source) { PlayRandomOn(source, humanKillSounds); }
void SoundsManager::PlaySelectionSound(AudioSource* source) { PlayOn(source, selectionSound.get()); }
void SoundsManager::PlayHitSound(AudioSource* source) { PlayOn(source, hitSound.get()); }
void SoundsManager::PlayBackGroundSound(AudioSource* source) { PlayOn(source, backGroundSound.get()); }
void SoundsManager::PlayAchivementSound(AudioSource* source) { PlayOn(source, achivementSound.get()); }
void SoundsManager::PlayMissileExplosionSound(AudioSource* source) { PlayOn(source, cannnonMissileExplosion.get()); }

void SoundsManager::PlayCannonShootSound() {
    AudioSource* general = AS.get();
    if (!general) return;
    general->volume = 1.0f;
    if (AudioSource* cannon = cannnonMissileFire.get()) cannon->Play();
}

// Stop runs before the clip is checked, so a null clip still silences the source and starts
// nothing.
void SoundsManager::PlayMPSound(AudioClip* Clip) {
    AudioSource* source = MultipurposeAS.get();
    if (!source) return;
    source->volume = 1.0f;
    source->Stop();
    PlaySound(Clip, source);
}

void SoundsManager::PlayMPSoundNamed(const std::string& clipField) {
    const auto dot = clipField.find('.');
    // Without a dot, find gives npos and substr takes the whole text. For "DeathPricess.1" the dot
    // is at 12, so the name is "DeathPricess" and the "1" after it is the list index.
    const std::string name = clipField.substr(0, dot);
    const FieldInfo* field = type().FindField(name);
    const TypeDesc* desc = field ? field->type : nullptr;
    void* value = field ? field->access(this) : nullptr;
    if (desc && desc->kind == FieldKind::List && dot != std::string::npos) {
        const std::string indexText = clipField.substr(dot + 1);
        // The limit of nine digits keeps stoul from throwing, since 999999999 fits an unsigned
        // long. Other text, such as "x" or nothing after the dot, becomes SIZE_MAX and fails the
        // size check like an index past the end.
        const bool digits = !indexText.empty() && indexText.size() <= 9 &&
                            indexText.find_first_not_of("0123456789") == std::string::npos;
        const size_t index = digits ? std::stoul(indexText) : SIZE_MAX;
        if (index >= desc->size(value)) {
            engine().log().Error("PlayMPSound: '" + clipField + "' is not an entry of the clip list '" + name + "'");
            return;
        }
        value = desc->at(value, index);
        desc = desc->element;
    } else if (dot != std::string::npos) {
        // A dot after a single field, as in "TapNew.0", clears desc so that the next check reports
        // it. A list named without an index, such as "DeathEnemy", fails there too, because its
        // kind is still List.
        desc = nullptr;
    }
    if (!desc || desc->kind != FieldKind::AssetRef || desc->targetTypeName != AudioClip::StaticTypeName()) {
        engine().log().Error("PlayMPSound: '" + clipField + "' names no clip of the sound manager");
        return;
    }
    // A null ref stays null through the cast, so naming an unassigned clip stops the multipurpose
    // source without logging an error.
    PlayMPSound(dynamic_cast<AudioClip*>(desc->getRef(value)));
}

void My_Vibration::Vibrate_It(Engine& engine, int64_t strength) {
    // The player may have switched vibration off in the settings.
    if (!GameSettings::IsOn(engine.store(), StoredKeys::VibrationOn)) return;
    // The device service takes 32-bit milliseconds.
    const int64_t ms = strength > INT32_MAX ? INT32_MAX : (strength < INT32_MIN ? INT32_MIN : strength);
    // Without the clamp the cast could change the sign: 3000000000 would wrap to -1294967296,
    // whereas clamped it becomes 2147483647.
    engine.vibration().Vibrate(static_cast<int32_t>(ms));
}

}  // namespace mk::game
