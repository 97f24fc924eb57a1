/*
 * Keeps a toggle's flag, checkmark and group membership in step. `group` is the group asked for
 * and `joined_` the one entered; syncGroup brings them together on enabling, in each late update
 * and before a flag change. Clicks and both setters go through set, which may refuse.
 */
#include "engine/ui/toggle.h"

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/ui/toggle_group.h"
#include "engine/ui/ui_graphic.h"

namespace eng {

namespace {

const ComponentRegistration<Toggle> registration("Toggle", [](TypeBuilder<Toggle>& type) {
  type.field("on", &Toggle::on)
      .field("group", &Toggle::group)
      .field("checkmark", &Toggle::checkmark)
      .field("onValueChanged", &Toggle::onValueChanged)
      .field("interactable", &Toggle::interactable)
      .field("navigable", &Toggle::navigable)
      .op("SetOn", &Toggle::setOn);
});

}  // namespace

int Toggle::addChangeListener(std::function<void(bool)> fn) { return changed_.addListener(std::move(fn)); }

void Toggle::removeChangeListener(int id) { changed_.removeListener(id); }

void Toggle::onPointerClick(const PointerEvent&) {
  if (interactable && isActiveAndEnabled()) setOn(!on);
}

void Toggle::onEnable() {
  syncGroup();
  showCheckmark();
}

void Toggle::onDisable() {
  // Also on the way to destruction, when the toggle still counts as active.
  if (ToggleGroup* g = joined_.get()) g->leave(*this);
  joined_.reset();
}

void Toggle::lateUpdate() {
  syncGroup();
  showCheckmark();
}

void Toggle::setGroup(ToggleGroup* g) {
  group.reset(g);
  syncGroup();
}

void Toggle::syncGroup() {
  // An inactive or dying toggle wants no group, so one comparison covers joining, moving and
  // leaving.
  ToggleGroup* want = isActiveAndEnabled() && !entity().isDestroying() ? group.get() : nullptr;
  ToggleGroup* now = joined_.get();
  if (want == now) return;
  if (now) now->leave(*this);
  if (want) want->join(*this);
  joined_.reset(want);
}

void Toggle::set(bool value, bool notify) {
  // `group` may have been assigned directly since the last late update; joining first makes
  // members() include this toggle.
  syncGroup();
  if (value == on) return;
  ToggleGroup* g = group.get();
  bool grouped = g && g->isActiveAndEnabled() && isActiveAndEnabled();
  // With only A on, turning A off is refused; if data left A and B both on, A may go off.
  if (!value && grouped && !g->allowNone) {
    bool another = false;
    for (Toggle* t : g->members()) another = another || (t != this && t->on);
    if (!another) return;  // the group keeps one on
  }
  on = value;
  showCheckmark();
  if (on && grouped) g->turnedOn(*this, notify);
  if (notify) changed();
}

void Toggle::changed() {
  // Copied because a binding may flip `on` again; listeners still get the value the bindings got.
  bool value = on;
  invokeAll(onValueChanged, OpArg{value});
  changed_.invoke(value);
}

void Toggle::showCheckmark() {
  if (UiGraphic* c = checkmark.get()) c->visible = on;
}

}  // namespace eng
