#pragma once
// The header of a WAV sound read from its bytes: the RIFF/WAVE frame, the format chunk and
// the sound data's extent, checked for what the mixer can play. Pure bytes in, no device.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace mk {

struct WavHeader {
    uint16_t format = 0;  // 1 integer PCM, 3 float, 6 A-law, 7 mu-law (also behind 0xFFFE)
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    uint16_t blockAlign = 0;
    size_t dataOffset = 0;  // where the sound data begins in the file
    uint32_t dataSize = 0;  // its bytes, all inside the file
};

// The header, or nothing with `problem` saying what is wrong ("the sound data claims 4000
// bytes but only 12 follow").
std::optional<WavHeader> ReadWavHeader(const unsigned char* bytes, size_t size, std::string& problem);

}  // namespace mk
