#pragma once
// Whether a media file the content names (a sound, a picture) is there and decodes, so broken
// media is a content problem found before play instead of a silent sound or a blank image.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/reflect_types.h"

namespace mk {

// Nothing when `file` is a `kind` file that decodes; otherwise a sentence saying why not
// ("there is no such file", "it is not a PNG picture").
std::optional<std::string> MediaFileProblem(MediaKind kind, const std::filesystem::path& file);

}  // namespace mk
