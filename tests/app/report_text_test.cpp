// Text from outside the game (stored strings and keys, log lines, script errors) may hold bytes
// that are not UTF-8; the report and the store's dump still come out as JSON, and the store
// keeps the bytes it was given.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "app/game_session.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/store.h"

namespace {

const std::string kReplacement = "\uFFFD";

TEST(ReportText, BytesThatAreNotUtf8ShowAsReplacementCharacters) {
    mk::Engine engine;
    engine.log().SetCapture(true);
    engine.store().SetString("Name", "Ann\xff");
    engine.store().SetString("Key\xfe", "x");
    engine.store().SetInt("Coins", 15);
    engine.log().Error("no scene named 'Lev\xe9l'");

    const auto report = nlohmann::json::parse(mk::app::BuildReport(engine, 0, {"line 2: 'Sh\xf6p' is not a step"}));
    EXPECT_EQ(report["store"]["Name"], "Ann" + kReplacement);
    EXPECT_EQ(report["store"]["Key" + kReplacement], "x");
    EXPECT_EQ(report["store"]["Coins"], 15);
    EXPECT_EQ(report["log"].back(), "no scene named 'Lev" + kReplacement + "l'");
    EXPECT_EQ(report["scriptErrors"], nlohmann::json::array({"line 2: 'Sh" + kReplacement + "p' is not a step"}));

    const auto dumped = nlohmann::json::parse(mk::app::DumpStore(engine.store()));
    EXPECT_EQ(dumped, report["store"]);
    EXPECT_EQ(engine.store().GetString("Name"), "Ann\xff");  // the stored bytes are not touched
}

}  // namespace
