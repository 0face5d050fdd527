/*
 * Finds the sound data in a WAVE file held in memory and reads how its samples are laid out.
 * ReadWavHeader walks the chunks in order, passing the format chunk to ReadFormat and stepping
 * over chunks it does not know, and stops at the data chunk, which must come after the format. The
 * result holds an offset and a size into the caller's bytes, not a copy. The first fault ends the
 * walk with no header and a sentence in problem.
 */
#include "platform/wav_header.h"

#include <cstring>

namespace mk {

namespace {

uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const unsigned char* p) {
    // Each byte is widened before its shift; a byte of 128 or more shifted by 24 as a plain int
    // would run into the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

constexpr uint16_t kPcm = 1, kFloat = 3, kALaw = 6, kMuLaw = 7, kExtensible = 0xFFFE;

// The widths accepted are whole bytes, so the division by 8 in ReadFormat's frame size is exact.
bool BitsFit(uint16_t format, uint16_t bits) {
    switch (format) {
        case kPcm: return bits == 8 || bits == 16 || bits == 24 || bits == 32;
        case kFloat: return bits == 32 || bits == 64;
        case kALaw:
        case kMuLaw: return bits == 8;
        default: return false;
    }
}

// Reads the format chunk's body into `h`; false with the problem.
bool ReadFormat(const unsigned char* body, uint32_t size, WavHeader& h, std::string& problem) {
    if (size < 16) {
        problem = "the format chunk has " + std::to_string(size) + " bytes, fewer than 16";
        return false;
    }
    h.format = Le16(body);
    h.channels = Le16(body + 2);
    h.sampleRate = Le32(body + 4);
    h.blockAlign = Le16(body + 12);
    h.bitsPerSample = Le16(body + 14);
    if (h.format == kExtensible) {
        // The real format is the first two bytes of the sub-format GUID, after 8 bytes of extras.
        if (size < 40) {
            problem = "the extensible format chunk has " + std::to_string(size) + " bytes, fewer than 40";
            return false;
        }
        // Replaces the extensible marker, so the checks below and the caller see the real format.
        h.format = Le16(body + 24);
    }
    if (h.format != kPcm && h.format != kFloat && h.format != kALaw && h.format != kMuLaw) {
        problem = "sample format " + std::to_string(h.format) + " is not integer PCM, float, A-law or mu-law";
        return false;
    }
    if (h.channels < 1 || h.channels > 8) {
        problem = std::to_string(h.channels) + " channels, not 1 to 8";
        return false;
    }
    if (h.sampleRate == 0) {
        problem = "a sample rate of 0";
        return false;
    }
    if (!BitsFit(h.format, h.bitsPerSample)) {
        problem = std::to_string(h.bitsPerSample) + " bits a sample, which format " + std::to_string(h.format) +
                  " does not have";
        return false;
    }
    // Two channels of 16 bits need 4 bytes, so a block of 3 is refused; a larger block passes.
    const uint32_t frameBytes = static_cast<uint32_t>(h.channels) * (h.bitsPerSample / 8u);
    if (h.blockAlign < frameBytes) {
        problem = "a block of " + std::to_string(h.blockAlign) + " bytes, smaller than one frame of " +
                  std::to_string(frameBytes);
        return false;
    }
    return true;
}

}  // namespace

std::optional<WavHeader> ReadWavHeader(const unsigned char* bytes, size_t size, std::string& problem) {
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        problem = "no RIFF/WAVE header";
        return std::nullopt;
    }
    WavHeader h;
    bool haveFormat = false;
    size_t at = 12;
    for (;;) {
        // The position never exceeds size: it starts at 12, checked above, and is clamped at the
        // end of the loop, so the unsigned subtraction cannot wrap. A chunk header takes 8 bytes,
        // and fewer left means the chunks have run out.
        if (size - at < 8) {
            problem = haveFormat ? "no sound data chunk" : "no format chunk";
            return std::nullopt;
        }
        const unsigned char* chunk = bytes + at;
        const uint32_t chunkSize = Le32(chunk + 4);
        const size_t bodyAt = at + 8;
        const size_t left = size - bodyAt;
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                problem = "the sound data comes before the format chunk";
                return std::nullopt;
            }
            if (chunkSize > left) {
                problem = "the sound data claims " + std::to_string(chunkSize) + " bytes but only " +
                          std::to_string(left) + " follow";
                return std::nullopt;
            }
            h.dataOffset = bodyAt;
            h.dataSize = chunkSize;
            return h;
        }
        if (chunkSize > left) {
            problem = "the '" + std::string(reinterpret_cast<const char*>(chunk), 4) + "' chunk claims " +
                      std::to_string(chunkSize) + " bytes but only " + std::to_string(left) + " follow";
            return std::nullopt;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (!ReadFormat(bytes + bodyAt, chunkSize, h, problem)) return std::nullopt;
            haveFormat = true;
        }
        // Chunks are padded to an even size; a pad byte missing at the very end is no harm.
        const size_t next = bodyAt + chunkSize + (chunkSize & 1u);
        at = next < size ? next : size;
    }
}

}  // namespace mk
