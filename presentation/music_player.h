#pragma once
// The background music: one long clip looping on a source of its own, quieter than the
// effects, from the splash on through the loading screen, the menu and the fight. It ducks
// under the outcome jingles and comes back up when they are over.
//
// The loop plays on one source kept across scene loads (an object "Music" the first player
// makes), so it goes on without a restart when the next scene comes in, and the player of
// that scene takes it over instead of starting a second copy on its own source (which stays
// silent). A scene whose player names another clip switches the kept source to it.
#include "platform/audio.h"
#include "platform/component.h"

namespace mk::game {

class MusicPlayer : public Component {
    MK_TYPE(MusicPlayer)
public:
    Ref<AudioSource> source;  // its clip is the loop; once playing, the kept source
    float volume = 0.35f;
    float duckedVolume = 0.08f;
    float duckExtraSeconds = 0.4f;  // the music stays down this long after a jingle ends

    void OnCreate() override;
    void OnFirstFrame() override;
    // Plays the loop from the start (unless it plays already) or stops it.
    void SetOn(bool on);
    // Lowers the music for `seconds` of game time, then brings it back.
    void Duck(float seconds);
    bool ducked() const { return ducked_; }

private:
    // The source the loop plays on: the kept one, taken over or made now.
    AudioSource* Loop();
    void OnLevelComplete();
    void OnGameOver();
    void DuckUnder(const Ref<AudioClip>* jingle);
    Sequence ComeBackAfter(float seconds);
    bool ducked_ = false;
};

}  // namespace mk::game
