#pragma once
// The launcher: starts the match once a crate is opened and paid. Only what the menu calls is here so
// far: the single instance and Connect, which marks that a start was asked for.

#include "engine/core/component.h"

namespace eng {
class World;
}

namespace ff {

class Launcher_Rag : public eng::Component {
 public:
  /// The live launcher of `world`, or nullptr.
  static Launcher_Rag* Instance(eng::World& world);

  /// Set by Connect: a match start was asked for.
  bool isConnecting = false;

  /// Starts the match for the crate just opened.
  void Connect();

 protected:
  /// Publishes itself as the world's launcher.
  void awake() override;
};

}  // namespace ff
