#pragma once
// A fighter's hit points, on its root entity next to its creature, network view and audio source. Hit
// points change through SetHealth (or SetBoneHealth): the owner of an online fighter sends the change to
// every participant, everybody else (every offline fighter) applies it at once; a hit sound plays on
// each change that moves the value. The component makes the fighter's floating name tag and health bar
// under the match's "UI" canvas, keeps the bar filled, and destroys both labels with itself. A copy's own
// estimate of another participant's fighter stands until the owner's next value, or ESTIMATE_HOLD at
// most: a hit judged here that the owner never felt does not stay on the copy's bar. A game that comes to
// drive the fighter (the room host standing in for a dropped owner) drops its estimate at once.

#include <cstdint>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"

namespace eng {
class Entity;
}

namespace ff {

/// Templates of the two floating labels.
inline constexpr const char* FLOATING_NAME_TEMPLATE = "HUD/FloatingName";
inline constexpr const char* FLOATING_HEALTH_BAR_TEMPLATE = "HUD/FloatingHealthBar";
/// Sound folders of a hit and of a bone-breaking hit.
inline constexpr const char* BODY_HIT_SOUNDS = "Music/BodyHits";
inline constexpr const char* BONE_BREAK_SOUNDS = "Music/BoneBreak";
/// The match canvas that holds every floating label.
inline constexpr const char* MATCH_CANVAS_NAME = "UI";

class Health final : public eng::Component {
 public:
  /// Real seconds a copy's own estimate of its hit points stands without the owner's confirmation
  /// before the owner's last value comes back: longer than the owner's word takes on any playable link.
  static constexpr float ESTIMATE_HOLD = 1.0f;

  /// Full hit points; the bar shows health / maxHealth.
  std::int32_t maxHealth = 200;
  /// Current hit points; may become zero or negative, no bound is enforced. Set per fighter template.
  std::int32_t health = 200;
  /// The fighter's floating labels, made at creation; destroyed with this component.
  eng::Ref<eng::Entity> floatHealthBar;
  eng::Ref<eng::Entity> floatName;
  /// Raised with every value the hit points are set to here, and whether it is the fighter's own: an
  /// offline change, or the owner's "RPC_SetHealth" (on every participant, in the owner's order), as
  /// against a participant's local estimate for another participant's fighter, which the owner's next
  /// call replaces.
  eng::Event<std::int32_t, bool> changed;

  std::int32_t GetHealth() const { return health; }
  /// The last value the fighter's owner set: online, its owner's word (a copy's estimate aside);
  /// otherwise the hit points.
  std::int32_t ownersValue() const { return ownerSpoke_ ? ownersValue_ : health; }
  /// Changes the hit points (replicated as "RPC_SetHealth" when this participant owns the fighter) and,
  /// when the value moves, plays a clip of the sound folder "Music/BodyHits".
  void SetHealth(std::int32_t value);
  /// The same with a clip of "Music/BoneBreak".
  void SetBoneHealth(std::int32_t value);
  /// Handler of "RPC_SetHealth": applies the value locally, without sound.
  void RPC_SetHealth(std::int32_t value);
  /// Handler of "RPC_DestroySelf": destroys this fighter.
  void RPC_DestroySelf();

  /// The body the labels follow: the creature's centre object (the part the fighter moves by), else the
  /// first child of the first child of this entity; nullptr when there is neither.
  eng::Entity* labelAnchor() const;

 protected:
  /// Once the whole fighter exists: makes the labels (when the scene has its "UI" canvas), and online
  /// switches off the action-based input of a copy of another participant's human fighter.
  void start() override;
  /// A copy's estimate that has stood for ESTIMATE_HOLD gives way to the owner's last value; on the game
  /// that drives the fighter, at once.
  void update() override;
  void onDestroy() override;

 private:
  /// The last value the fighter's owner set (on a copy of another participant's fighter).
  std::int32_t ownersValue_ = 0;
  /// ownersValue_ holds a value (the starting hit points, or the owner's since).
  bool ownerSpoke_ = false;
  /// The hit points are this participant's estimate, not the owner's word.
  bool estimated_ = false;
  /// Real time of this participant's last estimate of it.
  float estimatedAt_ = 0.0f;

  void AI_SetHealth(std::int32_t value, bool own = true);
  /// On the game that drives the fighter: sends its hit points to every participant again.
  void repeatOwnersValue();
  void changeHealth(std::int32_t value, std::string_view soundFolder);
  eng::Entity* makeLabel(const char* templatePath, eng::Entity& canvas, eng::Entity* anchor);
};

}  // namespace ff
