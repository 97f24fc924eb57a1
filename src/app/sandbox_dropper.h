#pragma once
// The engine sandbox's one behaviour: drops more bodies on request and switches gravity.

#include "engine/assets/template.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {
class ComponentRegistry;
}

namespace ff {

class SandboxDropper final : public eng::Component {
 public:
  /// What to drop.
  eng::TemplateRef bodyTemplate;
  /// How many bodies one drop makes.
  int count = 5;
  /// The box (world units) in which dropped bodies appear, at random places and angles.
  eng::Vec2 areaMin{-6.0f, 6.0f};
  eng::Vec2 areaMax{6.0f, 9.0f};
  /// The gravity while switched on.
  eng::Vec2 gravity{0.0f, -9.81f};

  /// Drops `count` bodies (a button's operation).
  void dropBodies();
  /// Gravity on or off (a toggle's operation).
  void setGravity(bool on);
  int dropped() const { return dropped_; }

 private:
  int dropped_ = 0;
};

}  // namespace ff
