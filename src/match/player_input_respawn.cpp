// A dead local player's removal.

#include "match/player_input_respawn.h"

#include "combat/health_system.h"
#include "control/interact.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/player_actions.h"
#include "engine/input/player_joins.h"

namespace ff {

namespace {

const eng::ComponentRegistration<PlayerInputRespawn> registration("PlayerInputRespawn",
                                                                  [](eng::TypeBuilder<PlayerInputRespawn>& type) {
                                                                    // Only healthSystem comes from data; heard_ and
                                                                    // listener_ are state of the running subscription.
                                                                    type.field("healthSystem",
                                                                               &PlayerInputRespawn::healthSystem);
                                                                  });

}  // namespace

// Subscribes to the deaths of the named system. With none named it warns and leaves heard_ empty,
// which makes the matching onDisable a no-op.
void PlayerInputRespawn::onEnable() {
  HealthSystem* deaths = healthSystem.get();
  if (!deaths) {
    eng::log::warning("PlayerInputRespawn on \"" + entity().path() +
                      "\": no healthSystem is named; dead local players stay in the scene");
    return;
  }
  // The system subscribed to is kept apart from healthSystem, so that onDisable unsubscribes from
  // this one even if the public field has been pointed elsewhere since.
  heard_.reset(deaths);
  listener_ = deaths->OnDeath.addListener([this](eng::Entity& dead) { OnPlayerInputDeath(dead); }, lifeToken());
}

void PlayerInputRespawn::onDisable() {
  if (HealthSystem* deaths = heard_.get()) deaths->OnDeath.removeListener(listener_);
  heard_.reset();
}

// Matches by entity identity, searching inactive joins too, and stops at the first hit so that one
// call starts at most one removal.
void PlayerInputRespawn::OnPlayerInputDeath(eng::Entity& dead) {
  for (eng::PlayerJoins* joins : world().findAll<eng::PlayerJoins>(eng::Inactive::Include))
    for (eng::PlayerActions* player : joins->players())
      if (&player->entity() == &dead) {
        startRoutine(removeLater(eng::Ref<eng::PlayerActions>(player)));
        return;
      }
}

// The Ref is taken by value because the coroutine outlives the call that started it; after the
// wait it is resolved again, as the player may be gone by then.
eng::Routine PlayerInputRespawn::removeLater(eng::Ref<eng::PlayerActions> player) {
  co_await eng::seconds(PLAYER_REMOVAL_DELAY);
  eng::PlayerActions* input = player.get();
  if (!input) co_return;  // it left meanwhile
  // Held items are let go first, so that they stay in the scene.
  for (Interact* hand : input->entity().findAllInDescendants<Interact>(eng::Inactive::Include)) hand->Reset();
  world().destroy(input->entity());
  world().destroy(*input);
}

}  // namespace ff
