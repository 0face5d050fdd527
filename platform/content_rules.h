#pragma once
// The content rules of the types: beyond the form of every field, which the loader checks,
// each component type may check what only it knows (a level's enemies fit its spawn tiles, a
// level list is not empty). They run wherever content is checked before play.
#include <set>
#include <string>
#include <vector>

#include "platform/content.h"

namespace mk {

// Runs the content rule (TypeInfo::checkContent) of every component of every template and
// scene file, in file and hierarchy order, appending what they find to `problems`. A file
// that already has problems in `problems` (or whose base has) is left alone: a half-read
// component would only report what follows from them.
void CheckContentRules(const ContentLibrary& content, std::vector<ContentProblem>& problems);
// The same for the files named in `only` (a part of the content read on its own).
void CheckContentRules(const ContentLibrary& content, std::vector<ContentProblem>& problems,
                       const std::set<std::string>& only);

}  // namespace mk
