/*
 * Turns a label's string into a single text draw command placed inside its screen rectangle. The
 * alignment splits into a column, passed on as `align` with a matching x, and a row, settled here
 * from the height of all lines. Without a UiRect the size is zero and nothing is drawn.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/registry.h"
#include "engine/ui/ui_rect.h"

namespace eng {

namespace {

const ComponentRegistration<Text> registration("Text", [](TypeBuilder<Text>& type) {
  type.field("color", &Text::color)
      .field("raycastTarget", &Text::raycastTarget)
      .field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .field("alignment", &Text::alignment)
      .op("SetText", &Text::setText);
});

}  // namespace

float Text::screenFontSize() const {
  UiRect* r = rect();
  return r ? fontSize * std::fabs(r->placement().unit.y) : 0.0f;
}

void Text::drawUi(DrawList& list, const UiDrawState& state) const {
  UiRect* r = rect();
  if (!r || text.empty()) return;
  Bounds b = r->screenRect();
  float size = screenFontSize();
  float height = size * static_cast<float>(1 + std::count(text.begin(), text.end(), '\n'));
  // Relies on the enumerators running row by row, three to a row: Right is 5, giving column 2 and
  // row 1.
  int column = static_cast<int>(alignment) % 3;
  int row = static_cast<int>(alignment) / 3;

  DrawCommand c;
  c.kind = DrawCommand::Kind::Text;
  c.color = drawColor();
  c.text = text;
  c.textSize = size;
  c.align = column == 0 ? TextAlign::Left : column == 1 ? TextAlign::Center : TextAlign::Right;
  float x = column == 0 ? b.min.x : column == 1 ? (b.min.x + b.max.x) * 0.5f : b.max.x;
  // Screen y grows downwards, so b.min.y is the top edge. Between 100 and 200, two lines of 20
  // centre at y = 130.
  float y = row == 0 ? b.min.y : row == 1 ? (b.min.y + b.max.y - height) * 0.5f : b.max.y - height;
  c.points = {{x, y}};
  emit(list, std::move(c), state);
}

void Text::report(nlohmann::json& entry) const { entry["text"] = text; }

}  // namespace eng
