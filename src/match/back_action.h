#pragma once
// What "back" (Escape, a gamepad's east button, or a button bound to Back) means in the scene that
// carries this component, in this order:
//   - the first shown close button (that of the open panel) is clicked, as a pointer would; when
//     something covers it (a video, a loading mask over the panel), nothing happens;
//   - while a busy screen is shown (a match loading), nothing happens;
//   - a match returns to the menu (GamePlay's BackToMenu), the menu ends the game (a clean quit
//     request to the app) where the platform lets the game end itself (not in a browser).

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

class BackAction final : public eng::Component {
 public:
  /// What back does when no panel is open.
  BackTarget target = BackTarget::Quit;
  /// The close buttons of the panels back closes, topmost panel first: the first one that is active,
  /// enabled and interactable is the one of the open panel.
  std::vector<eng::Ref<eng::Button>> closeButtons;
  /// While any of these is active (and no panel is open), back does nothing.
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
