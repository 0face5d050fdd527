/*
 * Runs the shared opening of a level's end through the registry's managers, and wraps later steps
 * so that an exception becomes a log entry. A missing manager ends BeginOutcome with null, but
 * what ran before it stays done: without a wallet the game is already over and the coin animation
 * has started.
 */
#include "flow/outcome_sequence.h"

#include <exception>
#include <string>

#include "flow/game_currency_handler.h"
#include "flow/game_manager.h"
#include "flow/reference_manager.h"
#include "platform/engine.h"
#include "presentation/currency_animation_handler.h"

namespace mk::game {

GameManager* BeginOutcome(int32_t share) {
    ReferenceManager* registry = ReferenceManager::instance.get();
    GameManager* manager = registry ? registry->gameManager.get() : nullptr;
    if (!manager) return nullptr;
    manager->isGameOver = true;
    manager->OnGameOver();

    CurrencyAnimationHandler* coins = CurrencyAnimationHandler::instance.get();
    if (!coins) return nullptr;
    coins->RunGemAnimation(vec3(0.0f), vec3(0.0f), vec3(1.0f), vec3(1.0f));

    GameCurrencyHandler* wallet = registry->gameCurrencyHandler.get();
    if (!wallet) return nullptr;
    // Integer division drops the remainder: 25 earned at share 2 pays 12. share must not be 0.
    wallet->AddToCoins(manager->totalLevelCurrency / share);
    return manager;
}

void RunGuarded(Component& self, const char* sequenceName, const std::function<void()>& steps) {
    try {
        steps();
    } catch (const std::exception& e) {
        self.engine().log().Error(std::string(sequenceName) + " failed: " + e.what());
    } catch (...) {
        self.engine().log().Error(std::string(sequenceName) + " failed with an unknown error");
    }
}

}  // namespace mk::game
