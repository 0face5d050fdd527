#pragma once
// Sound clips for tests that build their audio by hand: each names a shipped sound file and
// lives as long as the holder.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace mk::testing {

class TestClips {
public:
    AudioClip* Clip(const std::string& name) {
        auto clip = std::make_unique<AudioClip>();
        clip->file = "sounds/" + name + ".wav";
        clips_.push_back(std::move(clip));
        return clips_.back().get();
    }

private:
    std::vector<std::unique_ptr<AudioClip>> clips_;
};

}  // namespace mk::testing
