/*
 * Turns the results of a campaign and its level runs into one JSON report, and that report into a
 * few lines of text. ReportOf builds the tree, using LevelJson for campaign attempts and level
 * runs alike, and works out the totals and averages. SummaryOf reads only the finished JSON, so
 * its figures agree with the report, but the key names tie the two together and must change in
 * both.
 */
#include "app/autoplay_report.h"

#include <cstdio>

#include "app/autoplay.h"

namespace mk::app::autoplay {

namespace {
using Json = nlohmann::ordered_json;

// Starts from an explicit object so that an empty map is written as {} and not as null.
Json CountsJson(const std::map<std::string, int>& counts) {
    Json out = Json::object();
    for (const auto& [kind, n] : counts) out[kind] = n;
    return out;
}

// Gives 0 for an empty set instead of dividing by zero, which would yield a NaN that JSON can't
// hold.
double Mean(double sum, size_t n) { return n ? sum / static_cast<double>(n) : 0.0; }

// Plain text for the report's reader. Nothing ties it to the code that picks the moves, so a
// change of strategy has to be written here by hand.
constexpr const char* kStrategy =
    "merge two equal towers whenever they stand (the one farther from the enemies' path onto the nearer), "
    "otherwise place the first hand kind left on the free tile nearest the enemies' path (spawn tile to "
    "princess; ties nearer the princess), then READY; in the shop buy one at a time while the stored coins "
    "pay: a shooting kind before the wall, then a kind whose owned count is odd, then the cheapest";
}  // namespace

// ordered_json keeps keys in the order they are added, so the order of these lines is the order in
// the report.
Json LevelJson(const LevelResult& r) {
    Json j;
    j["level"] = r.level;
    j["seed"] = r.seed;
    j["attempt"] = r.attempt;
    j["finished"] = r.finished;
    j["won"] = r.won;
    // Null, not an empty string, marks a level without a problem; stoppedBecause follows the same
    // rule.
    j["problem"] = r.problem.empty() ? Json(nullptr) : Json(r.problem);
    j["frames"] = r.frames;
    j["fightFrames"] = r.fightFrames;
    j["princessStartHealth"] = r.princessStartHealth;
    j["princessHealth"] = r.princessHealth;
    j["coinsBefore"] = r.coinsBefore;
    j["earned"] = r.earned;
    j["coinsAfter"] = r.coinsAfter;
    j["coinsAfterShop"] = r.coinsAfterShop;
    j["handAtStart"] = CountsJson(r.handAtStart);
    j["placed"] = r.placed;
    j["merged"] = r.merged;
    j["towersPlaced"] = CountsJson(r.towersPlaced);
    j["kills"] = r.kills;
    j["totalEnemies"] = r.totalEnemies;
    j["killsByKind"] = CountsJson(r.killsByKind);
    // Made an array up front so that a level without purchases shows [] instead of null.
    Json bought = Json::array();
    // The inner braces are name and value pairs, which the library turns into an object with two
    // members.
    for (const Purchase& p : r.bought) bought.push_back(Json{{"kind", p.kind}, {"price", p.price}});
    j["bought"] = bought;
    return j;
}

Json ReportOf(int firstLevel, int lastLevel, int runs, uint32_t seed, const CampaignResult& campaign,
              const std::vector<LevelRuns>& levels, const Timing& timing) {
    Json report;
    report["levels"] = Json::array({firstLevel, lastLevel});
    report["runs"] = runs;
    report["seed"] = seed;
    report["strategy"] = kStrategy;
    Json c;
    c["finished"] = campaign.finished;
    c["reachedLevel"] = campaign.reachedLevel;
    c["maxRetriesPerLevel"] = kAutoplayRetriesPerLevel;
    c["stoppedBecause"] = campaign.stoppedBecause.empty() ? Json(nullptr) : Json(campaign.stoppedBecause);
    int retries = 0;
    Json attempts = Json::array();
    for (const LevelResult& r : campaign.attempts) {
        // Each attempt numbered above 1 is one retry: a level lost twice and then won has attempts
        // 1, 2 and 3 and adds 2.
        retries += r.attempt > 1 ? 1 : 0;
        attempts.push_back(LevelJson(r));
    }
    c["retries"] = retries;
    c["attempts"] = attempts;
    report["campaign"] = c;
    Json perLevel = Json::array();
    for (const LevelRuns& l : levels) {
        Json j;
        j["level"] = l.level;
        j["storeFrom"] = l.storeFrom;
        int wins = 0;
        double health = 0;
        Json list = Json::array();
        for (const LevelResult& r : l.runs) {
            wins += r.won ? 1 : 0;
            // A run that stopped before its outcome adds the default health of 0 and still counts
            // in the divisor, so it lowers the average.
            health += r.princessHealth;
            list.push_back(LevelJson(r));
        }
        j["wins"] = wins;
        // Three wins in five runs give 0.6; a level with no runs gives 0 and skips the division.
        j["winRate"] = l.runs.empty() ? 0.0 : static_cast<double>(wins) / static_cast<double>(l.runs.size());
        j["meanPrincessHealth"] = Mean(health, l.runs.size());
        j["results"] = list;
        perLevel.push_back(j);
    }
    report["levelRuns"] = perLevel;
    Json t;
    t["seconds"] = timing.seconds;
    t["cpuSeconds"] = timing.cpuSeconds;
    t["fights"] = timing.fights;
    t["fightFrames"] = timing.fightFrames;
    t["fightSeconds"] = timing.fightSeconds;
    // The timing covers fights of the campaign and of the level runs together: 2 fights with 9000
    // frames in all give 4500 a fight.
    t["framesPerFight"] = Mean(static_cast<double>(timing.fightFrames), static_cast<size_t>(timing.fights));
    t["secondsPerFight"] = Mean(timing.fightSeconds, static_cast<size_t>(timing.fights));
    report["timing"] = t;
    return report;
}

// `report` must come from ReportOf: looking up a missing key with [] on const JSON is undefined,
// and get throws on a value of the wrong type.
std::string SummaryOf(const Json& report) {
    std::string out;
    // Shared by the formatted lines; snprintf cuts off what does not fit instead of writing past
    // the end.
    char line[160];
    for (const auto& l : report["levelRuns"]) {
        std::snprintf(line, sizeof line, "level %3d: won %d of %zu, princess health left %.1f on average\n",
                      l["level"].get<int>(), l["wins"].get<int>(), l["results"].size(),
                      l["meanPrincessHealth"].get<double>());
        out += line;
    }
    const auto& c = report["campaign"];
    std::snprintf(line, sizeof line, "campaign: %s level %d after %d retries\n",
                  c["finished"].get<bool>() ? "won every level up to" : "stopped at", c["reachedLevel"].get<int>(),
                  c["retries"].get<int>());
    out += line;
    // Appended as a string and not through `line`, because the reason can carry a script error of
    // any length.
    if (!c["stoppedBecause"].is_null()) out += "campaign stopped: " + c["stoppedBecause"].get<std::string>() + "\n";
    const auto& t = report["timing"];
    std::snprintf(line, sizeof line, "%d fights, %.0f frames a fight, %.3f s a fight, %.1f s in all (%.1f s of processor time)\n",
                  t["fights"].get<int>(), t["framesPerFight"].get<double>(), t["secondsPerFight"].get<double>(),
                  t["seconds"].get<double>(), t["cpuSeconds"].get<double>());
    out += line;
    return out;
}

}  // namespace mk::app::autoplay
