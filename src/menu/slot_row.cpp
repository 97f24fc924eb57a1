// Placing the shown slots of a row.

#include "menu/slot_row.h"

#include <vector>

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_rect.h"

namespace ff {

namespace {

/// Widest spacing a row accepts, its own units (a few screens).
constexpr double MAX_SLOT_SPACING = 10000.0;

const eng::ComponentRegistration<SlotRow> registration("SlotRow", [](eng::TypeBuilder<SlotRow>& type) {
  type.field("spacing", &SlotRow::spacing, eng::Range::atLeast(0.0, MAX_SLOT_SPACING));
});

// The slot's own switch and those of its direct children decide, so an active slot whose children
// are all off counts as empty.
bool shows(const eng::Entity& slot) {
  if (!slot.activeSelf()) return false;
  for (const eng::Transform* child : slot.transform().children())
    if (child->entity().activeSelf()) return true;
  return false;
}

}  // namespace

void SlotRow::lateUpdate() {
  std::vector<eng::UiRect*> shown;
  for (const eng::Transform* child : transform().children())
    if (eng::UiRect* rect = child->entity().get<eng::UiRect>(); rect && shows(child->entity())) shown.push_back(rect);
  // Half the row's width to the left of centre. Three slots at spacing 300 start at -300 and land
  // on -300, 0 and 300; two land on -150 and 150. The size is unsigned, so 0 - 1 would wrap to a
  // huge number without the test for an empty row.
  const float first = -0.5f * spacing * static_cast<float>(shown.size() > 0 ? shown.size() - 1 : 0);
  for (std::size_t i = 0; i < shown.size(); ++i)
    shown[i]->anchoredPosition = {first + spacing * static_cast<float>(i), 0.0f};
}

}  // namespace ff
