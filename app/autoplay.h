#pragma once
// `mergekeep autoplay`: the game played headless by a simple strategy (app/autoplay_strategy.h),
// through the pointer as a player plays it, with a JSON report of every level played.
//
// A campaign plays level 1 onward on one store, shop and retries included, up to the last
// level asked for. Then each level asked for is played `runs` times, seeds seed..seed+runs-1,
// each from the progress the campaign had when it began that level (the owned towers, prices
// and coins a player who got there this way would have).
#include <cstdint>
#include <string>

#include "app/game_session.h"

namespace CLI {
class App;
}

namespace mk::app {

struct AutoplayOptions {
    int firstLevel = 1;
    int lastLevel = 20;
    int runs = 5;
    uint32_t seed = 1;
    std::string reportFile;  // empty: the report goes to standard output
};

// A lost level is tried again at most this many times before the campaign gives up.
inline constexpr int kAutoplayRetriesPerLevel = 5;

// The subcommand's own options, with their checks, on `command`.
void AddAutoplayOptions(CLI::App& command, AutoplayOptions& options);

// `session` names the content and, with a data folder, the store the campaign plays on (it is
// emptied first and left as the campaign ends); without one, progress lives in memory.
int RunAutoplay(const SessionOptions& session, const AutoplayOptions& options);

}  // namespace mk::app
