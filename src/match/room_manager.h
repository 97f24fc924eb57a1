#pragma once
// The room hook. Its presence is what makes a match online: every behaviour that differs online tests
// whether RoomManager::Instance(world) is alive, which lower layers ask through isOnline (online_match.h). It exists
// only in the online match scene; the room service that fills in its callbacks comes later, so for now it only
// publishes itself.

#include "engine/core/component.h"

namespace eng {
class World;
}

namespace ff {

class RoomManager : public eng::Component {
 public:
  /// The live room hook of `world`, or nullptr (offline).
  static RoomManager* Instance(eng::World& world);

 protected:
  /// Publishes itself; a second room hook destroys its own whole entity tree.
  void awake() override;
};

}  // namespace ff
