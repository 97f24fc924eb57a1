/*
 * Links a component to its entity, its world and the world's scheduler, which does the work for
 * routines and delayed calls. Due times are taken from the clock's precise game time, so they
 * follow the time scale. The world is reached through the entity, so routines, delayed calls and
 * transform access need an attached component.
 */
#include "engine/core/component.h"

#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scheduler.h"
#include "engine/core/world.h"

namespace eng {

Transform& Component::transform() const { return entity_->transform(); }
World& Component::world() const { return entity_->world(); }

std::string_view Component::typeName() const { return type_ ? std::string_view(type_->name) : "(unregistered)"; }

void Component::setEnabled(bool on) {
  if (on == enabled_) return;
  bool was = enabled_;
  // Stored before the world is told, so code run by that notice already sees the new state; the
  // old one is passed along separately.
  enabled_ = on;
  if (entity_) entity_->world().componentEnabledChanged(*this, was);
}

bool Component::isActiveAndEnabled() const { return enabled_ && entity_ && entity_->activeInHierarchy(); }

std::uint64_t Component::startRoutine(Routine routine) {
  World& w = world();
  return w.scheduler().start(*this, std::move(routine), w.clock().preciseTime(), w.clock().frameCount());
}

void Component::stopRoutine(std::uint64_t id) { world().scheduler().stop(id); }
void Component::stopAllRoutines() { world().scheduler().stopAll(*this); }

void Component::callLater(std::string_view operation, float delay) {
  world().scheduler().callLater(*this, operation, world().clock().preciseTime() + delay, 0.0f);
}

void Component::callRepeating(std::string_view operation, float delay, float period) {
  if (period <= 0.0f) {
    log::warning("callRepeating(\"" + std::string(operation) + "\") needs a positive period; calling once");
    // Zero is also what callLater passes, so a bad period ends as one call after the delay.
    period = 0.0f;
  }
  world().scheduler().callLater(*this, operation, world().clock().preciseTime() + delay, period);
}

void Component::cancelCall(std::string_view operation) { world().scheduler().cancel(*this, operation); }
void Component::cancelAllCalls() { world().scheduler().cancelAll(*this); }
bool Component::isCallPending(std::string_view operation) const {
  return world().scheduler().isPending(*this, operation);
}

bool Component::callOperation(std::string_view operation) {
  // An unregistered component has no type and so takes the same error path as an unknown name.
  const OperationInfo* op = type_ ? type_->operation(operation) : nullptr;
  if (!op) {
    log::error("component " + std::string(typeName()) + " on \"" + (entity_ ? entity_->path() : "?") +
               "\" has no operation \"" + std::string(operation) + "\"");
    return false;
  }
  op->call(*this, OpArg{});
  return true;
}

}  // namespace eng
