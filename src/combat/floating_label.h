#pragma once
// What a fighter's hit points tell its two floating labels, which the HUD provides: which body to follow,
// and (the health bar) each new value of the hit points. The labels implement these on their components.

namespace eng {
class Entity;
}

namespace ff {

class FloatingLabel {
 public:
  virtual ~FloatingLabel() = default;
  /// The body object the label floats above; set right after the label is made, before its first frame.
  virtual void follow(eng::Entity* body) = 0;
};

class HealthDisplay {
 public:
  virtual ~HealthDisplay() = default;
  /// Shows `currentHealth` of `maxHealth` (hit points).
  virtual void UpdateHealth(float currentHealth, float maxHealth) = 0;
};

}  // namespace ff
