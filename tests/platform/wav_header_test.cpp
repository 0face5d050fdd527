// The WAV check reads headers itself: every shipped sound passes, as it does with SDL's own
// loader, and each kind of broken file is refused with a sentence saying what is wrong.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/media_check.h"
#include "platform/wav_header.h"

namespace {

namespace fs = std::filesystem;

// Low byte first, as WAV files store numbers: 8000, which is 0x1F40, becomes the bytes 40 1F. The
// braces list two characters, so zero bytes are kept and the length is 2 for every value.
std::string Le16(uint16_t v) { return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(static_cast<uint16_t>(v & 0xffff)) + Le16(static_cast<uint16_t>(v >> 16)); }

// The defaults describe a playable mono 16-bit PCM sound, so a case can change just what it is
// about. The cases fill it by position, which makes the member order matter.
struct Format {
    uint16_t tag = 1, channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    int blockAlign = -1;  // -1: channels * bits / 8
};

// The leading 16 is the size of the body alone, without the id and the size field. The whole-byte
// division comes first, so 12 bits would count as 1 byte and 4 bits as 0; cases with such sizes
// give blockAlign themselves. Two channels of 16 bits make an align of 4.
std::string FmtChunk(const Format& f) {
    const uint16_t align = f.blockAlign >= 0 ? static_cast<uint16_t>(f.blockAlign)
                                             : static_cast<uint16_t>(f.channels * (f.bits / 8));
    return "fmt " + Le32(16) + Le16(f.tag) + Le16(f.channels) + Le32(f.rate) + Le32(f.rate * align) + Le16(align) +
           Le16(f.bits);
}

// An odd body is followed by one padding byte that the size does not count: "x" has size 1 but
// takes 10 bytes with its header.
std::string Chunk(const std::string& id, const std::string& body) {
    return id + Le32(static_cast<uint32_t>(body.size())) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

// The size covers "WAVE" and the chunks but not the 8 bytes before them, hence the 4.
std::string Riff(const std::string& chunks) { return "RIFF" + Le32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks; }

std::string Wav(const Format& f, const std::string& samples) { return Riff(FmtChunk(f) + Chunk("data", samples)); }

std::optional<mk::WavHeader> Read(const std::string& bytes, std::string& problem) {
    return mk::ReadWavHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), problem);
}

TEST(WavHeader, ReadsFormatAndWhereTheDataLies) {
    // A LIST chunk before the format and an odd-sized one between: both are stepped over.
    const std::string bytes = Riff(Chunk("LIST", "INFOabcd") + FmtChunk({1, 2, 22050, 16}) + Chunk("junk", "x") +
                                   Chunk("data", std::string(40, '\0')));
    std::string problem;
    const auto h = Read(bytes, problem);
    ASSERT_TRUE(h) << problem;
    EXPECT_EQ(h->format, 1);
    EXPECT_EQ(h->channels, 2);
    EXPECT_EQ(h->sampleRate, 22050u);
    EXPECT_EQ(h->bitsPerSample, 16);
    EXPECT_EQ(h->dataSize, 40u);
    // The offset is that of the first sample, just past the chunk's id and size, so the id lies 8
    // bytes earlier. Here it is 12 + 16 + 24 + 10 + 8 = 70; the 10 includes the padding after "x".
    EXPECT_EQ(bytes.substr(h->dataOffset - 8, 4), "data");
}

TEST(WavHeader, RefusesBrokenFilesSayingWhy) {
    const std::string samples(16, '\0');
    std::string cut = Wav({}, samples);
    // Takes 6 of the 16 sample bytes away while the chunk's size still says 16, which leaves 10.
    cut.resize(cut.size() - 6);
    const std::string shortExtensible = FmtChunk({0xFFFE, 1, 8000, 16});
    // Where a file could be refused for more than one reason, the expected sentence also pins
    // which check comes first: the 14-byte format chunk is refused for its length, not for the
    // values in it.
    const struct {
        const char* name;
        std::string bytes;
        std::string problem;
    } cases[] = {
        {"text", "RIFF but no more", "no RIFF/WAVE header"},
        {"another RIFF kind", "RIFF" + Le32(4) + "AVI ", "no RIFF/WAVE header"},
        {"no format", Riff(Chunk("data", samples)), "the sound data comes before the format chunk"},
        {"no chunks at all", Riff(""), "no format chunk"},
        {"format but no data", Riff(FmtChunk({})), "no sound data chunk"},
        {"data cut short", cut, "the sound data claims 16 bytes but only 10 follow"},
        {"a chunk past the end", Riff("LIST" + Le32(1000) + "abcd"), "the 'LIST' chunk claims 1000 bytes but only 4 follow"},
        {"short format", Riff(Chunk("fmt ", std::string(14, '\1')) + Chunk("data", samples)),
         "the format chunk has 14 bytes, fewer than 16"},
        {"compressed", Wav({2, 1, 8000, 4, 256}, samples), "sample format 2 is not integer PCM, float, A-law or mu-law"},
        {"extensible too short", Riff(shortExtensible + Chunk("data", samples)),
         "the extensible format chunk has 16 bytes, fewer than 40"},
        {"no channels", Wav({1, 0, 8000, 16, 2}, samples), "0 channels, not 1 to 8"},
        {"too many channels", Wav({1, 9, 8000, 16}, samples), "9 channels, not 1 to 8"},
        {"no rate", Wav({1, 1, 0, 16}, samples), "a sample rate of 0"},
        {"odd bits", Wav({1, 1, 8000, 12, 2}, samples), "12 bits a sample, which format 1 does not have"},
        {"float of 16 bits", Wav({3, 1, 8000, 16}, samples), "16 bits a sample, which format 3 does not have"},
        {"block smaller than a frame", Wav({1, 2, 8000, 16, 2}, samples),
         "a block of 2 bytes, smaller than one frame of 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string problem;
        EXPECT_FALSE(Read(c.bytes, problem));
        EXPECT_EQ(problem, c.problem);
    }
}

TEST(WavHeader, AcceptsThePlayableFormats) {
    // The 48 bytes of samples are one and a half frames for 8 channels of 32 bits, and that file
    // must pass too.
    const Format cases[] = {{1, 1, 8000, 8},   {1, 2, 44100, 16}, {1, 1, 48000, 24}, {1, 8, 44100, 32},
                            {3, 2, 44100, 32}, {3, 1, 44100, 64}, {6, 1, 8000, 8},   {7, 1, 8000, 8}};
    for (const Format& c : cases) {
        SCOPED_TRACE(std::to_string(c.tag) + "/" + std::to_string(c.bits));
        std::string problem;
        EXPECT_TRUE(Read(Wav(c, std::string(48, '\0')), problem)) << problem;
    }
}

// What the content check accepts among the shipped sounds is what SDL's loader accepted.
TEST(WavHeader, EveryShippedSoundPassesAsWithSdl) {
    // Counted so that an empty or wrong folder fails the test instead of passing with nothing
    // checked.
    int sounds = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(MK_CONTENT_DIR) / "sounds")) {
        if (entry.path().extension() != ".wav") continue;
        ++sounds;
        SCOPED_TRACE(entry.path().filename().string());
        const auto problem = mk::MediaFileProblem(mk::MediaKind::Wav, entry.path());
        EXPECT_FALSE(problem) << *problem;
        SDL_AudioSpec spec;
        Uint8* samples = nullptr;
        Uint32 length = 0;
        ASSERT_NE(SDL_LoadWAV(entry.path().c_str(), &spec, &samples, &length), nullptr) << SDL_GetError();
        // SDL allocates the samples, so each loaded sound is freed before the next.
        SDL_FreeWAV(samples);
    }
    EXPECT_GT(sounds, 0);
}

TEST(WavHeader, TheContentCheckNamesTheProblem) {
    // The process id keeps test processes running at the same time from sharing one file.
    const fs::path file = fs::temp_directory_path() / ("mergekeep-wav-" + std::to_string(::getpid()) + ".wav");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the check opens it.
    std::ofstream(file, std::ios::binary) << Wav({1, 1, 0, 16}, std::string(4, '\0'));
    const auto problem = mk::MediaFileProblem(mk::MediaKind::Wav, file);
    // Removed ahead of the assertions, so a failing one does not leave the file behind.
    fs::remove(file);
    ASSERT_TRUE(problem);
    EXPECT_EQ(*problem, "it is not a readable WAV sound (a sample rate of 0)");
}

}  // namespace
