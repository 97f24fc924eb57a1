#pragma once
// The match controller, one per match scene: the match's coin counters and their settlement, the weapon
// bar (which toggles this match offers, relaying the chosen weapon and the loss of all weapons to the
// local fighter), the jump button with its beam zones, the ammunition labels, the way back to the menu,
// and offline the spawn of the player and four named computer fighters. The part that control and
// combat read is declared by its base, MatchControls.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "combat/fighter_spawn.h"
#include "control/match_controls.h"
#include "engine/assets/template.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "match/crate.h"
#include "match/game_manager.h"
#include "platform/multiplayer.h"

namespace eng {
class Entity;
class Text;
class Toggle;
class ToggleGroup;
class World;
}  // namespace eng

namespace ff {

class Launcher_Rag;
class PlayerController;
class SimpleTouchController;

/// Computer fighters an offline match starts with.
inline constexpr int AI_FIGHTER_COUNT = 4;
/// Seconds after enabling at which the crate's weapons are handed out.
inline constexpr float SET_ITEMS_DELAY = 0.5f;
/// The menu's place in the build list: every return to the menu loads it.
inline constexpr int MENU_BUILD_INDEX = 1;

/// The weapon codes a match offers for a crate: the first crateItemCount(type) entries of `chestItems`.
/// A run that opened no crate (empty list) offers the Standard crate's items; a list shorter than the
/// count offers what it holds. Nothing for a type outside the four crates.
std::optional<ItemList> matchLoadout(CrateType type, const ItemList& chestItems);

/// The player properties that publish a crate's items to the room ("pwf", "pwe_1", ...): one entry per
/// item position the crate uses, each an item code. Nothing for a type outside the four crates; a
/// position the list does not hold is left out.
std::optional<PlayerProperties> loadoutProperties(CrateType type, const ItemList& chestItems);

/// `balance` + `coins` held to the coin range: a balance near the top stays at the top instead of
/// wrapping to a negative one that settlement would store.
std::int32_t coinSum(std::int32_t balance, std::int32_t coins);

/// What the local player did in a match, for the game-over panel's summary.
struct MatchTally {
  std::int32_t kills = 0;
  std::int32_t hits = 0;
  /// Game seconds from the match's start to the local player's death (or until now while alive).
  float secondsAlive = 0.0f;
  std::int32_t coins = 0;
};

class GamePlay final : public MatchControls {
 public:
  /// The live match controller of `world`, or nullptr. Published when the controller is created; a
  /// later one replaces it.
  static GamePlay* Instance(eng::World& world);

  /// Coin popup, shown at every coin award.
  eng::Ref<eng::Entity> boneScoreObj;
  /// The offline player's fighter template.
  eng::TemplateRef playerPrefab;
  /// The running balance: the stored balance at match start plus every award.
  std::int32_t Coins = 0;
  /// Coins awarded in this match.
  std::int32_t earnedCoins = 0;
  /// The weapon bar: its children, in child order, are the toggles of weapon slots 0, 1, ...
  eng::Ref<eng::ToggleGroup> toggleGroup;
  /// Single toggles of the bar; nothing reads them.
  eng::Ref<eng::Toggle> sword_toggle, tyreiron_toggle, handgun_toggle, rifle_toggle, uzi_toggle, grenade_toggle,
      shotgun_toggle, rocketlauncher_toggle;
  /// Ammunition labels of slots 2 to 7.
  eng::Ref<eng::Text> handgun_txt, rifle_txt, uzi_txt, grenade_txt, shotgun_txt, rocketlauncher_txt;
  /// The match screen's coin label; shows the stored balance from the match start and at settlement.
  eng::Ref<eng::Text> CoinTxt;
  /// Not read.
  eng::Ref<eng::Entity> boneBonus;
  /// Not read: an offline match always starts with AI_FIGHTER_COUNT computer fighters.
  std::int32_t aiNum = 8;
  /// Set once the player asked to return to the menu; read when the connection drops.
  bool backToMenu = false;
  /// The controller's own crate and items, read only when publishing the loadout to the room (the
  /// crates' lists themselves are the game state's).
  CrateType selectedType = CrateType::Standard;
  ItemList chestItems;
  /// Entities carrying a BeamAction; the jump button tests whether the fighter stands inside one.
  std::vector<eng::Ref<eng::Entity>> beams;
  /// Number of coin awards in this match.
  std::int32_t num = 0;

  /// Jump button pressed: clears the local fighter's blueEntered, sets it again when the fighter's centre
  /// object lies strictly inside a beam zone (first beam in order that holds it), then sets jumpClicked.
  void JumpClickedDown() override;
  /// Jump button released: clears jumpClicked.
  void JumpClickedUp() override;
  /// Adds `coins` to Coins and earnedCoins, shows the coin popup and counts the award in num (and the
  /// game state's num).
  void AddCoins(std::int32_t coins) override;
  /// The stored balance ("PlayerCoin"), 0 when none is stored.
  std::int32_t GetOriginCoins();
  /// Relays the weapon bar to the local fighter, one selection per toggle in slot order: offline
  /// directly, online as "RPC_SelectWeapon" when this participant owns the fighter.
  void WeaponSelect();
  void WeaponDisable(eng::Entity* player) override;
  /// Weapon keys and cycling: turn on the toggle of a slot the bar shows, once the crate's items are
  /// handed out; its change relays the choice as WeaponSelect does.
  bool ChooseWeapon(std::int32_t slot) override;
  void CycleWeapon(std::int32_t step) override;
  /// Counts a hit (and a kill) when `attacker` is the local player's fighter.
  void RecordHit(const eng::Entity* attacker, bool killed) override;
  /// The local player's kills and hits, time alive and coins earned in this match.
  MatchTally tally() const;
  /// Settlement of the match's earned coins: settleCoins(earnedCoins).
  void SetPlayerCoins();
  /// Adds `coins` to the stored balance in one change of the store (changeCoins), hands the balance
  /// before and after to the game state, sets Coins to what the store kept and goes back to the menu.
  /// A change the store did not keep is logged, counted in the CoinLedger and told in the menu; one it
  /// could not make at all stays in the match, for the caller to offer again (`retry`: this is that).
  CoinResult settleCoins(std::int32_t coins, bool retry = false);
  /// Online: leaves the room (the menu loads once it is left). Offline: loads the menu.
  void BackToMenu();
  /// Hands out the crate's weapons: shows the weapon bar (hidden until then) with the toggles of the
  /// match's loadout, hides the others, and turns on and selects the lowest one shown. Offline it runs
  /// as soon as the player is spawned, online SET_ITEMS_DELAY after enabling.
  void SetItems();
  /// Offline start: the player and AI_FIGHTER_COUNT computer fighters, each on its own spawn point by
  /// the spawn rule (combat/fighter_spawn.h).
  void SpawnAIEnemies();
  /// A name drawn by drawFighterName (match/fighter_names.h).
  std::string GenerateRandomName();
  /// `fighter` becomes this device's player: the local player, followed by the camera. Nothing for an
  /// entity without a PlayerController.
  void adoptLocalPlayer(eng::Entity* fighter);
  /// Online: publishes the controller's own crate items as this participant's player properties.
  void SetPlayerFromRoom();
  /// The room was left: loads the menu.
  void PlayerLeftRoomEvent();
  /// Hide the coin and bonus popups (targets for bindings in the scene).
  void HideScore();
  void HideBonus();

 protected:
  void awake() override;
  /// Hands out the crate's weapons SET_ITEMS_DELAY later and listens to the launcher's left-room event.
  void onEnable() override;
  /// Stops listening to the launcher's left-room event.
  void onDisable() override;
  void start() override;
  /// The ammunition labels follow the local fighter's weapons.
  void update() override;

 private:
  eng::Routine setItemsLater();
  void hideWeaponBar();
  /// Listens to the live launcher's left-room event, once.
  void listenToLauncher();
  /// The local player's counts, the game time the match started at and the time of the player's death.
  std::int32_t kills_ = 0;
  std::int32_t hits_ = 0;
  double startedAt_ = 0.0;
  std::optional<double> diedAt_;
  /// The launcher whose left-room event this controller listens to, and the listener's id.
  eng::Ref<Launcher_Rag> leftRoomSource_;
  int leftRoomListener_ = 0;
  /// SetItems has run: until then the bar is hidden and offers no weapon to the keys.
  bool itemsSet_ = false;
};

}  // namespace ff
