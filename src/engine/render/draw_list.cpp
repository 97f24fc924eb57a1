/*
 * Collects draw commands in submission order and hands them out sorted for drawing. Each shape
 * method fills one DrawCommand, using points, radius and the other shared fields as its kind
 * needs, and appends it; fields it does not set keep their defaults. sorted() leaves the stored
 * list untouched.
 */
#include "engine/render/draw_list.h"

#include <algorithm>

namespace eng {

void DrawList::polygon(DrawSpace space, std::vector<Vec2> points, Color color, int order) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::Polygon;
  c.space = space;
  c.order = order;
  c.color = color;
  c.points = std::move(points);
  commands_.push_back(std::move(c));
}

void DrawList::circle(DrawSpace space, Vec2 centre, float radius, Color color, int order) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::Circle;
  c.space = space;
  c.order = order;
  c.color = color;
  // A circle's only point is its centre.
  c.points = {centre};
  c.radius = radius;
  commands_.push_back(std::move(c));
}

void DrawList::line(DrawSpace space, Vec2 a, Vec2 b, float width, Color color, int order) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::Line;
  c.space = space;
  c.order = order;
  c.color = color;
  c.points = {a, b};
  // For a line, radius carries the full width as passed, not half of it.
  c.radius = width;
  commands_.push_back(std::move(c));
}

void DrawList::quad(DrawSpace space, Vec2 c0, Vec2 c1, Vec2 c2, Vec2 c3, TextureId texture, Color tint, int order) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::Quad;
  c.space = space;
  c.order = order;
  c.color = tint;
  // Corners are stored in the order given, so the caller decides which corner is which.
  c.points = {c0, c1, c2, c3};
  c.texture = texture;
  commands_.push_back(std::move(c));
}

void DrawList::text(DrawSpace space, Vec2 at, std::string text, float size, Color color, TextAlign align, int order) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::Text;
  c.space = space;
  c.order = order;
  c.color = color;
  c.points = {at};
  c.text = std::move(text);
  c.textSize = size;
  c.align = align;
  commands_.push_back(std::move(c));
}

// The pointers refer into commands_, so adding another command may invalidate them; use the result
// before the list changes.
std::vector<const DrawCommand*> DrawList::sorted() const {
  std::vector<const DrawCommand*> out;
  out.reserve(commands_.size());
  for (const DrawCommand& c : commands_) out.push_back(&c);
  // Stable, so equal (space, order) keep the order in which they were submitted.
  std::stable_sort(out.begin(), out.end(), [](const DrawCommand* a, const DrawCommand* b) {
    // Space outranks order: a World command of order 9 still comes before a command of order 0 in
    // another space.
    if (a->space != b->space) return a->space == DrawSpace::World;
    return a->order < b->order;
  });
  return out;
}

}  // namespace eng
