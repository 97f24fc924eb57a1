#pragma once
// The UI system of a world: the screen size the UI lays out against, pointer events on UI entities,
// and the UI's drawing. Install it after the input system: its preUpdate reads the frame's pointers.
//
// Keyboard and gamepad: a focus moves between buttons and toggles, presses them and asks for "back"
// (focus_navigator.h); the focused control is outlined on top of its canvas while the focus is shown.
//
// Drawing: every active root canvas, in increasing sortOrder (ties by creation), walks its entities in
// hierarchy order and draws each enabled, visible graphic in screen space at the canvas's sortOrder.
// The UI adds itself to the render state as a draw hook when there is one; draw() serves tests and
// other callers. World, viewport and screen points convert through the render system's Camera
// (render/camera.h); UI points through UiRect and Canvas.

#include <memory>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/world_system.h"
#include "engine/render/draw_list.h"
#include "engine/ui/focus_navigator.h"

namespace eng {

class Canvas;
class Entity;
class PointerRouter;

class Ui : public WorldSystem {
 public:
  static constexpr Vec2 DEFAULT_SCREEN_SIZE{1280.0f, 720.0f};

  explicit Ui(World& world);
  ~Ui() override;

  /// The drawing surface in pixels, as the app last reported it from the backend (1280 x 720 until
  /// then). Sizes below one pixel are refused.
  Vec2 screenSize() const { return screenSize_; }
  void setScreenSize(Vec2 pixels);
  void setScreenSize(float width, float height) { setScreenSize(Vec2{width, height}); }
  /// Raised with the new size whenever the screen size changes (a resized window), so that layouts
  /// made for the old size can be made again.
  Event<Vec2> screenResized;

  /// Raised when Escape or a gamepad's east button asks to go back; what back means is the scene's.
  Event<> backRequested;

  /// The keyboard and gamepad focus.
  FocusNavigator& focus() { return *focus_; }
  const FocusNavigator& focus() const { return *focus_; }
  /// The controls the focus can go to now (rules in focus_navigator.h), in hierarchy order.
  std::vector<FocusCandidate> focusCandidates() const;

  /// Pixels a pointer must move from where it went down before a drag begins (default 8).
  float dragThreshold() const { return dragThreshold_; }
  void setDragThreshold(float pixels) { dragThreshold_ = pixels >= 0.0f ? pixels : dragThreshold_; }

  /// Active, enabled root canvases in drawing order.
  std::vector<Canvas*> rootCanvases() const;
  /// The topmost raycast-target graphic's entity at a screen point, or nullptr.
  Entity* hitTest(Vec2 screen) const;
  /// Whether a click at the centre of `e`'s rectangle would reach `e` (nothing drawn over it takes it).
  bool clickReaches(Entity& e) const;
  /// The deepest UI entity pointer `pointerId` was over at the last dispatch (nullptr: over none).
  Entity* hovered(int pointerId) const;
  /// Appends the UI's draw commands.
  void draw(DrawList& list) const;

  void beginFrame(float unscaledDt) override;
  /// Dispatches the frame's pointer events, then moves and presses the focus.
  void preUpdate() override;

 private:
  struct Item;
  void collect(std::vector<Item>& out) const;
  static void walk(Entity& e, bool clipped, Bounds clip, int order, std::vector<Item>& out);
  static Entity* hitIn(const std::vector<Item>& items, Vec2 screen);
  void attachDrawHook();
  void drawFocus(DrawList& list) const;

  Vec2 screenSize_ = DEFAULT_SCREEN_SIZE;
  float dragThreshold_ = 8.0f;
  std::unique_ptr<PointerRouter> router_;
  std::unique_ptr<FocusNavigator> focus_;
  float frameDt_ = 0.0f;
  LifeToken alive_ = makeLifeToken();
  bool hooked_ = false;
};

}  // namespace eng
