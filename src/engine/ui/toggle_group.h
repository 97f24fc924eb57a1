#pragma once
// A set of toggles of which at most one is on (exactly one unless `allowNone`). Toggles name their
// group; the group holds those that are enabled and active, in the order they came up.

#include <vector>

#include "engine/core/component.h"

namespace eng {

class Toggle;

class ToggleGroup final : public Component {
 public:
  /// Whether every toggle of the group may be off.
  bool allowNone = false;

  /// The member toggles that are on (at most one after any change through the group).
  std::vector<Toggle*> activeToggles() const;
  bool anyOn() const { return !activeToggles().empty(); }
  /// Turns every member off (even when `allowNone` is false), telling their listeners.
  void setAllOff();
  const std::vector<Toggle*>& members() const { return members_; }

 protected:
  /// With `allowNone` false and nothing on, the first member is turned on; of several on, the first
  /// stays on.
  void start() override;

 private:
  friend class Toggle;
  void join(Toggle& t);
  void leave(Toggle& t);
  /// Turns every other member off because `t` came on.
  void turnedOn(Toggle& t, bool notify);

  std::vector<Toggle*> members_;
};

}  // namespace eng
