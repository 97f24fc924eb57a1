/*
 * Turns a sprite's settings into world-space draw commands. draw() emits either the chosen shape
 * or, with followCollider, the shapes of the entity's colliders. Local points pass through
 * toWorld(), which applies the flips and then the entity's transform, while collider shapes skip
 * that step.
 */
#include "engine/render/sprite_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/render_state.h"
#include "engine/render/shape_outline.h"

namespace eng {

namespace {

const ComponentRegistration<SpriteRenderer> registration("SpriteRenderer", [](TypeBuilder<SpriteRenderer>& type) {
  type.field("color", &SpriteRenderer::color)
      .field("sortingOrder", &SpriteRenderer::sortingOrder)
      .field("flipX", &SpriteRenderer::flipX)
      .field("flipY", &SpriteRenderer::flipY)
      .field("shape", &SpriteRenderer::shape)
      .field("texture", &SpriteRenderer::texture)
      .field("size", &SpriteRenderer::size)
      .field("radius", &SpriteRenderer::radius)
      .field("points", &SpriteRenderer::points)
      .field("offset", &SpriteRenderer::offset)
      .field("followCollider", &SpriteRenderer::followCollider);
});

}  // namespace

// Mirrors before the transform, so the flip follows the entity's own axes and also moves the
// offset: with flipX, a shape offset by (2, 0) lands at local (-2, 0).
Vec2 SpriteRenderer::toWorld(Vec2 local) const {
  if (flipX) local.x = -local.x;
  if (flipY) local.y = -local.y;
  return transform().toWorld(local);
}

void SpriteRenderer::draw(DrawList& list) const {
  if (followCollider) {
    drawColliders(list);
    return;
  }
  switch (shape) {
    case SpriteShape::Box: {
      std::vector<Vec2> c = boxOutline(size, offset);
      for (Vec2& p : c) p = toWorld(p);
      // Flips move the corners but keep their order, so a textured quad comes out mirrored. An id
      // of 0 falls back to the flat box.
      if (TextureId id = world().render().texture(texture))
        list.quad(DrawSpace::World, c[0], c[1], c[2], c[3], id, color, sortingOrder);
      else
        list.polygon(DrawSpace::World, std::move(c), color, sortingOrder);
      return;
    }
    case SpriteShape::Circle: {
      // A circle stays round under uneven scale. The absolute values keep a mirrored entity's
      // radius positive: scale (2, -3) and radius 0.5 give 1.5.
      Vec3 s = transform().lossyScale();
      float scale = std::max(std::fabs(s.x), std::fabs(s.y));
      list.circle(DrawSpace::World, toWorld(offset), radius * scale, color, sortingOrder);
      return;
    }
    case SpriteShape::Capsule: {
      std::vector<Vec2> c = capsuleOutline(size, offset);
      for (Vec2& p : c) p = toWorld(p);
      list.polygon(DrawSpace::World, std::move(c), color, sortingOrder);
      return;
    }
    case SpriteShape::Polygon: {
      // Fewer than three points enclose no area, so nothing is drawn.
      if (points.size() < 3) return;
      std::vector<Vec2> c;
      c.reserve(points.size());
      for (Vec2 p : points) c.push_back(toWorld(p + offset));
      list.polygon(DrawSpace::World, std::move(c), color, sortingOrder);
      return;
    }
  }
}

void SpriteRenderer::drawColliders(DrawList& list) const {
  for (Collider* collider : entity().getAll<Collider>()) {
    if (!collider->isActiveAndEnabled()) continue;
    // These shapes are already in world coordinates; running them through toWorld() would
    // transform them twice.
    for (ColliderShape& piece : collider->worldShapes()) {
      if (piece.kind == ColliderShape::Kind::Circle)
        list.circle(DrawSpace::World, piece.centre, piece.radius, color, sortingOrder);
      else
        list.polygon(DrawSpace::World, std::move(piece.points), color, sortingOrder);
    }
  }
}

}  // namespace eng
