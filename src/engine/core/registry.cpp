#include "engine/core/registry.h"

#include <algorithm>
#include <cassert>

namespace eng {

const FieldInfo* ComponentType::field(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OperationInfo* ComponentType::operation(std::string_view n) const {
  for (auto& o : operations)
    if (o.name == n) return &o;
  return nullptr;
}

ComponentRegistry& ComponentRegistry::global() {
  static ComponentRegistry registry;
  return registry;
}

ComponentType& ComponentRegistry::insert(std::string name, std::type_index type,
                                         std::function<std::unique_ptr<Component>()> create) {
  // Registering again (a second world, a test) refreshes the entry instead of duplicating it.
  if (auto it = byType_.find(type); it != byType_.end()) {
    ComponentType& existing = *it->second;
    assert(existing.name == name && "one C++ type registered under two names");
    existing.create = std::move(create);
    return existing;
  }
  assert(!byName_.count(name) && "two C++ types registered under one name");
  auto owned = std::make_unique<ComponentType>();
  owned->name = name;
  owned->type = type;
  owned->create = std::move(create);
  ComponentType& ref = *owned;
  types_.push_back(std::move(owned));
  byName_[name] = &ref;
  byType_[type] = &ref;
  return ref;
}

const ComponentType* ComponentRegistry::find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::names() const {
  std::vector<std::string> out;
  for (auto& t : types_) out.push_back(t->name);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace eng
