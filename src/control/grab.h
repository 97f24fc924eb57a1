#pragma once
// Lets a limb (typically a free hand) hold on to what it touches while the grab input is held: on a
// contact it joins the limb to the touched body (or pins it to the world when the touched object has no
// body) and makes the limb heavier while it holds a body; when the input is released the joint goes.
// Only the fighter this device controls reads the grab input; computer fighters and copies of other
// participants' fighters never do.
//
// The limb's own gravity scale is captured just before a grip on a body raises it, and exactly that
// value is given back when the grip ends; while nothing is held the scale is left alone.

#include <cstdint>
#include <utility>

#include "engine/core/component.h"
#include "engine/core/field_codec.h"
#include "engine/core/ref.h"
#include "platform/i_input_system.h"

namespace eng {
class Entity;
class Joint;
struct ActionContext;
struct Contact;
}  // namespace eng

namespace ff {

class RagdollLimb;

/// The kind of joint a grip makes.
enum class GrabMode : std::int32_t {
  Hinge = 0,   ///< the limb may turn about the grip
  Fixed = 1,   ///< the limb is welded to the body
  Spring = 2,  ///< a spring of springfrequency Hz
};

/// Gravity scale of a limb while it holds a body.
inline constexpr float GRAB_GRAVITY_SCALE = 3.0f;

class Grab final : public eng::Component, public IInputSystem {
 public:
  GrabMode grabMode = GrabMode::Hinge;
  /// For hinge joints: its local position is used as both anchors.
  eng::Ref<eng::Entity> grabPoint;
  /// Frequency of spring joints, Hz.
  float springfrequency = 1.0f;
  /// The grab reacts only when the limb's own collider lies on one of these layers (layer 31 never does).
  std::uint32_t grabLayer = 0;
  /// Input path; the world's flag at creation.
  bool useNewInputSystem = false;
  /// The limb on the same entity, found at start.
  eng::Ref<RagdollLimb> limb;
  /// The grab input is held.
  bool isGrabbing = false;
  /// The joint currently attached, owned by this component.
  eng::Ref<eng::Joint> joint;
  /// The limb body's gravity scale before the current grip raised it (a gravity scale, not a mass).
  float originalMass = 0.0f;

  /// Callback of the grab action (action-based path only): Started holds, Canceled releases.
  void OnGrab(const eng::ActionContext& context);
  /// Release: removes the joint and gives the limb its captured gravity scale back.
  void Reset();

  bool UseNewInputSystem() const override { return useNewInputSystem; }
  void SetUseNewInputSystem(bool b) override { useNewInputSystem = b; }

  /// True while a grip on a body has raised the limb's gravity scale (originalMass holds the old one).
  bool holdsBody() const { return gravityCaptured_; }

 protected:
  void awake() override;
  /// Finds the limb, listens to its contact-enter event, and subscribes OnGrab to the "Grab" action.
  void start() override;
  void update() override;
  void onDestroy() override;

 private:
  void onLimbContact(RagdollLimb& limb, const eng::Contact& contact);

  bool gravityCaptured_ = false;
  int listenerId_ = 0;
  eng::Ref<RagdollLimb> listenedLimb_;
};

}  // namespace ff

template <>
struct eng::EnumNames<ff::GrabMode> {
  static constexpr std::pair<const char*, ff::GrabMode> values[] = {
      {"Hinge", ff::GrabMode::Hinge},
      {"Fixed", ff::GrabMode::Fixed},
      {"Spring", ff::GrabMode::Spring},
  };
};
