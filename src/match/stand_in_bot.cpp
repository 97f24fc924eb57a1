// A computer brain for a dropped player's fighter, and the state it is handed back with.

#include "match/stand_in_bot.h"

#include <algorithm>
#include <string>

#include "body/ragdoll_creature.h"
#include "combat/health.h"
#include "combat/sniper.h"
#include "control/ai_controller.h"
#include "control/match_controls.h"
#include "control/player_controller.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "platform/multiplayer.h"
#include "platform/network_view.h"

namespace ff {

namespace {

/// The computer fighters' own reach with a melee weapon.
constexpr float BOT_MELEE_RANGE = 1.6f;
/// Values before the rounds: hit points and the slot in hand.
constexpr std::size_t STATE_HEAD = 2;

/// The slot of the weapon the fighter holds out, -1 for none.
int slotInHand(const PlayerController& player) {
  // The lowest active slot wins: with slots 1 and 2 both active the result is 1. An empty weapon
  // reference is skipped, so a gap in the list does not end the search.
  for (std::size_t i = 0; i < player.Weapons.size(); ++i)
    if (const eng::Entity* w = player.Weapons[i].get(); w && w->activeSelf()) return static_cast<int>(i);
  return -1;
}

// The brain sits on the creature's centre object, not on the fighter's root. Both driveWithBot and
// stopBot find that object through here, so the brain is removed from where it was added. Null
// when there is no creature or its centre reference is empty.
eng::Entity* centreOf(eng::Entity& fighter) {
  RagdollCreature* creature = fighter.get<RagdollCreature>();
  return creature ? creature->centerObj.get() : nullptr;
}

}  // namespace

eng::Entity* fighterOf(eng::World& world, std::int32_t owner) {
  for (PlayerController* player : world.findAll<PlayerController>())
    if (const NetworkView* view = player->entity().get<NetworkView>(); view && view->owner == owner)
      return &player->entity();
  return nullptr;
}

// Reads only the aiCont flag, which driveWithBot sets and stopBot clears; it does not look for the
// AIController itself.
bool drivenByBot(const eng::Entity& fighter) {
  const RagdollCreature* creature = fighter.get<RagdollCreature>();
  return creature && creature->aiCont;
}

void driveWithBot(eng::Entity& fighter) {
  RagdollCreature* creature = fighter.get<RagdollCreature>();
  PlayerController* player = fighter.get<PlayerController>();
  eng::Entity* centre = centreOf(fighter);
  // Everything is checked before anything is added, so a fighter lacking a part stays as it was,
  // and one already driven does not get a second brain.
  if (!creature || !player || !centre || creature->aiCont) return;
  AIController& brain = centre->add<AIController>();
  brain.teamRule = AITeamRule::EveryoneAlone;
  brain.attackRange = BOT_MELEE_RANGE;
  brain.interact = player->interact;
  const NetworkView* view = fighter.get<NetworkView>();
  // The participant may be unknown here; the brain's name is then empty and the log line falls
  // back to the fighter's path.
  const Participant* p = view ? Multiplayer::of(fighter.world()).participant(view->owner) : nullptr;
  brain.AIName = p ? p->nickname : std::string();
  // Only the weapon in hand: a switch the brain made here would reach no one else.
  std::fill(brain.weapons.begin(), brain.weapons.end(), eng::Ref<eng::Entity>());
  // Whatever its own slot, the weapon goes to the brain's first one: with slot 2 in hand,
  // Weapons[2] becomes brain.weapons[0]. Empty hands leave the brain without a weapon.
  if (const int slot = slotInHand(*player); slot >= 0)
    brain.weapons[0] = player->Weapons[static_cast<std::size_t>(slot)];
  creature->aiCont = true;
  eng::log::info("stand-in: a computer brain fights on for " + (p ? p->nickname : fighter.path()));
}

void stopBot(eng::Entity& fighter) {
  RagdollCreature* creature = fighter.get<RagdollCreature>();
  if (!creature || !creature->aiCont) return;
  // Cleared before the centre is looked up, so the fighter counts as the player's again even if
  // the centre object is gone.
  creature->aiCont = false;
  if (eng::Entity* centre = centreOf(fighter))
    if (AIController* brain = centre->get<AIController>()) fighter.world().destroy(*brain);
}

// With 70 hit points, slot 1 in hand and three weapons of which only slot 1 is a gun, holding 12
// rounds, the result is {70, 1, -1, 12, -1}. Without health or player it is empty, which
// takeFighterState refuses by its size.
RpcArgs fighterState(eng::Entity& fighter) {
  const Health* health = fighter.get<Health>();
  const PlayerController* player = fighter.get<PlayerController>();
  if (!health || !player) return {};
  // The owner's word, which every game holds: never an estimate this game made before it drove the fighter.
  RpcArgs state{RpcArg(health->ownersValue()), RpcArg(static_cast<std::int32_t>(slotInHand(*player)))};
  for (const auto& weapon : player->Weapons) {
    const Sniper* gun = weapon ? weapon->get<Sniper>() : nullptr;
    state.emplace_back(gun ? gun->ammo_num : std::int32_t{-1});
  }
  return state;
}

bool takeFighterState(eng::Entity& fighter, const RpcArgs& state) {
  Health* health = fighter.get<Health>();
  PlayerController* player = fighter.get<PlayerController>();
  NetworkView* view = fighter.get<NetworkView>();
  // The size must match exactly: a fighter with three weapon slots takes five values, no more and
  // no fewer.
  if (!health || !player || !view || state.size() != STATE_HEAD + player->Weapons.size()) return false;
  std::int32_t hitPoints = 0, slot = 0;
  std::vector<std::int32_t> rounds(player->Weapons.size());
  if (!rpcArg(state, 0, hitPoints) || !rpcArg(state, 1, slot) || hitPoints > health->maxHealth || slot < -1 ||
      slot >= static_cast<std::int32_t>(player->Weapons.size()))
    return false;
  // The rounds are all read and checked before the first gun is changed, so a bad value in the
  // last slot cannot leave the earlier guns altered.
  for (std::size_t i = 0; i < rounds.size(); ++i)
    if (!rpcArg(state, STATE_HEAD + i, rounds[i]) || rounds[i] < -1) return false;
  for (std::size_t i = 0; i < rounds.size(); ++i)
    if (Sniper* gun = player->Weapons[i] ? player->Weapons[i]->get<Sniper>() : nullptr; gun && rounds[i] >= 0)
      gun->ammo_num = rounds[i];
  if (slot >= 0) view->RPC("RPC_SelectWeapon", true, slot);
  // Hit points below zero pass the check above and are sent as 0: -15 becomes 0.
  view->RPC("RPC_SetHealth", std::max<std::int32_t>(hitPoints, 0));
  if (hitPoints <= 0)
    if (MatchControls* match = MatchControls::Instance(fighter.world()); match && match->GameOverPanel)
      match->GameOverPanel->setActive(true);
  return true;
}

}  // namespace ff
