/*
 * Runs the whole autoplay command: a campaign from level 1 on one store, then the repeated seeded
 * runs of each asked level, then the JSON report. PlayCampaign fills `starts` with the stored
 * progress at the start of each level it reaches, and StartOf turns that map into the starting
 * store for PlayRuns. The two phases use separate sessions, one after the other, and add their
 * fights to the same Timing. The order matters: the runs need the campaign's snapshots, and the
 * report needs both results and the finished clocks.
 */
#include "app/autoplay.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>

#include "app/autoplay_level.h"
#include "app/autoplay_report.h"
#include "flow/game_manager.h"
#include "platform/engine.h"
#include "platform/store.h"

namespace mk::app {

namespace {

using autoplay::CampaignResult;
using autoplay::LevelPlayOptions;
using autoplay::LevelResult;
using autoplay::LevelRuns;
using autoplay::Timing;
using StoreSnapshot = std::vector<StoreEntry>;

constexpr int kMaxLevel = 1000;
constexpr int kMaxRuns = 100;

// The store is emptied first because setting keys alone would leave behind those the snapshot
// lacks, such as progress written by the previous run. Entries hold an int32_t or a string;
// std::get throws on anything else.
void Restore(KeyValueStore& store, const StoreSnapshot& snapshot) {
    store.DeleteAll();
    for (const StoreEntry& e : snapshot) {
        if (const auto* i = std::get_if<int32_t>(&e.value)) store.SetInt(e.key, *i);
        else store.SetString(e.key, std::get<std::string>(e.value));
    }
}

// Levels that ended before a fight frame ran are left out, so they don't drag down the per-fight
// averages.
void Count(Timing& timing, const LevelResult& r) {
    if (r.fightFrames == 0) return;
    ++timing.fights;
    timing.fightFrames += r.fightFrames;
    timing.fightSeconds += r.fightSeconds;
}

// Level 1 onward on one store: after a win the shop, then NEXT; after a loss the shop, then
// RETRY, at most kAutoplayRetriesPerLevel times a level. `starts` gets the progress stored when
// each level began for the first time (before its first frame).
CampaignResult PlayCampaign(GameSession& session, int lastLevel, uint32_t seed, std::map<int, StoreSnapshot>& starts,
                            Timing& timing) {
    CampaignResult campaign;
    Engine& engine = session.engine();
    // The store, the random seed and the static retry counter are all reset before the scene
    // loads, so nothing from earlier play reaches level 1.
    engine.store().DeleteAll();
    engine.random().Seed(seed);
    game::GameManager::AttemptToRetry = 0;
    // Recorded before the scene is even loaded, so the map has an entry for level 1 even when the
    // campaign stops right away. StartOf depends on that.
    starts[1] = engine.store().Entries();
    if (!session.StartGameScene()) {
        campaign.stoppedBecause = "the game scene did not load";
        return campaign;
    }
    int attempt = 1;
    for (;;) {
        // Default options shop and then tap NEXT or RETRY, so when this returns without a problem
        // the next scene is already loaded and the loop need not start one.
        LevelResult r = autoplay::PlayLevel(engine, LevelPlayOptions{});
        r.seed = seed;
        r.attempt = attempt;
        Count(timing, r);
        // Stored before the checks below, so the attempt that stops the campaign is in the report
        // too.
        campaign.attempts.push_back(r);
        if (!r.problem.empty()) {
            campaign.stoppedBecause = "level " + std::to_string(r.level) + ": " + r.problem;
            return campaign;
        }
        if (!r.won) {
            // With 5 retries a level gets 6 attempts: the sixth loss raises `attempt` to 7, which
            // is above 6, and the message subtracts one again to say 6 times.
            if (++attempt > 1 + kAutoplayRetriesPerLevel) {
                campaign.stoppedBecause = "level " + std::to_string(r.level) + " was lost " +
                                          std::to_string(attempt - 1) + " times";
                return campaign;
            }
            continue;
        }
        attempt = 1;
        if (r.level >= lastLevel) {
            campaign.finished = true;
            return campaign;
        }
        campaign.reachedLevel = r.level + 1;
        // NEXT has loaded the next level but none of its frames has run, so this holds the
        // progress with the shop's purchases and before the new level changes anything.
        starts[r.level + 1] = engine.store().Entries();
    }
}

// The progress a level's runs start from: the campaign's when it began the level, else the
// furthest it got, moved on to the level.
StoreSnapshot StartOf(const std::map<int, StoreSnapshot>& starts, int level, int& from) {
    // upper_bound finds the first recorded level above `level`, so one step back gives the highest
    // one not above it. With levels 1 to 3 recorded and 7 asked for, it steps back from the end to
    // 3 and `from` becomes 3. `level` must be at least 1.
    auto it = starts.upper_bound(level);
    --it;  // starts always holds level 1
    from = it->first;
    if (from == level) return it->second;
    StoreSnapshot s = it->second;
    // Only the two level keys move on; coins, towers and the rest stay as they were at level
    // `from`. A key missing from the snapshot is appended, so the level is set either way.
    for (const char* key : {"Level", "LevelsIndex"}) {
        bool found = false;
        for (StoreEntry& e : s)
            if (e.key == key) {
                e.value = int32_t(level);
                found = true;
            }
        if (!found) s.push_back({key, int32_t(level)});
    }
    return s;
}

// Plays each asked level `runs` times from one fixed start. With zero runs a level still gets its
// entry, with an empty list.
std::vector<LevelRuns> PlayRuns(GameSession& session, const AutoplayOptions& options,
                                const std::map<int, StoreSnapshot>& starts, Timing& timing) {
    std::vector<LevelRuns> out;
    Engine& engine = session.engine();
    for (int level = options.firstLevel; level <= options.lastLevel; ++level) {
        LevelRuns runs;
        runs.level = level;
        const StoreSnapshot start = StartOf(starts, level, runs.storeFrom);
        for (int i = 0; i < options.runs; ++i) {
            // The same seeds serve every level. The sum is unsigned, so past 4294967295 it goes on
            // from 0.
            const uint32_t seed = options.seed + static_cast<uint32_t>(i);
            // All three resets come before the scene loads and are repeated for each run, so runs
            // of a level differ in their seed and not in what the run before left behind.
            Restore(engine.store(), start);
            engine.random().Seed(seed);
            game::GameManager::AttemptToRetry = 0;
            LevelResult r;
            if (session.StartGameScene()) {
                // No shop and no NEXT or RETRY: the next run restores the store and starts the
                // scene itself, so both would be wasted.
                r = autoplay::PlayLevel(engine, LevelPlayOptions{false, false});
            } else {
                // PlayLevel did not run to fill in the level, so it is set here. The failed run
                // stays in the list and counts as not won.
                r.level = level;
                r.problem = "the game scene did not load";
            }
            r.seed = seed;
            Count(timing, r);
            runs.runs.push_back(r);
        }
        out.push_back(std::move(runs));
    }
    return out;
}

// Returns null after printing the problems when the session can't start, which RunAutoplay turns
// into exit code 1.
std::unique_ptr<GameSession> QuietSession(SessionOptions options) {
    options.echoLog = false;
    options.startScene = kGameScene;
    auto session = std::make_unique<GameSession>(options);
    if (!session->ok()) {
        PrintProblems(*session);
        return nullptr;
    }
    // Nothing reads the log here, and a long campaign would keep every line of it.
    session->engine().log().SetCapture(false);
    return session;
}

// "A-B" or "A": levels from 1 to kMaxLevel, A not above B.
bool ParseLevels(const std::string& text, int& first, int& last) {
    // Splits at the first dash. "7" has none and gives 7 to 7; "1-2-3" leaves "2-3" as the second
    // half, which is refused for its dash.
    const auto dash = text.find('-');
    const std::string a = text.substr(0, dash);
    const std::string b = dash == std::string::npos ? a : text.substr(dash + 1);
    // Digits only, and at most four of them, so stoi can neither throw nor overflow.
    auto whole = [](const std::string& t, int& out) {
        if (t.empty() || t.size() > 4 || t.find_first_not_of("0123456789") != std::string::npos) return false;
        out = std::stoi(t);
        return true;
    };
    // `first` and `last` are written as each half parses, even if the range test then fails. A
    // caller that must keep its old values has to check with scratch variables first.
    return whole(a, first) && whole(b, last) && first >= 1 && first <= last && last <= kMaxLevel;
}

}  // namespace

// The options are bound by reference, so `options` must outlive the parsing of `command`. Each
// check returns an empty string to accept a value and a message to refuse it.
void AddAutoplayOptions(CLI::App& command, AutoplayOptions& options) {
    const std::string levelsAllowed =
        "a level range FIRST-LAST (or one level) with 1 <= FIRST <= LAST <= " + std::to_string(kMaxLevel);
    command
        .add_option_function<std::string>(
            "--levels",
            [&options](const std::string& text) { ParseLevels(text, options.firstLevel, options.lastLevel); },
            "Levels to play, e.g. 1-20 (default 1-20); the campaign plays from level 1 to the last")
        ->check(CLI::Validator(
            [levelsAllowed](std::string& text) {
                // Scratch values: the check only judges the text, and the option's callback parses
                // it again into the real options.
                int first = 0, last = 0;
                return ParseLevels(text, first, last) ? std::string() : "'" + text + "' is not " + levelsAllowed;
            },
            "A-B"));
    command.add_option("--runs", options.runs, "Runs of each level, seeds SEED to SEED+N-1 (default 5)")
        ->check(CLI::Validator(
            [](std::string& text) {
                int n = -1;
                // Three digits at most keep stoi in range before the comparison with kMaxRuns.
                // Zero is accepted and leaves just the campaign.
                const bool whole = !text.empty() && text.size() <= 3 && text.find_first_not_of("0123456789") == std::string::npos;
                if (whole) n = std::stoi(text);
                return whole && n <= kMaxRuns ? std::string()
                                              : "'" + text + "' is not a run count from 0 to " + std::to_string(kMaxRuns);
            },
            "INT"));
    command.add_option("--seed", options.seed, "First seed of the runs, and the campaign's seed (default 1)")
        ->check(CLI::Validator(
            [](std::string& text) {
                // Ten digits always fit stoull's 64 bits, so the limit can be tested after the
                // conversion: 4294967295 passes, 4294967296 is refused.
                const bool whole = !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string::npos;
                return whole && std::stoull(text) <= UINT32_MAX ? std::string()
                                                                 : "'" + text + "' is not a seed from 0 to 4294967295";
            },
            "INT"));
    command.add_option("--report", options.reportFile, "JSON file to write the report to (default: standard output)")
        ->check(CLI::Validator(
            [](std::string& text) {
                // An empty file name already means standard output in RunAutoplay, so an empty
                // value given by hand is refused instead of quietly taking that meaning.
                return text.empty() ? std::string("an empty value is not allowed (leave the option out for the default)")
                                    : std::string();
            },
            "FILE"));
}

// Returns 0 once the report is out, even if levels were lost or the campaign stopped early; 1
// means a session did not start or the file could not be written.
int RunAutoplay(const SessionOptions& sessionOptions, const AutoplayOptions& options) {
    const auto began = std::chrono::steady_clock::now();
    const std::clock_t cpuBegan = std::clock();
    Timing timing;
    SessionOptions campaignOptions = sessionOptions;
    campaignOptions.inMemoryStore = !sessionOptions.dataDir.has_value();
    std::unique_ptr<GameSession> campaignSession = QuietSession(campaignOptions);
    if (!campaignSession) return 1;
    std::map<int, StoreSnapshot> starts;
    const CampaignResult campaign = PlayCampaign(*campaignSession, options.lastLevel, options.seed, starts, timing);
    // The campaign's session ends before the next is created, since game state such as
    // GameManager::instance is static and shared. The snapshots live on in `starts`.
    campaignSession.reset();

    SessionOptions runOptions = sessionOptions;
    // The runs wipe their store again and again, so they get one in memory and leave the
    // campaign's data folder alone.
    runOptions.dataDir.reset();
    runOptions.inMemoryStore = true;
    std::unique_ptr<GameSession> runSession = QuietSession(runOptions);
    if (!runSession) return 1;
    const std::vector<LevelRuns> runs = PlayRuns(*runSession, options, starts, timing);
    timing.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    timing.cpuSeconds = static_cast<double>(std::clock() - cpuBegan) / CLOCKS_PER_SEC;

    const nlohmann::ordered_json report =
        autoplay::ReportOf(options.firstLevel, options.lastLevel, options.runs, options.seed, campaign, runs, timing);
    // With the replace handler, invalid UTF-8 in a string becomes a replacement character; the
    // default handler would throw and lose the report.
    const std::string text = report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // Only the JSON goes to standard output here, so it can be piped into a parser; the readable
    // summary is printed when the JSON goes to a file.
    if (options.reportFile.empty()) {
        std::cout << text << std::endl;
        return 0;
    }
    std::ofstream file(options.reportFile, std::ios::binary | std::ios::trunc);
    file << text << "\n";
    // Closing flushes the buffer, so the test after it catches a failed open, a failed write and a
    // failed flush alike.
    file.close();
    if (!file) {
        std::fprintf(stderr, "mergekeep: cannot write the report to %s\n", options.reportFile.c_str());
        return 1;
    }
    std::cout << autoplay::SummaryOf(report);
    return 0;
}

}  // namespace mk::app
