/*
 * Implements an entity's activation, its ownership of components and its lookups through the tree.
 * Parent links live in the transform, so upward walks go through parentEntity, which is null at a
 * root. State changes are made here first and then passed to the world, which runs the lifecycle
 * calls that follow from them.
 */
#include "engine/core/entity.h"

#include <cassert>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace eng {

Entity::Entity(World& world, std::string name) : world_(world), transform_(*this), name_(std::move(name)) {}

Entity::~Entity() {
  // Components go in reverse order of creation, so later ones (joints, colliders) let go of earlier
  // ones (bodies) first.
  while (!components_.empty()) components_.pop_back();
}

void Entity::setLayer(int layer) {
  assert(layer >= 0 && layer < 32);
  // Repeats the assert's test because NDEBUG builds compile the assert out.
  if (layer < 0 || layer >= 32) {
    log::warning("entity \"" + name_ + "\": layer " + std::to_string(layer) + " is outside 0..31; kept " +
                 std::to_string(layer_));
    return;
  }
  layer_ = layer;
  ++world_.layerWrites_;
}

bool Entity::activeInHierarchy() const {
  for (const Entity* e = this; e; e = e->parentEntity())
    if (!e->active_) return false;
  return true;
}

void Entity::setActive(bool on) {
  if (on == active_) return;
  // Read before the flag changes, since the world needs the old state and it cannot be worked out
  // afterwards.
  bool wasActive = activeInHierarchy();
  active_ = on;
  world_.applyActivation(*this, wasActive);
}

std::string Entity::path() const {
  std::string p = name_;
  for (const Entity* e = parentEntity(); e; e = e->parentEntity()) p = e->name_ + "/" + p;
  return p;
}

Component& Entity::attach(std::unique_ptr<Component> component, bool runLifecycle) {
  assert(component && !component->entity_);
  Component& c = *component;
  c.entity_ = this;
  if (!c.type_) c.type_ = ComponentRegistry::program().find(std::type_index(typeid(c)));
  // The entity owns the component from here on; `c` stays valid because the vector moves pointers,
  // not components.
  components_.push_back(std::move(component));
  world_.registerComponent(c);
  if (runLifecycle) world_.bringUp(c);
  return c;
}

Entity* Entity::parentEntity() const { return transform_.parent() ? &transform_.parent()->entity() : nullptr; }

Entity& Entity::rootEntity() { return transform_.root().entity(); }

Entity* Entity::find(std::string_view path) const {
  Transform* t = transform_.find(path);
  return t ? &t->entity() : nullptr;
}

}  // namespace eng
