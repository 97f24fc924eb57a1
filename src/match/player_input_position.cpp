// A joined local player's start position and limb colour.

#include "match/player_input_position.h"

#include <algorithm>

#include "body/ragdoll_creature.h"
#include "body/ragdoll_limb.h"
#include "combat/fighter_spawn.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/input/player_actions.h"
#include "engine/render/sprite_renderer.h"

namespace ff {

namespace {

const eng::ComponentRegistration<PlayerInputPosition> registration(
    "PlayerInputPosition", [](eng::TypeBuilder<PlayerInputPosition>& type) {
      // Colours are held to 0..1 per channel by their own reader.
      type.field("spawnPositions", &PlayerInputPosition::spawnPositions).field("colors", &PlayerInputPosition::colors);
    });

}  // namespace

void PlayerInputPosition::OnPlayerJoined(eng::PlayerActions& playerInput) {
  eng::Entity& obj = playerInput.entity();
  RagdollCreature* creature = obj.get<RagdollCreature>();
  // The transform is where a body is: before the next step the physics world moves every body on the
  // entity and below it to the entity's new place.
  if (const eng::Entity* spawn = pickSpawnPoint(world(), spawnPositions, false, SIZE_MAX, creature))
    obj.transform().setPosition(spawn->transform().position());
  if (!creature || colors.empty()) return;
  // The lowest free join index is every joined player's own, so is the colour it picks.
  const auto index = static_cast<std::size_t>(std::max(0, playerInput.playerIndex()));
  const eng::Color colour = colors[index % colors.size()];
  for (eng::SpriteRenderer* sprite : obj.findAllInDescendants<eng::SpriteRenderer>())
    if (sprite->entity().get<RagdollLimb>()) sprite->color = colour;
}

}  // namespace ff
