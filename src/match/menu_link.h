#pragma once
// The part of the menu (StartUI) that the game state and the launcher read and call: the online mode, the
// crate panel's loading bar, the mode toggles, the coin label and the notice of a failed online start.
// The menu derives from it, so these stay StartUI's fields and operations; the match reaches them through
// MenuLink::Instance without depending on the menu.

#include <string>

#include "engine/core/component.h"
#include "engine/core/world_system.h"

namespace eng {
class World;
}

namespace ff {

class MenuLink : public eng::Component {
 public:
  /// The live menu of `world`, or nullptr (no menu scene is shown).
  static MenuLink* Instance(eng::World& world);

  /// True while the multi-player toggle is on.
  bool onlineMode = false;
  /// Fill of the crate panel's loading bar, 0 to 1.
  float loadingTime = 0.0f;

  /// Refreshes the coin label from the game state (counts from originCoins up to updatedCoins).
  virtual void SetCoins() = 0;
  /// Reads the multi-player toggle into onlineMode and stores it as the player mode.
  virtual void SetOnlineMode() = 0;
  /// Turns on the toggle that matches the game state's PlayerMode, then SetOnlineMode.
  virtual void SetPlayerMode() = 0;
  /// An online start failed (no server, a lost connection, a full service): the menu closes the crate
  /// it was opening and tells the player `message`, with the way back to the menu.
  virtual void ShowConnectionProblem(const std::string& message) = 0;

 protected:
  /// Publishes this menu as the world's MenuLink.
  void publishMenu();
};

/// What the menu tells the player when it next opens: why an online match ended that the player did not
/// leave (a lost connection). Empty when there is nothing to say; the menu clears it once shown.
class MenuNotice : public eng::WorldSystem {
 public:
  explicit MenuNotice(eng::World& world) : WorldSystem(world) {}
  std::string text;
};

}  // namespace ff
