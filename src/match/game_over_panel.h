#pragma once
// The game-over panel's component, on the third child of the match's game-over panel entity: shows the
// coins earned in the match and the stored balance, and takes the coins home, as they are or counted
// twice after a rewarded video. Collecting is the only way a match's coins reach the stored balance; when
// the store cannot make the change at all, the coins wait on the panel (its "save failed" mask says so)
// until a retry stores them or the player gives them up and goes to the menu without them. It
// also sums the match up (kills, hits, time alive, coins), and its buttons take only a fresh press: while
// a pointer held as it opened (a finger on the attack stick) is down, they take nothing, so its release
// over one of them is no click.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Entity;
class Text;
class World;
}  // namespace eng

namespace ff {

class GamePlay;
struct MatchTally;

/// The summary line of a match: "Kills 2   Hits 14   Alive 1:23   Coins +40".
std::string matchSummaryText(const MatchTally& tally);

/// The child of the game-over panel entity that carries the GameOverPanel component.
inline constexpr int GAME_OVER_PANEL_CHILD = 2;

class GameOverPanel final : public eng::Component {
 public:
  /// The panel component shown last, or nullptr.
  static GameOverPanel* Instance(eng::World& world);

  /// The coins earned in this match.
  eng::Ref<eng::Text> earnedCoinTxt;
  /// The stored balance; carries a NumberEffect, set so that it does not count.
  eng::Ref<eng::Text> coinTxt;
  /// The match's summary line; optional.
  eng::Ref<eng::Text> summaryTxt;
  /// Shown while the match's coins wait for a store that could not take them, with the retry and give-up
  /// buttons; `saveFailedTxt` says how many wait. Both optional.
  eng::Ref<eng::Entity> saveFailed;
  eng::Ref<eng::Text> saveFailedTxt;

  /// Settles the match's coins (once per panel).
  void CollectCoins();
  /// Settles them with the earned coins counted twice (once per panel); called after a rewarded video.
  void CollectCoinsAfterAD();
  /// Stores the coins that wait again; nothing when none wait.
  void RetrySettlement();
  /// Gives the coins that wait up (the loss stays counted and is told in the menu) and goes to the menu.
  void GiveUpCoins();
  /// The match's coins were collected through this panel and the store kept them.
  bool settled() const { return settled_; }
  /// The coins collected that the store could not take yet; none when none wait.
  std::optional<std::int32_t> waitingCoins() const { return waiting_; }
  /// Whether the panel's buttons wait for a pointer held since the panel opened to be lifted.
  bool buttonsLocked() const { return locked_; }

 protected:
  /// Shows the coins, replaces an older live panel and marks the game state's gameOver.
  void onEnable() override;
  /// Frees the buttons once every pointer held at the opening is up (its release has been handled).
  void update() override;

 private:
  void setButtonsInteractable(bool on);
  /// Settles `coins` once per panel.
  void collect(GamePlay& match, std::int32_t coins);
  /// One attempt at storing `coins`; they wait when the store cannot make it.
  void settle(GamePlay& match, std::int32_t coins, bool retry);
  void showSaveFailed(bool on);

  bool collected_ = false;
  bool settled_ = false;
  std::optional<std::int32_t> waiting_;
  bool locked_ = false;
};

}  // namespace ff
