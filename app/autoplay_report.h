#pragma once
// The autoplay report: one JSON object for a level played, the whole report, and the short
// summary printed when the report goes to a file.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/autoplay_level.h"

namespace mk::app::autoplay {

struct LevelRuns {
    int level = 0;
    int storeFrom = 0;  // the campaign level whose starting progress the runs began from
    std::vector<LevelResult> runs;
};

struct CampaignResult {
    std::vector<LevelResult> attempts;  // every level played, retries included, in order
    bool finished = false;              // every level up to the last one asked for was won
    int reachedLevel = 1;               // the highest level the campaign began
    std::string stoppedBecause;         // empty when finished
};

struct Timing {
    double seconds = 0;     // wall-clock time of the whole autoplay
    double cpuSeconds = 0;  // processor time it took (the fair figure on a busy machine)
    int fights = 0;
    uint64_t fightFrames = 0;
    double fightSeconds = 0;
};

nlohmann::ordered_json LevelJson(const LevelResult& r);
nlohmann::ordered_json ReportOf(int firstLevel, int lastLevel, int runs, uint32_t seed, const CampaignResult& campaign,
                                const std::vector<LevelRuns>& levels, const Timing& timing);
// A few lines: per level the wins over the runs, then the campaign's course and the timing.
std::string SummaryOf(const nlohmann::ordered_json& report);

}  // namespace mk::app::autoplay
