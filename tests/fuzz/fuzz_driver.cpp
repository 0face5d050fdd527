// The fuzzing loop shared by every target: mutated copies of the target's real inputs, one
// after the other, until the time or the run count is up. The input being run is kept so that
// a crash, a sanitizer report, a hang or a broken promise leaves it behind in the crash folder
// (`<target>-crash-<hash>.bin`), where `--replay` runs it again.
//
//   <target> [--seconds S] [--runs N] [--seed N] [--timeout S] [--crash-dir DIR]
//            [--corpus DIR]... [--replay FILE|DIR]...
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/fuzz_target.h"

// Declared weak so the program links without a sanitizer runtime: the address is then null, and
// InstallCrashHandlers tests it before the call.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace fs = std::filesystem;

namespace mk::fuzz {

namespace {

using Clock = std::chrono::steady_clock;

// What the crash handlers need, set up before the first run.
const std::string* g_current = nullptr;
// A plain array filled by ParseOptions, so SaveCurrentInput can read it without touching the heap.
// A longer path is cut to 4095 characters.
char g_crashDir[4096] = ".";
// Atomic because the watchdog thread and the fuzzing thread can both reach SaveCurrentInput.
std::atomic<bool> g_saved{false};
// Start time of the input being run, or -1 between inputs, which tells the watchdog there is
// nothing to time.
std::atomic<int64_t> g_runStartedMs{-1};

// Taken from the steady clock, so a change of the system time can't look like a hang.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Writes the current input under a name made of its hash; only calls that are safe in a
// signal handler.
void SaveCurrentInput(const char* kind) {
    // The first caller wins, so a sanitizer report followed by an abort writes one file. The null
    // test comes first: a call with no input running must not use up the flag.
    if (g_current == nullptr || g_saved.exchange(true)) return;
    // Unsigned arithmetic wraps, and the result depends on the bytes alone. The same input with
    // the same kind therefore gets the same name and overwrites its earlier copy.
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : *g_current) hash = (hash ^ c) * 1099511628211ull;
    char name[4200];
    size_t n = 0;
    auto put = [&](const char* s) {
        while (*s != '\0' && n + 1 < sizeof name) name[n++] = *s++;
    };
    put(g_crashDir);
    put("/");
    put(kTarget.name);
    put("-");
    put(kind);
    put("-");
    // Sixteen hex digits, highest first, with leading zeros kept so that the names have equal
    // length.
    for (int shift = 60; shift >= 0; shift -= 4) name[n++] = "0123456789abcdef"[(hash >> shift) & 0xf];
    put(".bin");
    name[n] = '\0';
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        size_t done = 0;
        // write may take fewer bytes than asked, so the loop goes on from where it stopped. An
        // error ends it.
        while (done < g_current->size()) {
            const ssize_t w = write(fd, g_current->data() + done, g_current->size() - done);
            if (w <= 0) break;
            done += static_cast<size_t>(w);
        }
        close(fd);
    }
    const char* lead = "\nfuzz: the input is saved as ";
    (void)!write(2, lead, strlen(lead));
    (void)!write(2, name, n);
    (void)!write(2, "\n", 1);
}

void OnSanitizerDeath() { SaveCurrentInput("crash"); }

void OnSignal(int sig) {
    SaveCurrentInput("crash");
    // With the default action restored, raising the signal again ends the process with its real
    // signal status, which a calling script can see.
    signal(sig, SIG_DFL);
    raise(sig);
}

void InstallCrashHandlers() {
    if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(OnSanitizerDeath);
    // The sanitizers report memory faults themselves; an abort (a failed assertion, an
    // exception nobody caught) is ours to catch.
    signal(SIGABRT, OnSignal);
#if !defined(__SANITIZE_ADDRESS__)
    signal(SIGSEGV, OnSignal);
    signal(SIGBUS, OnSignal);
    signal(SIGFPE, OnSignal);
#endif
}

// A hang is an input that runs longer than the timeout: it is saved and the run ends.
void StartWatchdog(double timeoutSeconds) {
    // The timeout is captured by value because the detached thread outlives this call. It polls
    // every 200 ms, so a hang is noticed up to about that much late.
    std::thread([timeoutSeconds] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const int64_t started = g_runStartedMs.load();
            if (started >= 0 && NowMs() - started > static_cast<int64_t>(timeoutSeconds * 1000)) {
                std::fprintf(stderr, "\nfuzz %s: one input ran longer than %.0f s\n", kTarget.name, timeoutSeconds);
                SaveCurrentInput("hang");
                // _Exit runs no destructors or exit handlers, which matters while the main thread
                // is still stuck inside the input.
                std::_Exit(3);
            }
        }
    }).detach();
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A directory is searched recursively and any other path is returned as it is. Sorting removes the
// unspecified directory order, so corpus files take the same pool positions on each run.
std::vector<fs::path> FilesIn(const fs::path& where) {
    std::vector<fs::path> files;
    if (fs::is_directory(where)) {
        for (const auto& entry : fs::recursive_directory_iterator(where))
            if (entry.is_regular_file()) files.push_back(entry.path());
    } else {
        files.push_back(where);
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct Options {
    double seconds = 20;
    uint64_t runs = 0;  // 0: as many as the time allows
    uint64_t seed = 0;
    // Needed because 0 is a valid seed and can't stand for "not given".
    bool seedGiven = false;
    double timeout = 30;
    std::vector<fs::path> corpus;
    std::vector<fs::path> replay;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option takes a value, so a last word standing alone is refused before its name is
        // looked at.
        if (i + 1 >= argc) {
            std::cerr << "fuzz: " << arg << " needs a value\n";
            return false;
        }
        const std::string value = argv[++i];
        try {
            if (arg == "--seconds") o.seconds = std::stod(value);
            else if (arg == "--runs") o.runs = std::stoull(value);
            else if (arg == "--seed") o.seed = std::stoull(value), o.seedGiven = true;
            else if (arg == "--timeout") o.timeout = std::stod(value);
            else if (arg == "--crash-dir") std::snprintf(g_crashDir, sizeof g_crashDir, "%s", value.c_str());
            else if (arg == "--corpus") o.corpus.emplace_back(value);
            else if (arg == "--replay") o.replay.emplace_back(value);
            else {
                std::cerr << "fuzz: unknown option " << arg << "\n";
                return false;
            }
        } catch (const std::exception&) {
            std::cerr << "fuzz: " << arg << " " << value << " is not a number\n";
            return false;
        }
    }
    // Written as a negation so that NaN, which std::stod accepts, is refused too.
    if (!(o.seconds > 0) || !(o.timeout > 0)) {
        std::cerr << "fuzz: --seconds and --timeout must be above 0\n";
        return false;
    }
    return true;
}

// The map keeps words in alphabetical order, giving for example "parsed 3, with errors 2".
std::string Figures(const std::map<std::string, uint64_t>& outcomes) {
    std::string text;
    for (const auto& [word, count] : outcomes) text += (text.empty() ? "" : ", ") + word + " " + std::to_string(count);
    return text;
}

int Replay(const std::vector<fs::path>& where) {
    std::map<std::string, uint64_t> outcomes;
    uint64_t runs = 0;
    for (const auto& place : where)
        for (const auto& file : FilesIn(place)) {
            const std::string input = ReadFile(file);
            g_current = &input;
            g_saved = false;
            // Printed before the run, so if the input brings the process down, the last name shown
            // is the culprit.
            std::cerr << "fuzz " << kTarget.name << ": " << file.string() << "\n";
            g_runStartedMs = NowMs();
            ++outcomes[kTarget.run(input)];
            g_runStartedMs = -1;
            g_current = nullptr;
            ++runs;
        }
    std::cout << "fuzz " << kTarget.name << ": replayed " << runs << " inputs (" << Figures(outcomes)
              << "), no crash\n";
    return 0;
}

int Fuzz(const Options& o) {
    // The seed in use is printed at the end, so a random one can be passed back with --seed.
    const uint64_t seed = o.seedGiven ? o.seed : std::random_device{}();
    Rng rng(seed);
    std::vector<std::string> pool = kTarget.seeds();
    for (const auto& place : o.corpus)
        for (const auto& file : FilesIn(place)) pool.push_back(ReadFile(file));
    if (pool.empty()) {
        std::cerr << "fuzz " << kTarget.name << ": no seed input\n";
        return 2;
    }
    // Entries below this index are the starting inputs. With 10 of them and a full pool of 4000, a
    // replacement lands on 10 to 3999, so the originals stay available.
    const size_t seedCount = pool.size();
    constexpr size_t kMaxPool = 4000;
    constexpr size_t kMaxInput = 8u << 20;

    std::map<std::string, uint64_t> outcomes;
    const auto start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    double nextNote = 60;
    uint64_t runs = 0;
    std::string input;
    // The limits are checked between inputs only, so a slow input can overrun the time.
    while ((o.runs == 0 || runs < o.runs) && elapsed() < o.seconds) {
        input = pool[Pick(rng, pool.size())];
        const size_t steps = 1 + Pick(rng, 4);
        for (size_t s = 0; s < steps; ++s) {
            // Draws 0 to 6 of 10 go to the target's own mutation, about 70 percent of the steps.
            if (Pick(rng, 10) < 7) kTarget.mutate(input, rng);
            else MutateBytes(input, rng);
        }
        // Mutated inputs return to the pool and can grow each time round; this keeps each at 8 MiB
        // or less.
        if (input.size() > kMaxInput) input.resize(kMaxInput);

        // Set before the start time, so when the watchdog sees a running clock the input is
        // already in place.
        g_current = &input;
        g_runStartedMs = NowMs();
        ++outcomes[kTarget.run(input)];
        g_runStartedMs = -1;
        g_current = nullptr;
        ++runs;

        // Mutations of mutations reach further than those of the seeds alone.
        if (Pick(rng, 8) == 0) {
            if (pool.size() < kMaxPool) pool.push_back(input);
            else pool[seedCount + Pick(rng, pool.size() - seedCount)] = input;
        }
        if (elapsed() >= nextNote) {
            std::cerr << "fuzz " << kTarget.name << ": " << runs << " runs, " << static_cast<int>(elapsed()) << " s\n";
            nextNote += 60;
        }
    }
    std::cout << "fuzz " << kTarget.name << ": " << runs << " runs in " << static_cast<int>(elapsed())
              << " s, seed " << seed << " (" << Figures(outcomes) << "), no crash, hang or broken promise\n";
    return 0;
}

}  // namespace

// Called by a target from inside its run function, while the input is still registered. Exit code
// 4 tells a broken promise from a hang (3) and from bad options or no seeds (2).
void Fail(const std::string& why) {
    std::cerr << "\nfuzz " << kTarget.name << ": " << why << "\n";
    SaveCurrentInput("crash");
    std::_Exit(4);
}

// An empty input can only grow through the insert case; the others leave it empty.
void MutateBytes(std::string& input, Rng& rng) {
    static const unsigned char kInteresting[] = {0x00, 0xff, 0x7f, 0x80, 0xc3, '"', '{', '}', '[',
                                                 ']', ',', ':', '\\', '\n', '#', '-', '0', '9'};
    const size_t size = input.size();
    switch (Pick(rng, 7)) {
    case 0:  // flip a bit
        if (size > 0) input[Pick(rng, size)] ^= static_cast<char>(1u << Pick(rng, 8));
        break;
    case 1:  // a byte the parsers care about
        if (size > 0) input[Pick(rng, size)] = static_cast<char>(kInteresting[Pick(rng, std::size(kInteresting))]);
        break;
    case 2: {  // insert random bytes
        std::string bytes(1 + Pick(rng, 8), '\0');
        for (char& c : bytes) c = static_cast<char>(Pick(rng, 256));
        // Position size is allowed and appends.
        input.insert(Pick(rng, size + 1), bytes);
        break;
    }
    case 3:  // erase a run
        if (size > 0) {
            const size_t at = Pick(rng, size);
            // The length is bounded by what is left: with size 10 and at 7, it erases 1 to 3
            // bytes.
            input.erase(at, 1 + Pick(rng, std::min<size_t>(size - at, 64)));
        }
        break;
    case 4:  // copy a run elsewhere
        if (size > 0) {
            const size_t from = Pick(rng, size);
            // The run is copied out first, since the insert moves the bytes it came from.
            const std::string run = input.substr(from, 1 + Pick(rng, std::min<size_t>(size - from, 256)));
            input.insert(Pick(rng, input.size() + 1), run);
        }
        break;
    case 5:  // cut the end off
        input.resize(Pick(rng, size + 1));
        break;
    default:  // overwrite a run with one byte
        if (size > 0) {
            const size_t at = Pick(rng, size);
            const size_t len = 1 + Pick(rng, std::min<size_t>(size - at, 32));
            std::memset(input.data() + at, static_cast<int>(kInteresting[Pick(rng, std::size(kInteresting))]), len);
        }
        break;
    }
}

}  // namespace mk::fuzz

int main(int argc, char** argv) {
    using namespace mk::fuzz;
    Options options;
    // Options come first because the handlers need the crash folder and the watchdog needs the
    // timeout. Both must be in place before the first input runs.
    if (!ParseOptions(argc, argv, options)) return 2;
    InstallCrashHandlers();
    StartWatchdog(options.timeout);
    if (!options.replay.empty()) return Replay(options.replay);
    return Fuzz(options);
}
