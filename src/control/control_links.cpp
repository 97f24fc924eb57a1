// Fills the ragdoll's links with what the control layer owns: the match's sticks, the local player's
// held item, a computer fighter's enemy, the last attacker and the local player's bone-break award.

#include "body/body_links.h"
#include "control/ai_controller.h"
#include "control/held_item.h"
#include "control/match_controls.h"
#include "control/player_controller.h"
#include "control/simple_touch_controller.h"
#include "engine/core/entity.h"
#include "engine/core/system_registration.h"

namespace ff {
namespace {

// Taking a pointer to member lets one lookup serve both sticks. With no match controller or an
// empty stick reference the result is a zero vector, the same as a stick at rest.
eng::Vec2 stickOf(eng::World& world, eng::Ref<SimpleTouchController> MatchControls::*stick) {
  MatchControls* match = MatchControls::Instance(world);
  SimpleTouchController* controller = match ? (match->*stick).get() : nullptr;
  return controller ? controller->movementVector : eng::Vec2{};
}

class ControlLinks : public eng::WorldSystem {
 public:
  explicit ControlLinks(eng::World& world) : WorldSystem(world) {
    BodyLinks& links = bodyLinks(world);
    // The closures run long after this constructor, so they capture the world's address and look
    // up the match controller on each call; one that appears or is replaced later is picked up
    // without filling the links again.
    eng::World* w = &world;
    links.attackStick = [w] { return stickOf(*w, &MatchControls::AttackController); };
    links.moveStick = [w] { return stickOf(*w, &MatchControls::MoveController); };
    links.heldItemAimsWithStickAlways = [w] { return aimsWithStickAlways(*w, localPlayerHeldItem(*w)); };
    // Looks only on the centre entity itself; without an AIController there, or with an empty
    // enemy reference, the answer is null.
    links.computerEnemy = [](eng::Entity& centre) -> eng::Entity* {
      AIController* ai = centre.get<AIController>();
      return ai ? ai->enemy.get() : nullptr;
    };
    links.lastAttacker = [](eng::Entity& root) -> eng::Entity* {
      PlayerController* player = root.get<PlayerController>();
      return player ? player->targetEnemy.get() : nullptr;
    };
    // Pays nothing when there is no match controller or no local player.
    links.payLocalBoneBonus = [w] {
      MatchControls* match = MatchControls::Instance(*w);
      if (PlayerController* local = match ? match->localPlayer.get() : nullptr) local->GetBoneBonus();
    };
  }
};

const eng::SystemRegistration<ControlLinks> registration(eng::SystemRank::GAME);

}  // namespace
}  // namespace ff
