#pragma once
// An entity: a named thing in a scene with a transform, components and children.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace eng {

class World;

/// Whether a lookup also visits inactive entities and disabled components.
enum class Inactive { Skip, Include };

class Entity {
 public:
  Entity(World& world, std::string name);
  ~Entity();
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  World& world() const { return world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool hasTag(std::string_view tag) const { return tag_ == tag; }
  /// Physics and drawing layer, 0 to 31.
  int layer() const { return layer_; }
  void setLayer(int layer);

  /// The entity's own flag.
  bool activeSelf() const { return active_; }
  /// Its own flag and every parent's.
  bool activeInHierarchy() const;
  /// Activating runs awake/onEnable of components that now become active; deactivating runs onDisable
  /// and ends the routines of every component in the subtree that stops being active.
  void setActive(bool on);

  /// Slash-separated names from the root ("Fighter/Torso/Head").
  std::string path() const;
  /// True once destroy has been asked for (the entity lives until the end of the frame).
  bool isDestroying() const { return destroying_; }
  const LifeToken& lifeToken() const { return life_; }
  std::uint64_t serial() const { return serial_; }
  /// Entities marked so stay when another scene is loaded (only roots can be marked).
  bool survivesSceneLoad() const { return survives_; }

  // Components -----------------------------------------------------------------------------------
  /// Creates a component of type T (registered or not); awake and onEnable run at once when the entity
  /// is active in the hierarchy.
  template <class T, class... Args>
  T& add(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    attach(std::move(owned));
    return ref;
  }
  /// Attaches an already created component (used by the data loader).
  Component& attach(std::unique_ptr<Component> component, bool runLifecycle = true);

  /// The first component of type T on this entity, or nullptr.
  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (auto* t = componentCast<T>(c.get()); t && !c->destroyQueued_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getAll() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = componentCast<T>(c.get()); t && !c->destroyQueued_) out.push_back(t);
    return out;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  /// This entity and its descendants, depth first, parent before children.
  template <class T>
  T* findInDescendants(Inactive inactive = Inactive::Skip) const {
    T* found = nullptr;
    walk(inactive, [&](const Entity& e) {
      for (auto& c : e.components_)
        if (auto* t = componentCast<T>(c.get()); t && usable(*c, inactive)) {
          found = t;
          return false;
        }
      return true;
    });
    return found;
  }
  template <class T>
  std::vector<T*> findAllInDescendants(Inactive inactive = Inactive::Skip) const {
    std::vector<T*> out;
    walk(inactive, [&](const Entity& e) {
      for (auto& c : e.components_)
        if (auto* t = componentCast<T>(c.get()); t && usable(*c, inactive)) out.push_back(t);
      return true;
    });
    return out;
  }
  /// This entity and then each parent up to the root.
  template <class T>
  T* findInAncestors() const {
    for (const Entity* e = this; e; e = e->parentEntity())
      if (T* t = e->get<T>()) return t;
    return nullptr;
  }

  Entity* parentEntity() const;
  Entity& rootEntity();
  /// A descendant by slash-separated path of names.
  Entity* find(std::string_view path) const;

  /// Visits this entity and its descendants depth first, parent before children. `visit` returns
  /// false to stop. Inactive subtrees are skipped unless `inactive` is Include.
  template <class F>
  bool walk(Inactive inactive, F&& visit) const {
    if (inactive == Inactive::Skip && !active_) return true;
    if (!visit(*this)) return false;
    for (Transform* child : transform_.children())
      if (!child->entity().walk(inactive, visit)) return false;
    return true;
  }

 private:
  friend class World;
  friend class Component;
  friend class WorldInternals;
  static bool usable(const Component& c, Inactive inactive) {
    return !c.destroyQueued_ && (inactive == Inactive::Include || c.enabled_);
  }

  World& world_;
  Transform transform_;
  std::string name_;
  std::string tag_ = "Untagged";
  LifeToken life_ = makeLifeToken();
  std::vector<std::unique_ptr<Component>> components_;
  std::uint64_t serial_ = 0;
  int layer_ = 0;
  bool active_ = true;
  bool destroying_ = false;
  bool survives_ = false;
  bool alive_ = true;  // false while being torn down, so lookups skip it
};

}  // namespace eng
