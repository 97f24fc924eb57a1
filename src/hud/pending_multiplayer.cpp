// Until the room service's own implementation of the multiplayer front end is merged, the few of its
// calls that the HUD makes (the participant list) answer as offline: no room, no participants.
// Delete this file when platform/multiplayer.cpp arrives.

#include "engine/core/world.h"
#include "platform/multiplayer.h"

namespace ff {

struct Multiplayer::State {
  std::vector<Participant> participants;
};

Multiplayer::Multiplayer(eng::World& world) : WorldSystem(world), state_(std::make_unique<State>()) {}
Multiplayer::~Multiplayer() = default;

Multiplayer& Multiplayer::of(eng::World& world) { return world.ensureSystem<Multiplayer>(); }

const Participant* Multiplayer::participant(std::int32_t actor) const {
  for (const Participant& p : state_->participants)
    if (p.actor == actor) return &p;
  return nullptr;
}

void Multiplayer::beginFrame(float /*unscaledDt*/) {}
void Multiplayer::endFrame() {}
void Multiplayer::entityDestroyed(eng::Entity& /*entity*/) {}

}  // namespace ff
