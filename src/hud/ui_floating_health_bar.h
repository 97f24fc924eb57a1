#pragma once
// A fighter's floating health bar on the match canvas: it floats above the followed body every frame,
// shows the health fraction in its fill image, in one colour over this device's own fighter and another
// over every other, and removes itself once the body is gone.

#include "combat/floating_label.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class Canvas;
class Entity;
class Image;
}  // namespace eng

namespace ff {

class UIFloatingHealthBar final : public eng::Component, public FloatingLabel, public HealthDisplay {
 public:
  /// The body to follow; set by the fighter's hit points right after the bar is made.
  eng::Ref<eng::Entity> myPlayer;
  /// The canvas of the entity named "UI"; looked up at creation.
  eng::Ref<eng::Canvas> uiCanvas;
  /// Height above the followed body before scaling, world units.
  float height = 1.0f;
  /// Factor applied to height.
  float zoomScale = 1.0f;
  /// The fill's colour over this device's own fighter, and over the others.
  eng::Color ownColor{0.30f, 0.79f, 0.94f, 1.0f};
  eng::Color otherColor{1.0f, 0.33f, 0.27f, 1.0f};

  void follow(eng::Entity* body) override;
  /// Fills currentHealth / maxHealth of the bar, held to 0..1.
  void UpdateHealth(float currentHealth, float maxHealth) override;
  /// The fill image: the first child of the bar's first child; nullptr when missing.
  eng::Image* fillImage() const;

 protected:
  void start() override;
  void update() override;

 private:
  void updatePosition();
};

}  // namespace ff
