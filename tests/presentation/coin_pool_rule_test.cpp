// The coin animation's content rule: a pool size below 0 is refused rather than read as none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/game_types.h"
#include "platform/content.h"
#include "platform/content_rules.h"
#include "platform/engine.h"

namespace mk::game {
namespace {

TEST(CoinPoolRule, RefusesANegativePoolAndAcceptsAnEmptyOne) {
    RegisterGameTypes();
    const struct {
        int pool;
        bool refused;
    } cases[] = {{-1, true}, {0, false}, {4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pool);
        Engine engine;
        std::vector<ContentProblem> problems;
        const std::string scene = R"({"scene": "S", "objects": [{"components": [{"type": "CurrencyAnimationHandler",
            "CoinTotalCreation": )" + std::to_string(c.pool) + "}]}]}";
        auto content = ContentLibrary::LoadFiles(engine, {{"s.json", scene}}, problems);
        ASSERT_TRUE(problems.empty()) << problems[0].ToString();
        CheckContentRules(*content, problems);
        ASSERT_EQ(problems.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(problems[0].ToString(),
                      "s.json:/objects/0/components/0/CoinTotalCreation: the coin pool cannot hold -1 coins; 0 or "
                      "more");
        }
    }
}

}  // namespace
}  // namespace mk::game
