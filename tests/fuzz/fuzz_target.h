#pragma once
// One fuzz target: an entry point that takes any bytes and must neither crash, hang nor trip a
// sanitizer (refusing the input with a clear error is fine), the real files it starts from,
// and the mutations that know its input's form. fuzz_driver.cpp runs it (see README.md,
// "Fuzzing").
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace mk::fuzz {

using Rng = std::mt19937_64;

struct FuzzTarget {
    const char* name;
    // The real inputs the mutations start from.
    std::vector<std::string> (*seeds)();
    // Runs one input; returns a short word for how it went ("refused", "loaded", ...), counted
    // in the figures. A broken promise (not a crash, but e.g. lost data) calls Fail().
    std::string (*run)(const std::string& input);
    // Changes `input` in a way that knows its form; the driver mixes in plain byte mutations.
    void (*mutate)(std::string& input, Rng& rng);
};

// Each target's file defines this.
extern const FuzzTarget kTarget;

// Reports a broken promise of the code under test with the input that showed it, and aborts.
[[noreturn]] void Fail(const std::string& why);

// Byte-level mutations any input can take: flips, inserts, erases, copies, truncation.
void MutateBytes(std::string& input, Rng& rng);

inline size_t Pick(Rng& rng, size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng); }

}  // namespace mk::fuzz
