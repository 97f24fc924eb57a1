// The game state's start-up.

#include "match/game_manager.h"

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "match/menu_link.h"
#include "match/stored_keys.h"

namespace ff {

namespace {

const eng::Range ITEM_CODE = eng::Range::between(1.0, 8.0);
const eng::Range COINS = eng::Range::between(-2147483648.0, 2147483647.0);

const eng::ComponentRegistration<Game_Manager> registration("Game_Manager", [](eng::TypeBuilder<Game_Manager>& type) {
  type.field("num", &Game_Manager::num, eng::Range::atLeast(0.0))
      .field("standardItems", &Game_Manager::standardItems, ITEM_CODE)
      .field("epicItems", &Game_Manager::epicItems, ITEM_CODE)
      .field("destructionItems", &Game_Manager::destructionItems, ITEM_CODE)
      .field("deathItems", &Game_Manager::deathItems, ITEM_CODE)
      .field("chestItems", &Game_Manager::chestItems, ITEM_CODE)
      .field("selectedType", &Game_Manager::selectedType)
      .field("originCoins", &Game_Manager::originCoins, COINS)
      .field("updatedCoins", &Game_Manager::updatedCoins, COINS)
      .field("ended", &Game_Manager::ended)
      .field("PlayerMode", &Game_Manager::PlayerMode, eng::Range::between(0.0, 1.0))
      .field("gameOver", &Game_Manager::gameOver);
});

}  // namespace

Game_Manager* Game_Manager::Instance(eng::World& world) { return world.instance<Game_Manager>(); }

void Game_Manager::awake() {
  if (Game_Manager* live = Instance(world()); live && live != this) {
    // Every return to the menu scene brings a copy; the first game state keeps all its values.
    duplicate_ = true;
    world().destroy(entity().rootEntity());
    return;
  }
  world().setInstance<Game_Manager>(this);
  publishState();
}

void Game_Manager::start() {
  if (duplicate_) return;
  ended = false;
  originCoins = world().settings().getInt(PLAYER_COIN_KEY, 0);
  PlayerMode = world().settings().getInt(PLAYER_MODE_KEY, 0);
  // The menu published itself at its creation, before this start-up: its mode toggles follow the stored
  // mode, and storing the toggles' state again copies it back into PlayerMode.
  if (MenuLink* menu = MenuLink::Instance(world())) menu->SetPlayerMode();
  updatedCoins = originCoins;
  world().keepAcrossScenes(entity().rootEntity());
  if (MenuLink* menu = MenuLink::Instance(world())) menu->SetCoins();
}

}  // namespace ff
