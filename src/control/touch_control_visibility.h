#pragma once
// Shows the on-screen touch controls (the sticks and the jump button) to whoever plays by touch, and
// takes them off the screen for a desktop player, where they would only hide the fighters. They start
// shown. A touch shows them, and so does a mouse press on one of them while shown; keyboard, mouse or
// gamepad play hides them once `hideAfter` real seconds have passed since then, or at once when the
// controls were never used. Hidden controls neither draw nor take the pointer, so a click where one
// sits reaches the game; the controls stay active, so whatever operates them directly still does.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Entity;
class InputState;
class UiGraphic;
}  // namespace eng

namespace ff {

class TouchControlVisibility final : public eng::Component {
 public:
  /// The touch controls: every graphic below each of them shows and hides with them.
  std::vector<eng::Ref<eng::Entity>> controls;
  /// Real seconds of other play after the last use of the controls before they hide.
  float hideAfter = 3.0f;

  bool shown() const { return shown_; }

 protected:
  void update() override;

 private:
  /// A touch, or a mouse press that began on a shown control and is still held.
  bool controlsInUse(const eng::InputState& in);
  /// Keys, the mouse off the controls, the wheel or a gamepad did something this frame.
  bool desktopPlay(const eng::InputState& in) const;
  bool overControl(const eng::InputState& in) const;
  void show(bool on);

  struct Hidden {
    eng::Ref<eng::UiGraphic> graphic;
    bool raycastTarget = true;
  };
  std::vector<Hidden> hidden_;
  bool shown_ = true;
  bool used_ = false;
  bool mousePressOnControl_ = false;
  float lastUse_ = 0.0f;
};

}  // namespace ff
