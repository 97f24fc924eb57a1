#pragma once
// The component-type registry: every component type that data files may name registers its name,
// its serialisable fields and its operations (for buttons, toggles and delayed calls) once, at start.
//
//   registry.add<RagdollLimb>("RagdollLimb")
//       .field("muscleForce", &RagdollLimb::muscleForce)
//       .op("Jump", &RagdollLimb::jump);

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/field_codec.h"
#include "engine/core/math.h"

namespace eng {

/// The argument an operation receives from a UI control (none, a toggle's flag, a slider's value...).
using OpArg = std::variant<std::monostate, bool, int, float, std::string, Vec2>;

struct FieldInfo {
  std::string name;
  std::string expected;
  /// Sets the field from JSON; on a bad value records the error on the context and returns false.
  std::function<bool(Component&, const Json&, LoadContext&)> read;
  std::function<Json(const Component&)> write;
};

struct OperationInfo {
  std::string name;
  std::function<void(Component&, const OpArg&)> call;
};

struct ComponentType {
  std::string name;
  std::type_index type = std::type_index(typeid(void));
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;

  const FieldInfo* field(std::string_view n) const;
  const OperationInfo* operation(std::string_view n) const;
};

template <class T>
class TypeBuilder;

class ComponentRegistry {
 public:
  /// The program's registry. It holds program data only (names and accessors), never world state.
  static ComponentRegistry& global();

  template <class T>
  TypeBuilder<T> add(std::string name);
  const ComponentType* find(std::string_view name) const;
  const ComponentType* find(std::type_index type) const;
  /// Every registered name, sorted (for error messages and tooling).
  std::vector<std::string> names() const;

 private:
  template <class T>
  friend class TypeBuilder;
  ComponentType& insert(std::string name, std::type_index type, std::function<std::unique_ptr<Component>()> create);
  std::vector<std::unique_ptr<ComponentType>> types_;
  std::unordered_map<std::string, ComponentType*> byName_;
  std::unordered_map<std::type_index, ComponentType*> byType_;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& type) : type_(type) {}

  /// A field read from data. Member pointers of a base class work too.
  template <class M, class C>
  TypeBuilder& field(std::string name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    FieldInfo info;
    info.name = std::move(name);
    info.expected = FieldCodec<M>::expected();
    info.read = [member](Component& c, const Json& j, LoadContext& ctx) {
      return FieldCodec<M>::read(static_cast<T&>(c).*member, j, ctx);
    };
    info.write = [member](const Component& c) { return FieldCodec<M>::write(static_cast<const T&>(c).*member); };
    replace(type_.fields, std::move(info));
    return *this;
  }

  /// Copies the fields and operations already registered for a base type.
  template <class B>
  TypeBuilder& inherits() {
    static_assert(std::is_base_of_v<B, T>);
    if (const ComponentType* base = ComponentRegistry::global().find(std::type_index(typeid(B)))) {
      for (const auto& f : base->fields) replace(type_.fields, FieldInfo(f));
      for (const auto& o : base->operations) replace(type_.operations, OperationInfo(o));
    }
    return *this;
  }

  template <class C>
  TypeBuilder& op(std::string name, void (C::*fn)()) {
    return addOp(std::move(name), [fn](T& t, const OpArg&) { (t.*fn)(); });
  }
  template <class C>
  TypeBuilder& op(std::string name, void (C::*fn)(bool)) {
    return addOp(std::move(name), [fn](T& t, const OpArg& a) { (t.*fn)(argAs<bool>(a)); });
  }
  template <class C>
  TypeBuilder& op(std::string name, void (C::*fn)(int)) {
    return addOp(std::move(name), [fn](T& t, const OpArg& a) { (t.*fn)(argAs<int>(a)); });
  }
  template <class C>
  TypeBuilder& op(std::string name, void (C::*fn)(float)) {
    return addOp(std::move(name), [fn](T& t, const OpArg& a) { (t.*fn)(argAs<float>(a)); });
  }
  template <class C>
  TypeBuilder& op(std::string name, void (C::*fn)(const std::string&)) {
    return addOp(std::move(name), [fn](T& t, const OpArg& a) { (t.*fn)(argAs<std::string>(a)); });
  }
  template <class C>
  TypeBuilder& op(std::string name, void (C::*fn)(Vec2)) {
    return addOp(std::move(name), [fn](T& t, const OpArg& a) { (t.*fn)(argAs<Vec2>(a)); });
  }

 private:
  template <class A>
  static A argAs(const OpArg& a) {
    if (auto* v = std::get_if<A>(&a)) return *v;
    if constexpr (std::is_arithmetic_v<A>) {
      if (auto* b = std::get_if<bool>(&a)) return static_cast<A>(*b);
      if (auto* i = std::get_if<int>(&a)) return static_cast<A>(*i);
      if (auto* f = std::get_if<float>(&a)) return static_cast<A>(*f);
    }
    return A{};
  }
  TypeBuilder& addOp(std::string name, std::function<void(T&, const OpArg&)> fn) {
    OperationInfo info;
    info.name = std::move(name);
    info.call = [fn = std::move(fn)](Component& c, const OpArg& a) { fn(static_cast<T&>(c), a); };
    replace(type_.operations, std::move(info));
    return *this;
  }
  template <class Info>
  static void replace(std::vector<Info>& list, Info info) {
    for (auto& existing : list)
      if (existing.name == info.name) {
        existing = std::move(info);
        return;
      }
    list.push_back(std::move(info));
  }
  ComponentType& type_;
};

template <class T>
TypeBuilder<T> ComponentRegistry::add(std::string name) {
  static_assert(std::is_base_of_v<Component, T>);
  std::function<std::unique_ptr<Component>()> create;
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
    create = [] { return std::make_unique<T>(); };
  return TypeBuilder<T>(insert(std::move(name), std::type_index(typeid(T)), std::move(create)));
}

}  // namespace eng
