#pragma once
// A fighter's hit points, on its root entity next to its creature and network view. Hit points change
// through SetHealth: the owner of an online fighter sends the change to every participant, everybody
// else (every offline fighter) applies it at once. A hit sound plays on each change.
// The floating health bar and name tag arrive with the HUD; until then the label fields stay empty.

#include <cstdint>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "platform/network_view.h"

namespace eng {
class Entity;
}

namespace ff {

class Health : public eng::Component {
 public:
  /// Full hit points.
  std::int32_t maxHealth = 200;
  /// Current hit points; may become zero or negative, no bound is enforced. Set per fighter template.
  std::int32_t health = 200;
  /// The fighter's floating labels (made by the HUD); destroyed with this component.
  eng::Ref<eng::Entity> floatHealthBar;
  eng::Ref<eng::Entity> floatName;

  std::int32_t GetHealth() const { return health; }
  /// Changes the hit points (replicated as "RPC_SetHealth" when this participant owns the fighter) and
  /// plays a clip of the sound folder "Music/BodyHits".
  void SetHealth(std::int32_t value);
  /// The same with a clip of "Music/BoneBreak".
  void SetBoneHealth(std::int32_t value);
  /// Handler of "RPC_SetHealth": applies the value locally, without sound.
  void RPC_SetHealth(std::int32_t value);

 protected:
  void onDestroy() override;

 private:
  void AI_SetHealth(std::int32_t value);
  void changeHealth(std::int32_t value, std::string_view soundFolder);
};

}  // namespace ff
