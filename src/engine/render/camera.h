#pragma once
// An orthographic camera that follows its entity's transform. The render state draws the world
// through the main camera: the first enabled camera flagged `isMain`, else the first enabled one.

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/camera_view.h"

namespace eng {

class Camera final : public Component {
 public:
  /// Half the visible height, world units.
  float orthographicSize = 5.0f;
  /// What the screen is cleared to before drawing.
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  /// Preferred as the main camera over unflagged ones.
  bool isMain = false;
  /// The narrowest width-to-height the view keeps (0: none). On a screen narrower than this (a phone
  /// held upright) the view grows taller instead, so that it still shows as much of the world across
  /// as a screen of this shape would.
  float minAspect = 0.0f;

  /// The view this camera gives on a surface of `screenSize` pixels (its entity's position and angle).
  CameraView view(Vec2 screenSize) const;
  /// The view on the current screen (the size the backend last reported to the render state).
  CameraView view() const;

  // Conversions on the current screen; see camera_view.h for the three kinds of point. z is ignored
  // on the way in and 0 on the way out.
  Vec2 worldToScreenPoint(Vec2 world) const { return view().worldToScreen(world); }
  Vec2 worldToScreenPoint(Vec3 world) const { return view().worldToScreen(world.xy()); }
  Vec2 screenToWorldPoint(Vec2 screen) const { return view().screenToWorld(screen); }
  Vec2 worldToViewportPoint(Vec2 world) const { return view().worldToViewport(world); }
  Vec2 worldToViewportPoint(Vec3 world) const { return view().worldToViewport(world.xy()); }
  Vec2 viewportToWorldPoint(Vec2 viewport) const { return view().viewportToWorld(viewport); }
  Vec2 viewportToScreenPoint(Vec2 viewport) const { return view().viewportToScreen(viewport); }
  Vec2 screenToViewportPoint(Vec2 screen) const { return view().screenToViewport(screen); }

 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace eng
