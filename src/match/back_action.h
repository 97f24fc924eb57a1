#pragma once
// What "back" (Escape, a gamepad's east button, or a button bound to Back) means in the scene that
// carries this component: the first shown close button of an open panel is clicked; with no panel
// open, a match returns to the menu (GamePlay's BackToMenu) and the menu ends the game (a clean quit
// request to the app). While a busy screen is shown (a match loading), back does nothing.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/field_codec.h"
#include "engine/core/ref.h"

namespace eng {
class Button;
class Entity;
}  // namespace eng

namespace ff {

enum class BackTarget : std::uint8_t {
  Quit,  ///< the game ends
  Menu,  ///< the match returns to the menu
};

class BackAction : public eng::Component {
 public:
  /// What back does when no panel is open.
  BackTarget target = BackTarget::Quit;
  /// The close buttons of the panels back closes, topmost panel first: back clicks the first one that
  /// is active, enabled and interactable (the one of an open panel), as a pointer's click would.
  std::vector<eng::Ref<eng::Button>> closeButtons;
  /// While any of these is active, back does nothing.
  std::vector<eng::Ref<eng::Entity>> busy;

  /// Goes back one step.
  void Back();

 protected:
  /// Listens to the UI's back request (Escape, a gamepad's east button).
  void awake() override;
};

}  // namespace ff

template <>
struct eng::EnumNames<ff::BackTarget> {
  static constexpr std::pair<const char*, ff::BackTarget> values[] = {
      {"Quit", ff::BackTarget::Quit},
      {"Menu", ff::BackTarget::Menu},
  };
};
