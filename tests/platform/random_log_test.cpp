// The small services of the engine: the seedable random source, the log that tests read, and
// the vibration motor that headless runs only record.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/random.h"
#include "platform/reflect.h"

namespace {

// Draws n integers from r, which is passed by reference so that every call moves its sequence on.
// The int32_t bounds select the integer form of Range, with b left out.
std::vector<int32_t> Ints(mk::Random& r, int32_t a, int32_t b, int n) {
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(r.Range(a, b));
    return out;
}

TEST(RandomSource, TheSameSeedGivesTheSameSequence) {
    mk::Random a(42), b(42), c(43);
    const auto first = Ints(a, 0, 1000, 50);
    EXPECT_EQ(first, Ints(b, 0, 1000, 50));
    // With fifty draws from a thousand values, two different sequences have practically no chance
    // of matching.
    EXPECT_NE(first, Ints(c, 0, 1000, 50));

    // Seeding again starts the sequence over, floats included.
    a.Seed(42);
    // By now a is fifty draws in, so this holds only if Seed discards the old position.
    EXPECT_EQ(Ints(a, 0, 1000, 50), first);
    a.Seed(7);
    // Here a has made twice as many draws as b; seeding both puts them level again. The float
    // bounds below select the other form of Range.
    b.Seed(7);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(a.Range(-3.0f, 3.0f), b.Range(-3.0f, 3.0f));

    // An engine's random source follows its seed.
    mk::EngineOptions options;
    options.seed = 42;
    mk::Engine e1(options), e2(options);
    const auto fromEngine = Ints(e1.random(), 0, 1000, 50);
    EXPECT_EQ(fromEngine, Ints(e2.random(), 0, 1000, 50));
    // Matching a bare Random(42) also means that building an engine uses up no draws.
    EXPECT_EQ(fromEngine, first);
}

TEST(RandomSource, IntegersStayInTheHalfOpenRangeAndCoverIt) {
    struct Case {
        int32_t from, to;
    };
    mk::Random r(5);
    for (const Case& c : {Case{0, 3}, Case{-2, 2}, Case{5, 6}, Case{10, 20}}) {
        SCOPED_TRACE(::testing::Message() << "[" << c.from << ", " << c.to << ")");
        std::set<int32_t> seen;
        // The widest range holds ten values, so 2000 draws practically cannot miss one.
        for (int i = 0; i < 2000; ++i) {
            const int32_t v = r.Range(c.from, c.to);
            ASSERT_GE(v, c.from);
            ASSERT_LT(v, c.to);
            seen.insert(v);
        }
        // The upper end is excluded: [-2, 2) must give exactly -2, -1, 0 and 1, four values.
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.to - c.from));
    }
    // An empty or reversed range gives its lower end.
    EXPECT_EQ(r.Range(4, 4), 4);
    EXPECT_EQ(r.Range(4, 1), 4);
}

TEST(RandomSource, FloatsStayInTheClosedRangeAndSpreadOverIt) {
    struct Case {
        float from, to;
    };
    mk::Random r(9);
    for (const Case& c : {Case{0, 1}, Case{-5, 5}, Case{2.5f, 2.75f}}) {
        SCOPED_TRACE(::testing::Message() << "[" << c.from << ", " << c.to << "]");
        // Each bound starts at the opposite end, so the first draw sets both.
        float lo = c.to, hi = c.from;
        for (int i = 0; i < 5000; ++i) {
            const float v = r.Range(c.from, c.to);
            ASSERT_GE(v, c.from);
            ASSERT_LE(v, c.to);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        const float width = c.to - c.from;
        // For 2.5 to 2.75 the width is 0.25, so some draw must fall below 2.5025 and another above
        // 2.7475.
        EXPECT_LT(lo, c.from + width * 0.01f);
        EXPECT_GT(hi, c.to - width * 0.01f);
    }
    EXPECT_EQ(r.Range(3.0f, 3.0f), 3.0f);
    const float v = r.Value();
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
}

TEST(GameLog, KeepsNormalAndErrorLinesInOrderForTests) {
    mk::Engine engine;  // quiet: its lines are captured, not echoed
    mk::Log& log = engine.log();
    log.Info("level 3 started");
    log.Error("cannot load scene 'Gamma'");
    log.Info("coins: 40");
    // Stops the test here if a line is absent, since the indexing below would run past the end.
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[1].level, mk::LogLevel::Error);
    EXPECT_EQ(log.Lines()[1].text, "cannot load scene 'Gamma'");
    EXPECT_EQ(log.Lines()[2].text, "coins: 40");

    // Contains looks for a part of the line, and a given level must match too.
    EXPECT_TRUE(log.Contains("level 3", mk::LogLevel::Info));
    EXPECT_FALSE(log.Contains("level 3", mk::LogLevel::Error));
    EXPECT_TRUE(log.Contains("Gamma", mk::LogLevel::Error));
    EXPECT_FALSE(log.Contains("Gamma", mk::LogLevel::Info));
    EXPECT_TRUE(log.Contains("coins"));
    EXPECT_FALSE(log.Contains("diamonds"));

    log.Clear();
    EXPECT_TRUE(log.Lines().empty());
    // The list was just cleared, so it stays empty only if the next line is dropped.
    log.SetCapture(false);
    log.Error("not kept");
    EXPECT_TRUE(log.Lines().empty());
    log.SetCapture(true);
    log.Error("kept");
    EXPECT_TRUE(log.Contains("kept", mk::LogLevel::Error));
}

TEST(Vibration, HeadlessRequestsAreRecordedInOrder) {
    mk::Engine engine;
    EXPECT_TRUE(engine.vibration().Requests().empty());
    engine.vibration().Vibrate(40);
    engine.vibration().Vibrate(250);
    EXPECT_EQ(engine.vibration().Requests(), (std::vector<int32_t>{40, 250}));
}

}  // namespace
