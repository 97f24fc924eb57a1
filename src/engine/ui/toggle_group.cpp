/*
 * Keeps the list that toggles enter and leave through join and leave, and turns the others off
 * when one comes on. It writes the members' flags directly, because setOn would consult the group
 * again and refuse to turn off the last one on.
 */
#include "engine/ui/toggle_group.h"

#include <algorithm>

#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/ui/toggle.h"

namespace eng {

namespace {

const ComponentRegistration<ToggleGroup> registration("ToggleGroup", [](TypeBuilder<ToggleGroup>& type) {
  type.field("allowNone", &ToggleGroup::allowNone).op("SetAllOff", &ToggleGroup::setAllOff);
});

}  // namespace

std::vector<Toggle*> ToggleGroup::activeToggles() const {
  std::vector<Toggle*> out;
  for (Toggle* t : members_)
    if (t->on) out.push_back(t);
  return out;
}

void ToggleGroup::setAllOff() {
  // A copy of refs, since a listener may change members_ or destroy a toggle during the loop.
  std::vector<Ref<Toggle>> members(members_.begin(), members_.end());
  for (auto& ref : members)
    if (Toggle* t = ref.get(); t && t->on) {
      t->on = false;
      t->showCheckmark();
      t->changed();
    }
}

void ToggleGroup::start() {
  // With B and C both on, B joined first and stays on, while C is turned off and tells its
  // listeners.
  std::vector<Toggle*> on = activeToggles();
  if (on.empty() && !allowNone && !members_.empty())
    members_.front()->setOn(true);
  else if (on.size() > 1)
    turnedOn(*on.front(), true);
}

void ToggleGroup::join(Toggle& t) {
  if (std::find(members_.begin(), members_.end(), &t) == members_.end()) members_.push_back(&t);
}

void ToggleGroup::leave(Toggle& t) { std::erase(members_, &t); }

void ToggleGroup::turnedOn(Toggle& t, bool notify) {
  // Refs: a listener may destroy or disable toggles while the others are being turned off.
  std::vector<Ref<Toggle>> others;
  for (Toggle* m : members_)
    if (m != &t && m->on) others.emplace_back(m);
  // The flag is checked again because an earlier listener may already have turned this one off.
  for (auto& ref : others)
    if (Toggle* m = ref.get(); m && m->on) {
      m->on = false;
      m->showCheckmark();
      if (notify) m->changed();
    }
}

}  // namespace eng
