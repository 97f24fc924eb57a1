#include "combat/beam_action.h"

#include "engine/core/entity.h"
#include "engine/core/registry.h"

namespace ff {

namespace {

const eng::ComponentRegistration<BeamAction> registration("BeamAction", [](eng::TypeBuilder<BeamAction>& type) {
  type.field("LB", &BeamAction::LB).field("RB", &BeamAction::RB).field("LT", &BeamAction::LT);
});

}  // namespace

bool BeamAction::contains(eng::Vec2 p) const {
  if (!LB || !RB || !LT) return false;
  eng::Vec2 lb = LB->transform().position().xy();
  float right = RB->transform().position().x;
  float top = LT->transform().position().y;
  return lb.x < p.x && p.x < right && lb.y < p.y && p.y < top;
}

}  // namespace ff
