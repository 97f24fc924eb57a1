#include "match/game_play.h"

#include "body/ragdoll_creature.h"
#include "combat/beam_action.h"
#include "control/player_controller.h"
#include "control/simple_touch_controller.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"

namespace ff {

namespace {

const eng::ComponentRegistration<GamePlay> registration("GamePlay", [](eng::TypeBuilder<GamePlay>& type) {
  type.field("boneScoreObj", &GamePlay::boneScoreObj)
      .field("boneBonusObj", &GamePlay::boneBonusObj)
      .field("localPlayer", &GamePlay::localPlayer)
      .field("MoveController", &GamePlay::MoveController)
      .field("AttackController", &GamePlay::AttackController)
      .field("beams", &GamePlay::beams)
      .op("JumpClickedDown", &GamePlay::JumpClickedDown)
      .op("JumpClickedUp", &GamePlay::JumpClickedUp)
      .op("AddCoins", &GamePlay::AddCoins);
});

}  // namespace

namespace {
constexpr const char* PLAYER_COIN_KEY = "PlayerCoin";
}

GamePlay* GamePlay::Instance(eng::World& world) { return world.instance<GamePlay>(); }

void GamePlay::awake() {
  world().setInstance<GamePlay>(this);
  publish();
}

void GamePlay::start() {
  Coins = GetOriginCoins();
  earnedCoins = 0;
  num = 0;
}

std::int32_t GamePlay::GetOriginCoins() { return world().settings().getInt(PLAYER_COIN_KEY, 0); }

void GamePlay::JumpClickedDown() {
  RagdollCreature* creature = localPlayer ? localPlayer->entity().get<RagdollCreature>() : nullptr;
  if (creature) {
    creature->blueEntered = false;
    if (eng::Entity* centre = creature->centerObj.get()) {
      eng::Vec2 p = centre->transform().position().xy();
      for (const auto& beamEntity : beams) {
        BeamAction* beam = beamEntity ? beamEntity->get<BeamAction>() : nullptr;
        if (beam && beam->contains(p)) {
          creature->blueEntered = true;
          break;
        }
      }
    }
  }
  jumpClicked = true;
}

void GamePlay::JumpClickedUp() { jumpClicked = false; }

void GamePlay::AddCoins(std::int32_t coins) {
  Coins += coins;
  earnedCoins += coins;
  if (boneScoreObj) boneScoreObj->setActive(true);
  num += 1;
}

}  // namespace ff
