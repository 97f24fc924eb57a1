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

#include "engine/assets/template.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "match/crate.h"

namespace eng {
class Entity;
class Image;
class Random;
class Transform;
class UiRect;
class World;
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
/// Seconds the opening panel shows the drawn weapons before the match is started.
inline constexpr float REVEAL_SECONDS = 1.6f;
/// Name of the drawn picture's entity under a slot's icon.
inline constexpr const char* WEAPON_PICTURE_NAME = "Picture";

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

/// Draws the weapon of `weapon` (a weapon template) into `icon` as UI shapes, one per sprite of the
/// weapon, at `pixelsPerUnit` of the icon's units per world unit, laid flat and centred: a picture by the
/// game's own drawing, in the weapon's colours and proportions. Replaces an earlier picture. Returns the
/// picture's entity, or nullptr when the weapon draws nothing.
eng::Entity* drawWeaponPicture(eng::World& world, const eng::Template& weapon, eng::Entity& icon,
                               float pixelsPerUnit);

/// Shows the opening panel `opening`. True when it is one that starts the match once its reveal has
/// held; otherwise the caller starts it.
bool openCratePanel(eng::Entity* opening);
/// Starts the match through the live launcher (logged when there is none).
void connectLauncher(eng::World& world);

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
  /// (Opening panel) the weapon templates, slot k - 1 for item code k; each slot's "Icon" shows a
  /// picture of its weapon. At most CRATE_SLOT_COUNT.
  std::vector<eng::TemplateRef> weaponTemplates;
  /// (Opening panel) icon units per world unit of the weapon pictures, at most (a long weapon is drawn
  /// smaller, to fit its icon).
  float pictureScale = 320.0f;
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
  /// (Opening panel) reveals the drawn items and starts the match REVEAL_SECONDS later.
  void onEnable() override;
  /// (Opening panel) fills the loading bar.
  void update() override;

 private:
  /// Takes the coins `type` costs, storing `drawn` with them; false when the balance is too small or the
  /// store did not write.
  bool pay(Game_Manager& state, const ItemList& drawn);
  void reveal();
  void drawPicture(std::size_t slot, eng::Entity& slotEntity);
  eng::Routine startMatchAfterReveal();
};

}  // namespace ff
