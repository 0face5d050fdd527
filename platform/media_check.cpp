#include "platform/media_check.h"

#include <SDL.h>
#include <stb_image.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace mk {

namespace {

bool ReadAll(const std::filesystem::path& file, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::optional<std::string> WavProblem(const std::string& bytes) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return "it cannot be read";
    SDL_AudioSpec spec;
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &samples, &length))
        return std::string("it is not a readable WAV sound (") + SDL_GetError() + ")";
    SDL_FreeWAV(samples);
    return std::nullopt;
}

std::optional<std::string> PngProblem(const std::string& bytes) {
    // PNG's signature first: stb also reads other formats, which the game does not ship.
    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < sizeof kSignature || !std::equal(std::begin(kSignature), std::end(kSignature),
                                                        reinterpret_cast<const unsigned char*>(bytes.data())))
        return "it is not a PNG picture";
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (!pixels) return std::string("it is not a readable PNG picture (") + stbi_failure_reason() + ")";
    stbi_image_free(pixels);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> MediaFileProblem(MediaKind kind, const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return "there is no such file";
    std::string bytes;
    if (!ReadAll(file, bytes)) return "it cannot be read";
    switch (kind) {
        case MediaKind::Wav: return WavProblem(bytes);
        case MediaKind::Png: return PngProblem(bytes);
        case MediaKind::None: break;
    }
    return std::nullopt;
}

}  // namespace mk
