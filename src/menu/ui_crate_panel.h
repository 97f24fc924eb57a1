#pragma once
// A crate panel or the crate opening panel, told apart by whether loadBar is set. A crate panel opens its
// crate: it draws the crate's items, takes the price (nothing, a rewarded video, or coins), hands the
// items to the game state and starts the match through the launcher. The opening panel shows the drawn
// items when it is enabled and fills its loading bar each frame. A purchase refused for too few coins
// changes neither the balance nor the game state's items and crate.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "match/crate.h"

namespace eng {
class Entity;
class Image;
class Random;
class Transform;
class UiRect;
}  // namespace eng

namespace ff {

class Game_Manager;

/// Coins the Destruction and Death crates cost.
inline constexpr std::int32_t DESTRUCTION_CRATE_PRICE = 300;
inline constexpr std::int32_t DEATH_CRATE_PRICE = 2500;
/// Display slots of the opening panel: one per item code 1..8.
inline constexpr std::size_t CRATE_SLOT_COUNT = 8;
/// The online loading bar's caps before the connection and before the room (nearest floats).
inline constexpr float LOAD_CAP_CONNECTING = 1.0f / 3.0f;
inline constexpr float LOAD_CAP_JOINING = 2.0f / 3.0f;
/// The online bar grows by the frame time over these while connecting and while finding a room: it
/// crosses the first third in 10 s and the second in 3.3 s at most, then waits at the cap.
inline constexpr float LOAD_DIVISOR_CONNECTING = 30.0f;
inline constexpr float LOAD_DIVISOR_JOINING = 10.0f;

/// The coins `type` costs (0 for the free and the video crate); nothing for a value outside the four.
std::optional<std::int32_t> crateCoinPrice(CrateType type);

/// `count` distinct codes drawn from the bag `pool`: each draw picks an entry uniformly, then every copy
/// of the drawn code leaves the working copy. A pool with fewer distinct codes yields what it has.
ItemList drawDistinct(const ItemList& pool, std::size_t count, eng::Random& random);

/// The items `type` puts into the game state: Standard its first two entries in order, the others
/// distinct codes drawn from their lists (Epic 2, Destruction 3, Death 4).
ItemList crateDraw(CrateType type, const Game_Manager& state, eng::Random& random);

/// Makes `t` the first among its siblings, keeping the others' order. Nothing for a root or while the
/// parent is inactive (moving children about there would wake them).
void moveToFirstSibling(eng::Transform& t);

class UICratePanel final : public eng::Component {
 public:
  UICratePanel() : ChestItems(CRATE_SLOT_COUNT) {}

  /// (Crate panel) the opening panel shown once the crate is paid.
  eng::Ref<eng::Entity> CrateOpenPanel;
  /// (Opening panel) the loading bar; unset on crate panels.
  eng::Ref<eng::Image> loadBar;
  /// (Opening panel) progress of the current online phase, 0..1.
  float time = 0.0f;
  /// (Crate panel) which crate this panel opens.
  CrateType type = CrateType::Standard;
  /// (Opening panel) slot k - 1 shows item code k; at most CRATE_SLOT_COUNT.
  std::vector<eng::Ref<eng::Entity>> ChestItems;
  /// The three blocks laid out for the screen.
  eng::Ref<eng::UiRect> UI1;
  eng::Ref<eng::UiRect> UI2;
  eng::Ref<eng::UiRect> UI3;

  /// The open button: draw, pay, then show the opening panel and start the match (or ask for the video).
  void OpenGame();
  /// The close button: hides this panel.
  void ClosePanel();

 protected:
  /// Lays the three blocks out for the screen.
  void awake() override;
  /// (Opening panel) reveals the drawn items.
  void onEnable() override;
  /// (Opening panel) fills the loading bar.
  void update() override;

 private:
  /// Takes the coins `type` costs; false when the balance is too small or the store did not write.
  bool pay(Game_Manager& state);
  void reveal();
};

}  // namespace ff
