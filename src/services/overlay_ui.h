#pragma once
// Building blocks of the desktop stand-ins' screens, which are made in code above every canvas of the
// game: a full-screen canvas laid out for the design resolution, rectangles and centred labels.

#include <string>

#include "engine/core/math.h"

namespace eng {
class Entity;
class Text;
class World;
}  // namespace eng

namespace ff {

/// A root entity named `name` holding a canvas scaled with the screen (1920 by 1080, width and height
/// weighed equally) drawn at `sortOrder`.
eng::Entity& overlayCanvas(eng::World& world, const std::string& name, int sortOrder);

/// A child of `parent` with a UI rectangle of these anchors, anchored position and size offset.
eng::Entity& uiChild(eng::World& world, const std::string& name, eng::Entity& parent, eng::Vec2 anchorMin,
                     eng::Vec2 anchorMax, eng::Vec2 position, eng::Vec2 size);

/// A centred label of `size` on `e`.
eng::Text& centredLabel(eng::Entity& e, const std::string& text, float size);

}  // namespace ff
