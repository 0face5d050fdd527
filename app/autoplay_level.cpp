/*
 * Plays one loaded level from its first frame to its outcome, and optionally on through the shop
 * into the next scene. PlayLevel runs the stages in order: SetUpBoard, Fight, Shop, then NEXT or
 * RETRY. Input goes through Pointer as play-script lines, and its effect is judged by reading the
 * game again afterwards, because a script that ran without errors does not prove that the game
 * accepted the move. A stage that can't go on writes `problem` in the shared LevelResult, and an
 * empty `problem` is what lets the next stage start.
 */
#include "app/autoplay_level.h"

#include <chrono>
#include <set>
#include <nlohmann/json.hpp>

#include "app/autoplay_kills.h"
#include "app/autoplay_strategy.h"
#include "app/autoplay_view.h"
#include "app/game_session.h"
#include "app/play_script.h"
#include "flow/game_manager.h"
#include "platform/engine.h"

namespace mk::app::autoplay {

namespace {

using game::GameManager;

// The longest fight waited for, and the longest wait for the outcome dialog after it began.
constexpr uint64_t kFightFrameCap = 240 * 60;
// Also the limit handed to the script runner for each set of pointer lines.
constexpr uint64_t kDialogFrameCap = 10 * 60;
// More moves than any board takes; a level that asks for more is stuck.
constexpr int kMoveCap = 200;
// Counts tries, not purchases: a tap that buys nothing uses one up as well.
constexpr int kPurchaseCap = 50;

// Pointer actions, written as play-script lines and run by the play-script runner, so the
// autoplayer's fingers are exactly a script's.
class Pointer {
public:
    explicit Pointer(Engine& engine) : engine_(engine) {}

    // Runs the lines to their end; false with the first error in `problem`.
    bool Do(const std::string& lines, std::string& problem) {
        std::vector<std::string> errors;
        const PlayScript script = PlayScript::Parse(lines, errors);
        if (!errors.empty()) {
            problem = errors.front();
            return false;
        }
        ScriptRunner runner(engine_, script);
        runner.RunToEnd(kDialogFrameCap);
        // Added before the errors are looked at, so the frames of a failed script still count in
        // the level's total.
        frames_ += runner.framesRun();
        errors = runner.errors();
        if (errors.empty()) return true;
        // The lines are quoted in the message because they are built at run time and the error
        // alone may not show which move failed.
        problem = errors.front() + " (in: " + lines + ")";
        return false;
    }

    void Frame() {
        engine_.Frame();
        ++frames_;
    }
    uint64_t frames() const { return frames_; }

private:
    Engine& engine_;
    uint64_t frames_ = 0;
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Looked up anew on each call, since loading a scene replaces the manager; don't keep the pointer
// across NEXT or RETRY.
GameManager* Game() { return GameManager::instance.get(); }

bool AtOutcomeDialog() {
    const GameManager* gm = Game();
    return gm && (gm->gamestate == GameManager::GameState::LevelComplete ||
                  gm->gamestate == GameManager::GameState::GameOver);
}

int LiveTowerCount(const LevelView& v) { return static_cast<int>(v.towers.size()); }

bool HasTower(const LevelView& v, const std::string& kind, int level, const std::string& tile) {
    for (const TowerView& t : v.towers)
        if (t.kind == kind && t.level == level && t.tile == tile) return true;
    return false;
}

// A kind without a button counts as 0, so using up the last one reads as a drop from 1 to 0 even
// if its button disappears.
int HandCount(const LevelView& v, const std::string& kind) {
    for (const HandView& h : v.hand)
        if (h.kind == kind) return h.count;
    return 0;
}

// Returns -1 for a tile without a tower.
int LevelOnTile(const LevelView& v, const std::string& tile) {
    for (const TowerView& t : v.towers)
        if (t.tile == tile) return t.level;
    return -1;
}

// Places and merges until the strategy has nothing left to do; false when the board is stuck.
bool SetUpBoard(Pointer& pointer, Engine& engine, LevelResult& result) {
    // Remembers what the game turned down on this board, so that NextBoardMove can choose
    // something else instead of repeating the same move up to kMoveCap.
    Refusals refused;
    for (int move = 0; move < kMoveCap; ++move) {
        const LevelView before = ReadLevel(engine);
        const BoardMove m = NextBoardMove(before, refused);
        if (m.kind == BoardMove::Kind::None) return true;
        std::string lines;
        if (m.kind == BoardMove::Kind::Place) {
            lines = "drag ui " + m.towerKind + " Button -> object " + m.toTile + " offset 0 -80\nwait frames 2\n";
        } else {
            lines = "drag component TowerInfo where connectedTile == " + Quoted(m.fromTile) + " -> object " + m.toTile +
                    "\nwait frames 2\n";
        }
        if (!pointer.Do(lines, result.problem)) return false;
        const LevelView after = ReadLevel(engine);
        if (m.kind == BoardMove::Kind::Place) {
            // The hand count must fall by exactly one for the drop to count as a placement;
            // otherwise the tile is noted as refused.
            if (HandCount(after, m.towerKind) == HandCount(before, m.towerKind) - 1) {
                ++result.placed;
                ++result.towersPlaced[m.towerKind];
                // Dropped where the picture covered an equal level-0 tower: the two merged.
                if (LiveTowerCount(after) == LiveTowerCount(before)) ++result.merged;
            } else {
                refused.tiles.insert(m.toTile);
            }
        } else {
            // The level must come from the view before the drag. Two level-0 towers among five
            // merge well if four remain and a level-1 tower of that kind stands on the target
            // tile.
            const int level = LevelOnTile(before, m.toTile);
            if (LiveTowerCount(after) == LiveTowerCount(before) - 1 && HasTower(after, m.towerKind, level + 1, m.toTile))
                ++result.merged;
            else
                refused.merges.insert({m.fromTile, m.toTile});
        }
    }
    // Reached only when every pass made or tried a move; a board that settles returns from inside
    // the loop.
    result.problem = "the board took more than " + std::to_string(kMoveCap) + " moves";
    return false;
}

bool Fight(Pointer& pointer, Engine& engine, LevelResult& result) {
    if (!pointer.Do("tap ui ReadyButton\n", result.problem)) return false;
    if (!Game() || !Game()->isGameStart) {
        result.problem = "READY did not start the fight";
        return false;
    }
    KillWitness witness;
    // Begun after READY has taken effect and before the first counted frame, so the witness sees
    // the fight's own missiles and enemies.
    witness.Begin(engine);
    const auto start = std::chrono::steady_clock::now();
    // Ends at game over or at the frame cap, and the test below tells which. The message's seconds
    // take 60 frames as one.
    while (!Game()->isGameOver && result.fightFrames < kFightFrameCap) {
        witness.BeforeFrame();
        pointer.Frame();
        witness.AfterFrame();
        ++result.fightFrames;
    }
    // Wall-clock time around the whole loop, so the witness's own work is included.
    result.fightSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.killsByKind = witness.killsByKind();
    if (!Game()->isGameOver) {
        result.problem = "no outcome after " + std::to_string(kFightFrameCap / 60) + " seconds of fight";
        return false;
    }
    result.earned = Game()->totalLevelCurrency;
    // These frames count in the pointer's total but not in fightFrames, which ends where the
    // outcome begins.
    for (uint64_t f = 0; f < kDialogFrameCap && !AtOutcomeDialog(); ++f) pointer.Frame();
    if (!AtOutcomeDialog()) {
        result.problem = "the outcome dialog did not show";
        return false;
    }
    return true;
}

// Buys until the strategy returns a negative pick or the tries run out. `skipped` holds positions
// in the shop list, so it relies on ReadLevel listing the buttons in the same order each time.
void Shop(Pointer& pointer, Engine& engine, LevelResult& result) {
    std::set<int> skipped;
    for (int i = 0; i < kPurchaseCap; ++i) {
        const LevelView before = ReadLevel(engine);
        const int pick = NextPurchase(before, skipped);
        if (pick < 0) return;
        const std::string kind = before.shop[static_cast<size_t>(pick)].kind;
        // The script line picks a button by its number among the shown ones of a kind. If
        // positions 0 and 3 show the wanted kind and 3 is picked, the number is 1; hidden buttons
        // are not counted.
        int sameKindBefore = 0;  // shown buttons of that kind built earlier
        for (int j = 0; j < pick; ++j)
            if (before.shop[static_cast<size_t>(j)].visible && before.shop[static_cast<size_t>(j)].kind == kind)
                ++sameKindBefore;
        const std::string lines = "tap component TowerPurchaseButton where towerType == " + kind + " " +
                                  std::to_string(sameKindBefore) + "\nwait frames 1\n";
        // Kept apart from result.problem: a failed tap only rules out that button and must not
        // mark a level that was played to its end as failed.
        std::string problem;
        if (!pointer.Do(lines, problem)) {
            skipped.insert(pick);
            continue;
        }
        const LevelView after = ReadLevel(engine);
        // The price is measured, not read off the button: 40 coins before and 25 after give 15. If
        // the count did not drop, nothing was bought and the button is skipped from then on.
        const int paid = before.storedCoins - after.storedCoins;
        if (paid > 0) result.bought.push_back({kind, paid});
        else skipped.insert(pick);
    }
}

// Identifies the current GameManager, 0 if there is none, so PlayLevel can tell whether the scene
// was really loaded again.
uint64_t InstanceOfGame() {
    const GameManager* gm = Game();
    return gm ? gm->InstanceId() : 0;
}

}  // namespace

LevelResult PlayLevel(Engine& engine, const LevelPlayOptions& options) {
    LevelResult result;
    Pointer pointer(engine);
    pointer.Frame();  // the level builds itself on its first frame
    const LevelView start = ReadLevel(engine);
    result.level = start.level;
    result.coinsBefore = start.walletCoins;
    result.princessStartHealth = start.princessHealth;
    result.totalEnemies = static_cast<int>(start.enemies.size());
    for (const HandView& h : start.hand) result.handAtStart[h.kind] = h.count;
    // A board that settled with no tower placed is a problem too, since there would be nothing to
    // fight with. When SetUpBoard fails it has already set its own message.
    if (SetUpBoard(pointer, engine, result) && result.placed == 0) result.problem = "no tower could be placed";
    if (!result.problem.empty() || !Fight(pointer, engine, result)) {
        result.frames = pointer.frames();
        return result;
    }
    result.finished = true;
    // Taken before the shop and NEXT or RETRY, whose frames are not part of the level's count.
    result.frames = pointer.frames();
    const nlohmann::ordered_json report = ReportJson(engine, 0);
    result.won = report["outcome"]["state"] == "complete";
    result.kills = report["kills"].get<int>();
    // Replaces the number counted on the first frame, which remains only for levels that stop
    // before their outcome.
    result.totalEnemies = report["totalEnemies"].get<int>();
    const LevelView end = ReadLevel(engine);
    result.princessHealth = end.princessHealth;
    result.coinsAfter = end.storedCoins;
    if (options.shop) Shop(pointer, engine, result);
    // Read whether or not the shop ran, and before leaving; without shopping it repeats the coins
    // after the outcome.
    result.coinsAfterShop = ReadLevel(engine).storedCoins;
    if (!options.leave) return result;
    // The id must be taken before the tap: a new scene brings a new GameManager, so an unchanged
    // id means the button did nothing. That sets `problem`, which stops a campaign.
    const uint64_t before = InstanceOfGame();
    if (!pointer.Do(result.won ? "tap ui NextButton\n" : "tap ui RetryButton\n", result.problem)) return result;
    result.left = InstanceOfGame() != before;
    if (!result.left) result.problem = std::string(result.won ? "NEXT" : "RETRY") + " did not load the level";
    return result;
}

}  // namespace mk::app::autoplay
