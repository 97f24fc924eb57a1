/*
 * Decides each frame from the input whether the touch controls are on the screen. update asks
 * controlsInUse first, so using them wins over desktop play in the same frame; desktopPlay is only
 * asked afterwards and can only hide them. show carries out the change and keeps in hidden_ what
 * it needs to undo it.
 */
#include "control/touch_control_visibility.h"

#include <cmath>

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect.h"

namespace ff {

namespace {

const eng::ComponentRegistration<TouchControlVisibility> registration(
    "TouchControlVisibility", [](eng::TypeBuilder<TouchControlVisibility>& type) {
      type.field("controls", &TouchControlVisibility::controls)
          .field("hideAfter", &TouchControlVisibility::hideAfter, eng::Range::between(0.0, 600.0));
    });

/// Gamepad axis travel that counts as play (well above a resting stick's drift).
constexpr float PAD_AXIS_PLAY = 0.3f;

// Axes count in both directions, so -0.5 is play, while exactly 0.3 is not.
bool padPlay(const eng::GamepadState& g) {
  if (!g.connected) return false;
  for (bool held : g.held)
    if (held) return true;
  for (float axis : g.axes)
    if (std::fabs(axis) > PAD_AXIS_PLAY) return true;
  return false;
}

}  // namespace

void TouchControlVisibility::update() {
  const eng::InputState& in = world().input().state();
  const float now = world().clock().unscaledTime();
  if (controlsInUse(in)) {
    used_ = true;
    lastUse_ = now;
    show(true);
    return;
  }
  // Time alone hides nothing; desktop play must happen in this very frame. With the last use at 10
  // s and hideAfter 3, a key at 12 s changes nothing and one at 13 s hides the controls.
  if (shown_ && desktopPlay(in) && (!used_ || now - lastUse_ >= hideAfter)) show(false);
}

bool TouchControlVisibility::controlsInUse(const eng::InputState& in) {
  if (!in.touches().empty()) return true;
  // Decided once, at the press: a drag that slides off the control still counts as use, and one
  // that slides onto it does not.
  if (in.mousePressed(0)) mousePressOnControl_ = shown_ && overControl(in);
  if (!in.mouseHeld(0)) mousePressOnControl_ = false;
  return mousePressOnControl_;
}

bool TouchControlVisibility::desktopPlay(const eng::InputState& in) const {
  if (in.anyKeyPressed() || in.anyKeyHeld() || in.mouseWheel() != 0.0f) return true;
  // A left press that began on a shown control does not get here, because update has already
  // returned for it.
  for (int b = 0; b < eng::MOUSE_BUTTONS; ++b)
    if (in.mouseHeld(b)) return true;
  // Hovering over a shown control is a touch player's mouse on its way to it.
  if (in.mouseDelta().lengthSquared() > 0.0f && !(shown_ && overControl(in))) return true;
  for (const eng::GamepadState& g : in.gamepads())
    if (padPlay(g)) return true;
  return false;
}

bool TouchControlVisibility::overControl(const eng::InputState& in) const {
  if (!in.mousePresent()) return false;
  for (const eng::Ref<eng::Entity>& control : controls) {
    const eng::UiRect* rect = control ? control->get<eng::UiRect>() : nullptr;
    if (rect && rect->containsScreenPoint(in.mousePosition())) return true;
  }
  return false;
}

void TouchControlVisibility::show(bool on) {
  // Without this check a second hide would record raycastTarget as false for graphics already
  // hidden, and showing them again would leave them deaf to the pointer.
  if (on == shown_) return;
  shown_ = on;
  if (on) {
    for (const Hidden& h : hidden_)
      if (h.graphic) {
        h.graphic->visible = true;
        h.graphic->raycastTarget = h.raycastTarget;
      }
    hidden_.clear();
    return;
  }
  for (const eng::Ref<eng::Entity>& control : controls) {
    if (!control) continue;
    for (eng::UiGraphic* g : control->findAllInDescendants<eng::UiGraphic>(eng::Inactive::Include)) {
      // The flag is saved before it is cleared, so a graphic that did not take the pointer before
      // does not start to when shown again.
      hidden_.push_back({eng::Ref<eng::UiGraphic>(g), g->raycastTarget});
      g->visible = false;
      g->raycastTarget = false;
    }
  }
}

}  // namespace ff
