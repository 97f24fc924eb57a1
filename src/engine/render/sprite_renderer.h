#pragma once
// A flat 2D sprite: a textured box, or a coloured shape (box, circle, capsule, polygon), or the outline
// of the entity's own colliders. Drawn in world space through the entity's transform.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/field_codec.h"
#include "engine/core/math.h"
#include "engine/render/draw_list.h"
#include "engine/render/texture.h"

namespace eng {

enum class SpriteShape : std::uint8_t { Box, Circle, Capsule, Polygon };

template <>
struct EnumNames<SpriteShape> {
  static constexpr std::pair<const char*, SpriteShape> values[] = {
      {"Box", SpriteShape::Box},
      {"Circle", SpriteShape::Circle},
      {"Capsule", SpriteShape::Capsule},
      {"Polygon", SpriteShape::Polygon},
  };
};

class SpriteRenderer final : public Component, public Drawable {
 public:
  /// Tint of the texture, or the flat colour of a shape.
  Color color;
  /// Larger orders draw on top; equal orders keep creation order.
  int sortingOrder = 0;
  /// Mirror the sprite about its entity's local y axis (flipX) or x axis (flipY).
  bool flipX = false;
  bool flipY = false;

  SpriteShape shape = SpriteShape::Box;
  /// Drawn on a Box shape, stretched over `size`. Empty: a flat box.
  Texture texture;
  /// Box and capsule size, local units (a capsule is vertical when size.y >= size.x).
  Vec2 size{1.0f, 1.0f};
  /// Circle radius, local units (scaled by the larger of the entity's two scales).
  float radius = 0.5f;
  /// Polygon outline, local units, convex (or at least star-shaped about its first point).
  std::vector<Vec2> points;
  /// Shift of the shape from the entity's origin, local units.
  Vec2 offset;
  /// Draws the shapes of the entity's own enabled colliders instead of `shape`, in flat `color` (flips
  /// do not apply).
  bool followCollider = false;

  void draw(DrawList& list) const override;

 private:
  Vec2 toWorld(Vec2 local) const;
  void drawColliders(DrawList& list) const;
};

}  // namespace eng
