/*
 * Turns button presses on devices without a player into players, and undoes that when the device
 * or the player goes away. update() handles removals first, then calls join() for each device that
 * pressed; join() makes the entity, assigns index and device, stores a slot and only then
 * notifies. Players depart through leave() or through forget(), which PlayerActions calls on
 * destruction. Both erase the slot before notifying, so whichever comes second finds no slot and
 * listeners hear of a departure once.
 */
#include "engine/input/player_joins.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/player_actions.h"

namespace eng {

namespace {

const ComponentRegistration<PlayerJoins> registration("PlayerJoins", [](TypeBuilder<PlayerJoins>& type) {
  type.field("playerTemplate", &PlayerJoins::playerTemplate)
      .field("actions", &PlayerJoins::actions)
      .field("joinControls", &PlayerJoins::joinControls)
      .field("maxPlayers", &PlayerJoins::maxPlayers)
      .field("joining", &PlayerJoins::joining)
      .field("destroyOnLeave", &PlayerJoins::destroyOnLeave);
});

}  // namespace

std::vector<Control> PlayerJoins::defaultJoinControls() {
  return {*parseControl("pad:start"), *parseControl("pad:south")};
}

void PlayerJoins::update() {
  Input* input = world().findSystem<Input>();
  if (!input) return;
  const InputState& state = input->state();
  // Runs before the joining test so that players can leave while joining is off, and so that a
  // freed place can be taken in the same frame.
  for (int device : state.gamepadsRemoved())
    if (PlayerActions* p = playerFor(device)) leave(*p);
  if (!joining) return;

  std::vector<int> candidates{KEYBOARD_MOUSE};
  for (int device : input->gamepads()) candidates.push_back(device);
  for (int device : candidates) {
    // Tested again for each device because every join raises the count: with a limit of 2 and one
    // player, two gamepads pressing together yield one join, and the earlier candidate wins.
    if (maxPlayers > 0 && playerCount() >= maxPlayers) return;
    if (playerFor(device)) continue;
    bool pressed = std::any_of(joinControls.begin(), joinControls.end(),
                               [&](const Control& c) { return controlPressed(c, state, device); });
    if (pressed) join(device);
  }
}

// Counts up from 0 until no living player has the index: with 0 and 2 taken it gives 1.
int PlayerJoins::freeIndex() const {
  int index = 0;
  auto taken = [&](int i) {
    return std::any_of(slots_.begin(), slots_.end(),
                       [i](const Slot& s) { return s.player && s.player->playerIndex() == i; });
  };
  while (taken(index)) ++index;
  return index;
}

PlayerActions* PlayerJoins::join(int device) {
  if (PlayerActions* existing = playerFor(device)) return existing;
  int index = freeIndex();
  Entity* root = nullptr;
  if (spawner_)
    root = spawner_(index, device);
  else if (playerTemplate)
    root = world().spawn(*playerTemplate, transform().position());
  else
    root = &world().create("Player " + std::to_string(index));
  if (!root) {
    log::warning("PlayerJoins on \"" + entity().path() + "\": no player entity was made for device " +
                 std::to_string(device) + "; the device stays unjoined");
    return nullptr;
  }
  // Inactive components are included so that a player that starts switched off is found and not
  // given a second PlayerActions.
  PlayerActions* player = root->findInDescendants<PlayerActions>(Inactive::Include);
  if (!player) player = &root->add<PlayerActions>();
  player->assign(index, device, this, actions ? actions.def.get() : nullptr);
  // Stored before notify(), so join listeners already find the player in players() and
  // playerFor().
  slots_.push_back({Ref<PlayerActions>(player), Ref<Entity>(root), device});
  notify(*player, true);
  return player;
}

void PlayerJoins::leave(PlayerActions& player) {
  auto it = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.player == &player; });
  if (it == slots_.end()) return;
  // Copied because the erase destroys the slot. A listener may destroy the entity during notify(),
  // hence the fresh get() before destroying it.
  Ref<Entity> root = it->root;
  slots_.erase(it);
  notify(player, false);
  if (destroyOnLeave)
    if (Entity* e = root.get()) world().destroy(*e);
}

// Matches by raw address because the player is in the middle of its own destruction, when the
// ordinary checked lookup cannot be relied on.
void PlayerJoins::forget(PlayerActions& player) {
  auto it =
      std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.player.rawUnchecked() == &player; });
  if (it == slots_.end()) return;
  slots_.erase(it);
  notify(player, false);
}

std::vector<PlayerActions*> PlayerJoins::players() const {
  std::vector<PlayerActions*> out;
  for (const Slot& s : slots_)
    if (PlayerActions* p = s.player.get()) out.push_back(p);
  return out;
}

PlayerActions* PlayerJoins::playerFor(int device) const {
  for (const Slot& s : slots_)
    if (s.device == device) return s.player.get();
  return nullptr;
}

int PlayerJoins::onJoined(std::function<void(PlayerActions&)> fn, const Component* owner) {
  return joined_.addListener(std::move(fn), owner ? owner->lifeToken() : nullptr);
}

int PlayerJoins::onLeft(std::function<void(PlayerActions&)> fn, const Component* owner) {
  return left_.addListener(std::move(fn), owner ? owner->lifeToken() : nullptr);
}

// Both events draw their ids from listenerIds_, so one id can be offered to both without removing
// a listener of the other.
void PlayerJoins::removeListener(int id) {
  joined_.removeListener(id);
  left_.removeListener(id);
}

void PlayerJoins::notify(PlayerActions& player, bool joined) {
  (joined ? joined_ : left_).invoke(player);
  // A player that leaves by being destroyed is still whole during this call.
  std::vector<Ref<Component>> targets;
  // Listeners are gathered as references before any is called, since a callback may destroy other
  // listeners; those gone by their turn are skipped.
  for (PlayerJoinListener* l : world().findAll<PlayerJoinListener>())
    if (auto* c = dynamic_cast<Component*>(l)) targets.emplace_back(c);
  for (auto& t : targets) {
    auto* l = dynamic_cast<PlayerJoinListener*>(t.get());
    if (!l) continue;
    if (joined)
      l->onPlayerJoined(player);
    else
      l->onPlayerLeft(player);
  }
}

}  // namespace eng
