#pragma once
// The object that moves a fighter: each frame it plays the walk animation, each fixed step it turns the
// movement input into gravity scales per limb, a horizontal velocity drive on the centre limb, the
// direction-switch brake and the jump impulse. For a computer fighter the same step steers toward its
// target, stops to attack when an enemy is in range and jumps when its brain asks.
//
// Only the fighter this device controls (offline: every human fighter; online: the one whose network
// view is ours) and computer fighters take movement input. A copy of another participant's fighter
// reads no stick, key or action of this device: its input is zero and its body follows its owner's state.

#include <memory>

#include "control/i_ragdoll_creature_controller.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class World;
}

namespace ff {

class RagdollCreature;
struct RagdollCreatureMovement;

class AbstractRagdollCreatureController : public IRagdollCreatureController {
 public:
  /// `movement` may be null: the controller then makes its own record with the defaults. The record's
  /// useNewInputSystem is set from the world's input path flag.
  AbstractRagdollCreatureController(RagdollCreature& ragdollCreature,
                                    std::shared_ptr<RagdollCreatureMovement> movement);
  ~AbstractRagdollCreatureController() override = default;

  eng::Ref<RagdollCreature> ragdollCreature;
  /// Tuning; shared with every fighter that names the same record.
  std::shared_ptr<RagdollCreatureMovement> movement;
  /// Clock time of the last jump, seconds.
  float lastJumpTime = 0.0f;
  /// Last value of the move action (action-based path only).
  eng::Vec2 moveVector;
  /// The walking input of the drive (only x is used); (2, 0) for a computer fighter at first. Also
  /// written by level hazards.
  eng::Vec2 horizontalMove;
  /// The last non-zero horizontalMove.
  eng::Vec2 beforeMove;

  void frameStep() override;
  void fixedStep() override;
  void OnMove(const eng::ActionContext& context) override;
  void OnRagdollLimbCollisionEnter2D(RagdollLimb& sender, const eng::Contact& contact) override;
  void OnRagdollLimbCollisionExit2D(RagdollLimb& sender, const eng::Contact& contact) override;
  void OnRagdollLimbTriggerEnter2D(RagdollLimb& sender, eng::Collider& other) override;
  void OnRagdollLimbTriggerExit2D(RagdollLimb& sender, eng::Collider& other) override;
  bool UseNewInputSystem() const override;
  void SetUseNewInputSystem(bool useNewInputSystem) override;

  /// Handler of the remote call "RPC_UpdateAnimations": plays the walk animation for `move`.
  void RPC_UpdateAnimations(eng::Vec2 move);

  /// True when this device steers the fighter: a computer fighter, or a human one that is ours (offline
  /// every human fighter; online one whose root network view is locally owned).
  bool takesLocalInput() const;

 protected:
  /// Jump input: the move action's y on the action-based path; otherwise a random value in [40, 60], so
  /// that on the touch path the jump button alone decides.
  virtual float GetJumpMovementInput();
  /// The movement input: the move action (action-based path), horizontalMove (computer fighter) or the
  /// move stick (touch path); zero for a copy of another participant's fighter.
  virtual eng::Vec2 GetMovementInput();
  /// (x of GetMovementInput(), 0).
  virtual eng::Vec2 GetHorizontalMovementInput();
  /// (0, y of GetMovementInput()).
  virtual eng::Vec2 GetVertivalMovementInput();

 private:
  eng::World& world() const;
  /// Steering of a computer fighter toward its target, turning back at the arena's edges. False when
  /// it has no target to steer by (no edge reached, no enemy, no local player): the step then ends.
  bool steer(RagdollCreature& creature);
  /// Carries out the brain's decision: attacks, stands or walks (back in past an edge), and asks for a
  /// jump. `speed`: the centre limb's horizontal speed.
  void attackOrWalk(RagdollCreature& creature, float speed);
  /// The jump of the fighter this device controls (its jump button) or of a computer fighter (its brain).
  void jump(RagdollCreature& creature, RagdollCreatureMovement& m);
  /// The jump impulse, when grounded and the jump delay has passed.
  void leap(RagdollCreature& creature, RagdollCreatureMovement& m);
  /// The walk a copy of another participant's fighter shows: no call carries its input, so its legs
  /// follow the synced velocity of its centre limb.
  eng::Vec2 remoteWalk(const RagdollCreature& creature);

  /// The way a remote copy walks now: -1, 0 or 1.
  float remoteWalk_ = 0.0f;
  /// A computer fighter stands beyond an edge this step.
  bool atEdge_ = false;
  /// A computer fighter's brain asked for a jump this step.
  bool jumpWanted_ = false;
};

/// The arena's edges for computer fighters: beyond ±AI_EDGE_X in x they turn back.
inline constexpr float AI_EDGE_X = 22.0f;
/// The walking input of a computer fighter (its speed factor is 1).
inline constexpr float AI_WALK = 2.0f;
/// Horizontal speeds, units per second, at which a remote copy starts and stops its walk animation: two
/// thresholds, so a speed that hovers near one does not flicker the legs between walking and standing.
inline constexpr float REMOTE_WALK_START_SPEED = 0.6f;
inline constexpr float REMOTE_WALK_STOP_SPEED = 0.3f;

}  // namespace ff
