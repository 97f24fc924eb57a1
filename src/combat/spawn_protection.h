#pragma once
// A fighter's spawn protection: for `seconds` of game time after it appears it takes no damage, from a
// weapon, a hazard or an explosion (the death handling asks), and its limbs blink so that everyone sees
// it cannot be hurt yet. Every fighter template carries one, so both match modes and the local sandbox
// protect alike.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Entity;
class SpriteRenderer;
}  // namespace eng

namespace ff {

/// Game seconds a fighter is protected after it appears.
inline constexpr float SPAWN_PROTECTION_SECONDS = 1.5f;

class SpawnProtection final : public eng::Component {
 public:
  /// Game seconds of protection from the fighter's creation.
  float seconds = SPAWN_PROTECTION_SECONDS;
  /// Blinks per second of the limbs while protected.
  float blinkRate = 6.0f;
  /// Opacity of the limbs in the dim half of a blink, 0 to 1.
  float dimAlpha = 0.3f;

  /// True while the fighter takes no damage.
  bool active() const;

 protected:
  void awake() override;
  void start() override;
  void update() override;

 private:
  /// The limbs show their own opacity again and the blinking stops.
  void finish();

  float until_ = 0.0f;
  float from_ = 0.0f;
  struct Blinking {
    eng::Ref<eng::SpriteRenderer> sprite;
    float alpha;
  };
  std::vector<Blinking> sprites_;
};

/// True when the fighter of root entity `root` is under its spawn protection.
bool spawnProtected(const eng::Entity& root);

}  // namespace ff
