#pragma once
// A UI image: its rectangle filled with a colour or a texture, optionally only in part (a bar).

#include <cstdint>

#include "engine/core/field_codec.h"
#include "engine/render/texture.h"
#include "engine/ui/ui_graphic.h"

namespace eng {

enum class ImageFill : std::uint8_t {
  None,        ///< the whole rectangle
  Horizontal,  ///< `fillAmount` of the width, from the left (or the right with `fillFromEnd`)
  Vertical,    ///< `fillAmount` of the height, from the bottom (or the top with `fillFromEnd`)
};

template <>
struct EnumNames<ImageFill> {
  static constexpr std::pair<const char*, ImageFill> values[] = {
      {"None", ImageFill::None},
      {"Horizontal", ImageFill::Horizontal},
      {"Vertical", ImageFill::Vertical},
  };
};

class Image final : public UiGraphic {
 public:
  /// Drawn stretched over the rectangle, tinted by the colour; empty for flat colour.
  Texture texture;
  ImageFill fillMethod = ImageFill::None;
  /// 0 to 1; data outside is held at the nearer end when drawn.
  float fillAmount = 1.0f;
  bool fillFromEnd = false;
  /// Drawn as the ellipse inscribed in the rectangle (a circle in a square one), in flat colour; it is
  /// still hit as its rectangle.
  bool round = false;

  /// Sets the fill, held to 0..1.
  void setFillAmount(float amount) { fillAmount = clampf(amount, 0.0f, 1.0f); }
  /// The part of the rectangle that is drawn, screen pixels (empty when nothing is).
  Bounds filledScreenRect() const;

  void drawUi(DrawList& list, const UiDrawState& state) const override;
};

}  // namespace eng
