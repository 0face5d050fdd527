// The coin animation's pool size: below 0 or past 1000 (each coin an object made at the start) is
// refused rather than read as none or allocated.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/game_types.h"
#include "platform/content.h"
#include "platform/content_rules.h"
#include "platform/engine.h"

namespace mk::game {
namespace {

TEST(CoinPoolRule, RefusesAPoolOutsideItsBoundsAndAcceptsAnEmptyOne) {
    RegisterGameTypes();
    const struct {
        int pool;
        bool refused;
    } cases[] = {{-1, true}, {0, false}, {4, false}, {1000, false}, {1001, true}, {2000000000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pool);
        Engine engine;
        std::vector<ContentProblem> problems;
        const std::string scene = R"({"scene": "S", "objects": [{"components": [{"type": "CurrencyAnimationHandler",
            "CoinTotalCreation": )" + std::to_string(c.pool) + "}]}]}";
        auto content = ContentLibrary::LoadFiles(engine, {{"s.json", scene}}, problems);
        CheckContentRules(*content, problems);
        ASSERT_EQ(problems.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(problems[0].ToString(),
                      "s.json:/objects/0/components/0/CoinTotalCreation: field 'CoinTotalCreation' must be from 0 to "
                      "1000, not " + std::to_string(c.pool));
        }
    }
}

}  // namespace
}  // namespace mk::game
