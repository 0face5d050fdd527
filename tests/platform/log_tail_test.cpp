// A long run's log keeps its latest lines only, so memory stays flat however long the game runs.
#include <gtest/gtest.h>

#include <string>

#include "platform/log.h"

namespace {

TEST(GameLogTail, KeepsTheLatestLinesAndCountsTheDroppedOnes) {
    mk::Log log;
    log.SetEcho(false);
    const size_t extra = 25;
    for (size_t i = 0; i < mk::Log::kKeptLines + extra; ++i) {
        if (i % 2 == 0) log.Info("line " + std::to_string(i));
        else log.Error("line " + std::to_string(i));
    }
    ASSERT_EQ(log.Lines().size(), mk::Log::kKeptLines);
    EXPECT_EQ(log.dropped(), extra);
    EXPECT_EQ(log.Lines().front().text, "line " + std::to_string(extra));
    EXPECT_EQ(log.Lines().front().level, mk::LogLevel::Error);  // line 25 was an error
    EXPECT_EQ(log.Lines().back().text, "line " + std::to_string(mk::Log::kKeptLines + extra - 1));
    EXPECT_FALSE(log.Contains("line 0"));
    EXPECT_TRUE(log.Contains("line 30", mk::LogLevel::Info));

    log.Clear();
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(log.dropped(), 0u);
}

}  // namespace
