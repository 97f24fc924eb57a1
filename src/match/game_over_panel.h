#pragma once
// The game-over panel's component, on the third child of the match's game-over panel entity: shows the
// coins earned in the match and the stored balance, and takes the coins home, as they are or counted
// twice after a rewarded video. Collecting is the only way a match's coins reach the stored balance.

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Text;
class World;
}  // namespace eng

namespace ff {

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

  /// Settles the match's coins (once per panel).
  void CollectCoins();
  /// Settles them with the earned coins counted twice (once per panel); called after a rewarded video.
  void CollectCoinsAfterAD();
  /// The match's coins were collected through this panel.
  bool settled() const { return settled_; }

 protected:
  /// Shows the coins, replaces an older live panel and marks the game state's gameOver.
  void onEnable() override;

 private:
  bool settled_ = false;
};

}  // namespace ff
