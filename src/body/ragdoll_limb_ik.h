#pragma once
// Points a fighter's weapon arm: a chain of limbs found by following joints inward from an outer limb,
// all given one aim angle as their muscle target once per frame, after every per-frame step. The angle
// comes from the sticks and the held item (the local human), from the direction to the enemy (an
// offline AI fighter), or from the owner's state stream (a remote copy).

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/field_codec.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "platform/multiplayer.h"

namespace eng {
class Entity;
}

namespace ff {

class AimFacing;
class RagdollCreature;
class RagdollLimb;

/// How the chain length is found.
enum class ChainLengthResolver { Automatic = 0, Manually = 1 };

class RagdollLimbIK final : public eng::Component, public StreamObserved {
 public:
  /// The aim angle last applied, degrees (0 points straight down, counter-clockwise positive).
  float angle = 0.0f;
  /// The fighter's aim point; its direction (+1 right, -1 left) gives the resting angle.
  eng::Ref<AimFacing> fMouse;
  /// The chain is driven only while this is set.
  eng::Ref<eng::Entity> ikTarget;
  /// Outer end of the chain (a limb object).
  eng::Ref<eng::Entity> firstLimb;
  /// Inner end of the chain; optional.
  eng::Ref<eng::Entity> lastLimb;
  ChainLengthResolver chainLengthResolver = ChainLengthResolver::Manually;
  /// The resolver in effect since the last chain building.
  ChainLengthResolver currentChainLengthResolver = ChainLengthResolver::Manually;
  /// Joint steps from firstLimb inward; the chain holds chainLength + 1 limbs.
  int chainLength = 0;
  /// Drive the chain.
  bool isActive = false;
  /// Give the chain limbs muscleForce := ikMuscleForce.
  bool isUseIKForce = true;
  float ikMuscleForce = 1.0f;
  /// Switch the chain limbs' muscles on.
  bool forceLimbToBeActive = true;
  /// The chain, inner end first: index chainLength is firstLimb.
  std::vector<eng::Ref<eng::Entity>> limbs;

  /// Steps inward from firstLimb: with `calculateMaxLength`, until no next limb (the largest chain the
  /// joints allow, plus one); otherwise until lastLimb or no next limb.
  int calculateChainLength(bool calculateMaxLength) const;
  /// The object of the connected body of the anchored joint on `current`, or nullptr.
  static eng::Entity* getNextLimb(eng::Entity* current);
  bool isAutomaticChainLengthResolver() const;
  /// Builds `limbs` (done at creation, and again when chainLength or the resolver changes).
  void initialize();
  /// Writes the aim angle to every chain limb that carries a RagdollLimb.
  void inverseKinematic();

  /// Signed angle in degrees from straight down (0, -1) to `v`, counter-clockwise positive: (1, 0) is
  /// 90, (0, 1) is 180, (-1, 0) is -90; 0 for a zero vector.
  static float aimAngle(eng::Vec2 v);

  /// The per-object state stream of this component's network view: the owner writes `angle`, a copy
  /// reads it and drives the chain at once. One 32-bit float.
  void writeStream(RpcArgs& out) override;
  bool readStream(const RpcArgs& in, std::size_t& at, bool apply) override;

 protected:
  void awake() override;
  void lateUpdate() override;

 private:
  /// Writes `angle` (and the forced muscle settings) to every chain limb that carries a RagdollLimb.
  void applyAngle();
  /// Decides the angle for this late step (see the file comment) and stores it in `angle`.
  void decideAngle();
  float humanAimAngle() const;
  RagdollCreature* creature() const;
  /// The limb of chain slot `i`, looked up once per chain building (again only while a live slot has
  /// none), so the per-frame steps do not search each entity's components.
  RagdollLimb* limbAt(std::size_t i);

  /// The limb on each entity of `limbs`, same order.
  std::vector<eng::Ref<RagdollLimb>> chainLimbs_;
  bool warnedShortChain_ = false;
};

}  // namespace ff

template <>
struct eng::EnumNames<ff::ChainLengthResolver> {
  static constexpr std::pair<const char*, ff::ChainLengthResolver> values[] = {
      {"Automatic", ff::ChainLengthResolver::Automatic},
      {"Manually", ff::ChainLengthResolver::Manually},
  };
};
