// The opening panel's row: the slots that show are centred in sibling order, the others take no place.

#include "menu/slot_row.h"

#include "menu_fixture.h"

namespace fftest {
namespace {

TEST_F(MenuTest, TheShownSlotsAreCentredInSiblingOrder) {
  eng::Entity& holder = make("Row");
  holder.add<eng::UiRect>();
  holder.add<ff::SlotRow>().spacing = 300.0f;
  std::vector<eng::UiRect*> slots;
  for (int i = 0; i < 4; ++i) {
    eng::Entity& slot = make("Slot" + std::to_string(i), &holder);
    slots.push_back(&slot.add<eng::UiRect>());
    make("Icon", &slot);
  }
  slots[1]->entity().setActive(false);                        // not drawn
  slots[3]->transform().child(0)->entity().setActive(false);  // drawn earlier, hidden now
  step();
  EXPECT_FLOAT_EQ(slots[0]->anchoredPosition.x, -150.0f);
  EXPECT_FLOAT_EQ(slots[2]->anchoredPosition.x, 150.0f);
  slots[2]->entity().setActive(false);
  step();
  EXPECT_FLOAT_EQ(slots[0]->anchoredPosition.x, 0.0f) << "one slot sits in the middle";
}

}  // namespace
}  // namespace fftest
