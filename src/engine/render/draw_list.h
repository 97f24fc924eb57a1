#pragma once
// What drawable components emit each frame. The draw list is backend-neutral: the SDL and headless
// backends both replay it through one software-or-accelerated SDL renderer.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace eng {

/// A loaded texture, owned by the render state; 0 is "none" (shapes are drawn with flat colour).
using TextureId = std::uint32_t;

enum class DrawSpace : std::uint8_t {
  World,   ///< world units, through the main camera
  Screen,  ///< screen pixels, origin top left, y down (the UI)
};

enum class TextAlign : std::uint8_t { Left, Center, Right };

struct DrawCommand {
  enum class Kind : std::uint8_t { Polygon, Circle, Line, Quad, Text };
  Kind kind = Kind::Polygon;
  DrawSpace space = DrawSpace::World;
  /// Larger orders draw later (on top). Ties keep submission order.
  int order = 0;
  Color color;
  /// Polygon: convex outline; Line: two ends; Quad: four corners (uv 0,0 1,0 1,1 0,1); Circle: centre.
  std::vector<Vec2> points;
  float radius = 0.0f;  ///< Circle radius; Line width (in the command's space units)
  TextureId texture = 0;
  std::string text;
  float textSize = 0.0f;  ///< Text height in the command's space units
  TextAlign align = TextAlign::Left;
  /// Screen-space clip rectangle (min, max); ignored when max.x <= min.x.
  Bounds clip;
};

class DrawList {
 public:
  void polygon(DrawSpace space, std::vector<Vec2> points, Color color, int order = 0);
  void circle(DrawSpace space, Vec2 centre, float radius, Color color, int order = 0);
  void line(DrawSpace space, Vec2 a, Vec2 b, float width, Color color, int order = 0);
  /// A textured (or, with texture 0, flat) quad by its four corners.
  void quad(DrawSpace space, Vec2 c0, Vec2 c1, Vec2 c2, Vec2 c3, TextureId texture, Color tint, int order = 0);
  /// Text whose top-left (Left), top-centre (Center) or top-right (Right) is at `at`.
  void text(DrawSpace space, Vec2 at, std::string text, float size, Color color, TextAlign align = TextAlign::Left,
            int order = 0);

  void push(DrawCommand command) { commands_.push_back(std::move(command)); }
  /// Commands sorted by (space: world first, then screen; order; submission).
  std::vector<const DrawCommand*> sorted() const;
  const std::vector<DrawCommand>& commands() const { return commands_; }
  void clear() { commands_.clear(); }

 private:
  std::vector<DrawCommand> commands_;
};

/// A component that draws implements this; the render state collects every active one each frame.
class Drawable {
 public:
  virtual ~Drawable() = default;
  virtual void draw(DrawList& list) const = 0;
};

}  // namespace eng
