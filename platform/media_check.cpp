/*
 * Checks a media file in steps, each reached only when the one before passed: the path is a
 * regular file, its bytes can be read, and they parse as the wanted kind. An empty optional means
 * that no problem was found; otherwise the text gives the reason.
 */
#include "platform/media_check.h"

#include <fstream>
#include <iterator>
#include <system_error>

#define STB_IMAGE_IMPLEMENTATION  // the one copy of the decoder, shared with the renderer
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "platform/wav_header.h"

namespace mk {

namespace {

bool ReadAll(const std::filesystem::path& file, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::optional<std::string> WavProblem(const std::string& bytes) {
    std::string problem;
    // The verdict rests on the header parser alone, and its reason is passed on in brackets.
    if (!ReadWavHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), problem))
        return "it is not a readable WAV sound (" + problem + ")";
    return std::nullopt;
}

std::optional<std::string> PngProblem(const std::string& bytes) {
    // PNG's signature first: stb also reads other formats, which the game does not ship.
    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The size test comes first, so the comparison never reads past the end of a short or empty
    // file.
    if (bytes.size() < sizeof kSignature || !std::equal(std::begin(kSignature), std::end(kSignature),
                                                        reinterpret_cast<const unsigned char*>(bytes.data())))
        return "it is not a PNG picture";
    int width = 0, height = 0, channels = 0;
    // The whole picture is decoded, so damage behind a good signature is found too; the pixels are
    // then freed, as only success matters here.
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (!pixels) return std::string("it is not a readable PNG picture (") + stbi_failure_reason() + ")";
    stbi_image_free(pixels);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> MediaFileProblem(MediaKind kind, const std::filesystem::path& file) {
    std::error_code ec;
    // With the error_code overload, a failed lookup returns false instead of throwing, so it is
    // reported like a missing file or a directory.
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
