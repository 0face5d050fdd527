#pragma once
// The shipped content, loaded once for a whole suite of content tests (a load takes a while):
// the engine it belongs to, the library, and the first problem the load found (empty when the
// content is clean).
#include <string>
#include <vector>

#include "flow/game_types.h"
#include "platform/content.h"
#include "platform/engine.h"

namespace mk::testing {

inline void LoadShippedContent(Engine*& engine, ContentLibrary*& content, std::string& firstProblem) {
    game::RegisterGameTypes();
    engine = new Engine;
    std::vector<ContentProblem> problems;
    content = ContentLibrary::LoadDirectory(*engine, MK_CONTENT_DIR, problems).release();
    firstProblem = problems.empty() ? "" : problems.front().ToString();
}

inline void UnloadShippedContent(Engine*& engine, ContentLibrary*& content) {
    delete content;
    content = nullptr;
    delete engine;
    engine = nullptr;
}

}  // namespace mk::testing
