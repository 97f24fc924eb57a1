/*
 * Turns the linked registrations into a table of component types and answers lookups on it.
 * program() walks the list once and hands each type to ensure(), which runs that registration's
 * apply(); this calls insert() and then fills in the new entry. A type that inherits calls
 * ensure() for its base from within its own apply(), so the base's entries are there to copy
 * whatever the list order.
 */
#include "engine/core/registry.h"

#include <algorithm>
#include <cassert>

#include "engine/core/registration_list.h"

namespace eng {

std::string_view callArgTypeName(const CallArg& arg) {
  // The order must follow the alternatives of CallArg, because the variant's index picks the name:
  // a float has index 2 and gives "float".
  static constexpr std::string_view NAMES[] = {"bool", "int", "float", "string", "vec2"};
  return NAMES[arg.index()];
}

std::string RemoteCallInfo::signature() const {
  std::string out = name + "(";
  for (std::size_t i = 0; i < parameters.size(); ++i) out += (i ? ", " : "") + std::string(parameters[i]);
  return out + ")";
}

const FieldInfo* ComponentType::field(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

std::string ComponentType::problemOf(const Component& c) const {
  for (const auto& check : checks)
    if (std::string problem = check(c); !problem.empty()) return problem;
  return {};
}

const OperationInfo* ComponentType::operation(std::string_view n) const {
  for (auto& o : operations)
    if (o.name == n) return &o;
  return nullptr;
}

const RemoteCallInfo* ComponentType::remoteCall(std::string_view n) const {
  for (auto& r : remoteCalls)
    if (r.name == n) return &r;
  return nullptr;
}

ComponentRegistrationBase::ComponentRegistrationBase(std::type_index type) : type_(type) {
  RegistrationList::add(*this);
}

const ComponentRegistry& ComponentRegistry::program() {
  // Built once, after static initialisation has linked every registration; read-only from then on.
  static const ComponentRegistry registry = [] {
    ComponentRegistry r;
    for (const ComponentRegistrationBase* reg = RegistrationList::components(); reg; reg = reg->next_)
      r.ensure(reg->type_);
    return r;
  }();
  return registry;
}

const ComponentType* ComponentRegistry::ensure(std::type_index type) {
  // The type may already have been inserted as the base of an earlier one; applying it again would
  // insert it twice.
  if (auto it = byType_.find(type); it != byType_.end()) return it->second;
  for (const ComponentRegistrationBase* reg = RegistrationList::components(); reg; reg = reg->next_)
    if (reg->type_ == type) {
      reg->apply(*this);
      return byType_.at(type);
    }
  return nullptr;
}

ComponentType& ComponentRegistry::insert(std::string name, std::type_index type,
                                         std::function<std::unique_ptr<Component>()> create) {
  assert(!byType_.count(type) && "one C++ type registered twice");
  assert(!byName_.count(name) && "two C++ types registered under one name");
  auto owned = std::make_unique<ComponentType>();
  owned->name = name;
  owned->type = type;
  owned->create = std::move(create);
  // Each entry has its own heap allocation, so this reference and the map pointers survive growth
  // of types_, even when a nested ensure() inserts a base while the derived entry is still being
  // filled.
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
  // types_ follows the order of insertion, which depends on static initialisation across files;
  // sorting makes the result stable.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace eng
