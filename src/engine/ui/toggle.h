#pragma once
// A switch that a click turns on or off. In a toggle group, turning one on turns the others off, and
// unless the group allows none, the last one that is on cannot be turned off. Only toggles that are
// enabled and active belong to their group.
//
// Every change of the flag calls the value bindings (with the flag as argument) and then the
// listeners; when a group turns toggles off for a new one, those hear it first.

#include <functional>

#include <vector>
#include "engine/core/event.h"

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/op_binding.h"
#include "engine/ui/pointer_event.h"

namespace eng {

class ToggleGroup;
class UiGraphic;

class Toggle final : public Component, public PointerListener {
 public:
  /// The flag as data sets it; at run time change it with setOn.
  bool on = false;
  /// The group as data sets it; at run time change it with setGroup.
  Ref<ToggleGroup> group;
  /// Shown while on, hidden while off.
  Ref<UiGraphic> checkmark;
  std::vector<OpBinding> onValueChanged;
  bool interactable = true;
  /// Whether arrows, sticks and the d-pad can move the focus onto it (see Button::navigable).
  bool navigable = true;

  bool isOn() const { return on; }
  /// Sets the flag, telling bindings and listeners when it changes (and honouring the group).
  void setOn(bool value) { set(value, true); }
  /// Sets the flag without telling anyone (the group still turns the others off, quietly).
  void setOnQuietly(bool value) { set(value, false); }

  /// Moves the toggle to another group (or none), leaving the old one.
  void setGroup(ToggleGroup* g);

  int addChangeListener(std::function<void(bool)> fn);
  void removeChangeListener(int id);

  PointerMask pointerEvents() const override { return pointerBit(PointerEventKind::Click); }
  void onPointerClick(const PointerEvent& e) override;

 protected:
  void awake() override { showCheckmark(); }
  /// Follows flags, groups and checkmarks set directly.
  void lateUpdate() override;
  void onEnable() override;
  void onDisable() override;

 private:
  friend class ToggleGroup;
  void set(bool value, bool notify);
  void showCheckmark();
  void changed();
  /// Makes the membership match `group` and the toggle's activity.
  void syncGroup();

  Ref<ToggleGroup> joined_;
  Event<bool> changed_;
};

}  // namespace eng
