// The game-over panel: showing the match's coins and settling them.

#include "match/game_over_panel.h"

#include <string>

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "match/game_manager.h"
#include "match/game_play.h"
#include "platform/number_effect.h"

namespace ff {

namespace {

const eng::ComponentRegistration<GameOverPanel> registration(
    "GameOverPanel", [](eng::TypeBuilder<GameOverPanel>& type) {
      type.field("earnedCoinTxt", &GameOverPanel::earnedCoinTxt)
          .field("coinTxt", &GameOverPanel::coinTxt)
          .op("CollectCoins", &GameOverPanel::CollectCoins)
          .op("CollectCoinsAfterAD", &GameOverPanel::CollectCoinsAfterAD);
    });

}  // namespace

GameOverPanel* GameOverPanel::Instance(eng::World& world) { return world.instance<GameOverPanel>(); }

void GameOverPanel::onEnable() {
  GamePlay* match = GamePlay::Instance(world());
  if (earnedCoinTxt && match) earnedCoinTxt->setText(std::to_string(match->earnedCoins));
  // The older panel is destroyed before this one is published, so Instance leads to the newest
  // panel afterwards; re-enabling the same panel skips the destruction.
  if (GameOverPanel* live = Instance(world()); live && live != this) world().destroy(*live);
  world().setInstance<GameOverPanel>(this);
  if (coinTxt && match) {
    // The stored balance still lacks this match's awards: starting at 100 and earning 30, the
    // labels read 100 and 30.
    const std::int32_t stored = match->GetOriginCoins();
    coinTxt->setText(std::to_string(stored));
    if (NumberEffect* counter = coinTxt->entity().get<NumberEffect>()) {
      counter->mark = stored;
      counter->num = stored;
    }
  }
  if (Game_Manager* state = Game_Manager::Instance(world())) state->gameOver = true;
}

void GameOverPanel::CollectCoins() {
  GamePlay* match = GamePlay::Instance(world());
  // Without a match the call leaves settled_ false, so a later press can still collect.
  if (!match || settled_) return;
  settled_ = true;
  match->SetPlayerCoins();
}

void GameOverPanel::CollectCoinsAfterAD() {
  GamePlay* match = GamePlay::Instance(world());
  if (!match || settled_) return;
  settled_ = true;
  // Coins already holds the earned coins once, so one more addition counts them twice: a start of
  // 100 with 30 earned gives 130 + 30 = 160.
  match->Coins = coinSum(match->Coins, match->earnedCoins);
  match->SetPlayerCoins();
}

}  // namespace ff
