#pragma once
// A UI text label, placed in its rectangle by its alignment. The font is the backend's one font; the
// size is in the rectangle's units, so it scales with the canvas and the entity's scale.

#include <cstdint>
#include <string>

#include "engine/core/field_codec.h"
#include "engine/core/reportable.h"
#include "engine/ui/ui_graphic.h"

namespace eng {

enum class TextAlignment : std::uint8_t {
  TopLeft,
  Top,
  TopRight,
  Left,
  Center,
  Right,
  BottomLeft,
  Bottom,
  BottomRight
};

template <>
struct EnumNames<TextAlignment> {
  static constexpr std::pair<const char*, TextAlignment> values[] = {
      {"TopLeft", TextAlignment::TopLeft},         {"Top", TextAlignment::Top},
      {"TopRight", TextAlignment::TopRight},       {"Left", TextAlignment::Left},
      {"Center", TextAlignment::Center},           {"Right", TextAlignment::Right},
      {"BottomLeft", TextAlignment::BottomLeft},   {"Bottom", TextAlignment::Bottom},
      {"BottomRight", TextAlignment::BottomRight},
  };
};

/// A label; the run report shows what it says.
class Text final : public UiGraphic, public Reportable {
 public:
  Text() { raycastTarget = false; }

  std::string text;
  /// Line height, own units.
  float fontSize = 24.0f;
  TextAlignment alignment = TextAlignment::TopLeft;

  void setText(const std::string& value) { text = value; }
  /// Screen pixels of one line as drawn now.
  float screenFontSize() const;

  void drawUi(DrawList& list, const UiDrawState& state) const override;
  void report(nlohmann::json& entry) const override;
};

}  // namespace eng
