/*
 * Builds UI entities in code: overlayCanvas() makes the root that fixes scaling and sort order,
 * uiChild() hangs rectangles below it, and centredLabel() adds text to an existing entity.
 */
#include "services/overlay_ui.h"

#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace ff {

eng::Entity& overlayCanvas(eng::World& world, const std::string& name, int sortOrder) {
  eng::Entity& root = world.create(name);
  auto& canvas = root.add<eng::Canvas>();
  canvas.scaling = eng::CanvasScaling::ScaleWithScreenSize;
  canvas.referenceResolution = {1920.0f, 1080.0f};
  canvas.match = 0.5f;
  canvas.sortOrder = sortOrder;
  root.add<eng::UiRect>();
  return root;
}

eng::Entity& uiChild(eng::World& world, const std::string& name, eng::Entity& parent, eng::Vec2 anchorMin,
                     eng::Vec2 anchorMax, eng::Vec2 position, eng::Vec2 size) {
  eng::Entity& e = world.create(name, &parent);
  auto& rect = e.add<eng::UiRect>();
  rect.anchorMin = anchorMin;
  rect.anchorMax = anchorMax;
  rect.anchoredPosition = position;
  // Where both anchors are equal this is the rectangle's size; where they span the parent it is
  // added to the parent's size, so zero fills it.
  rect.sizeOffset = size;
  return e;
}

eng::Text& centredLabel(eng::Entity& e, const std::string& text, float size) {
  auto& t = e.add<eng::Text>();
  t.text = text;
  t.fontSize = size;
  t.alignment = eng::TextAlignment::Center;
  return t;
}

}  // namespace ff
