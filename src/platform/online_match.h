#pragma once
// Whether the running match is online. The match's room hook registers itself here when it comes to
// life, so every layer asks the same question the same way: is a live room hook in this world?

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/core/world_system.h"

namespace ff {

class OnlineMatch : public eng::WorldSystem {
 public:
  explicit OnlineMatch(eng::World& world) : WorldSystem(world) {}
  /// The live room hook of the online match; empty offline (also once the hook is destroyed).
  eng::Ref<eng::Component> roomHook;
};

/// True when `world` has a live room hook: the match is online.
inline bool isOnline(eng::World& world) {
  OnlineMatch* match = world.findSystem<OnlineMatch>();
  return match && match->roomHook;
}

}  // namespace ff
