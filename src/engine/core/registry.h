#pragma once
// The component-type registry: every component type that data files may name registers its name, its
// serialisable fields, its operations (for buttons, toggles and delayed calls) and its remote-call
// handlers once, in its own source file, next to the code they describe:
//
//   const eng::ComponentRegistration<RagdollLimb> registration("RagdollLimb", [](auto& type) {
//     type.field("muscleForce", &RagdollLimb::muscleForce).op("ResetMuscleRotation",
//     &RagdollLimb::ResetMuscleRotation);
//   });
//
// The registrations of every linked file make up the program's registry, built once on first use and
// read-only afterwards (ComponentRegistry::program()); nothing patches it at run time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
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

/// One argument of a remote call, of one of the types the network carries.
using CallArg = std::variant<bool, std::int32_t, float, std::string, Vec2>;
using CallArgs = std::vector<CallArg>;

/// The name of a call argument's type, for messages ("int", "float", ...).
std::string_view callArgTypeName(const CallArg& arg);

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

/// Who may send a remote call that a handler accepts.
enum class RpcFrom : std::uint8_t {
  Owner,   ///< only the participant that owns the view the call came through
  Anyone,  ///< any participant of the room
};

/// A remote-call handler with its typed parameter list.
struct RemoteCallInfo {
  std::string name;
  /// Who may send it; a call from anyone else is dropped unrun.
  RpcFrom from = RpcFrom::Owner;
  /// The parameter types in order ("int", "float", "bool", "string", "vec2").
  std::vector<std::string_view> parameters;
  /// Runs the handler when `args` match the parameters exactly (count and types); false otherwise,
  /// without running it.
  std::function<bool(Component&, const CallArgs&)> call;

  /// "RPC_SetHealth(int)", for messages.
  std::string signature() const;
};

struct ComponentType {
  std::string name;
  std::type_index type = std::type_index(typeid(void));
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  std::vector<RemoteCallInfo> remoteCalls;
  /// Checks of the fields together (see TypeBuilder::check); each returns a problem or "".
  std::vector<std::function<std::string(const Component&)>> checks;

  const FieldInfo* field(std::string_view n) const;
  /// The first problem the checks find in `c`, or "".
  std::string problemOf(const Component& c) const;
  const OperationInfo* operation(std::string_view n) const;
  const RemoteCallInfo* remoteCall(std::string_view n) const;
};

/// What the target of an entity reference field must be beyond existing (see TypeBuilder::field).
struct EntityFit {
  std::string what;  ///< "a weapon (an entity with a weapon component)"
  bool (*fits)(const Entity&) = nullptr;
};

/// The loader's context for one field read, with every entity the field references held to a fit.
class FittingContext final : public LoadContext {
 public:
  FittingContext(LoadContext& inner, const EntityFit& fit) : inner_(inner), fit_(fit) {}
  bool fail(std::string_view what) override { return inner_.fail(what); }
  void deferEntity(std::string path, std::string, std::function<bool(Entity*)> apply) override {
    inner_.deferEntity(std::move(path), fit_.what, [apply = std::move(apply), fits = fit_.fits](Entity* e) {
      return apply(e) && e && fits(*e);
    });
  }
  Resources& resources() override { return inner_.resources(); }
  World& world() override { return inner_.world(); }
  bool readNested(std::string_view key, const Json& value, const std::function<bool()>& read) override {
    return inner_.readNested(key, value, read);
  }

 private:
  LoadContext& inner_;
  const EntityFit& fit_;
};

template <class T>
class TypeBuilder;

class ComponentRegistry {
 public:
  /// The program's registry: every ComponentRegistration linked into it. Built on first use.
  static const ComponentRegistry& program();

  const ComponentType* find(std::string_view name) const;
  const ComponentType* find(std::type_index type) const;
  /// Every registered name, sorted (for error messages and tooling).
  std::vector<std::string> names() const;

 private:
  template <class T>
  friend class TypeBuilder;
  template <class T>
  friend class ComponentRegistration;
  ComponentRegistry() = default;
  /// Runs the registration of `type` if it has not run yet (a derived type copies its base's entries).
  const ComponentType* ensure(std::type_index type);
  ComponentType& insert(std::string name, std::type_index type, std::function<std::unique_ptr<Component>()> create);

  std::vector<std::unique_ptr<ComponentType>> types_;
  std::unordered_map<std::string, ComponentType*> byName_;
  std::unordered_map<std::type_index, ComponentType*> byType_;
};

/// One file's registration of one component type; link-time static objects form the program's list.
class ComponentRegistrationBase {
 public:
  ComponentRegistrationBase(const ComponentRegistrationBase&) = delete;
  ComponentRegistrationBase& operator=(const ComponentRegistrationBase&) = delete;

 protected:
  explicit ComponentRegistrationBase(std::type_index type);
  virtual ~ComponentRegistrationBase() = default;
  virtual void apply(ComponentRegistry& registry) const = 0;

 private:
  friend class RegistrationList;
  friend class ComponentRegistry;
  std::type_index type_;
  const ComponentRegistrationBase* next_ = nullptr;
};

/// Declare one at namespace scope in the component's source file.
template <class T>
class ComponentRegistration final : public ComponentRegistrationBase {
 public:
  using Describe = void (*)(TypeBuilder<T>&);
  ComponentRegistration(const char* name, Describe describe)
      : ComponentRegistrationBase(std::type_index(typeid(T))), name_(name), describe_(describe) {}

 private:
  void apply(ComponentRegistry& registry) const override;
  const char* name_;
  Describe describe_;
};

template <class T>
class TypeBuilder {
 public:
  TypeBuilder(ComponentRegistry& registry, ComponentType& type) : registry_(registry), type_(type) {}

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

  /// A numeric field (a number, Vec2, Vec3 or a list of them) whose values must also lie in `range`.
  template <class M, class C>
  TypeBuilder& field(std::string name, M C::*member, Range range) {
    static_assert(std::is_base_of_v<C, T>);
    FieldInfo info;
    info.name = std::move(name);
    info.expected = rangedExpected<M>(range);
    info.read = [member, range](Component& c, const Json& j, LoadContext& ctx) {
      return readInRange(static_cast<T&>(c).*member, j, ctx, range);
    };
    info.write = [member](const Component& c) { return FieldCodec<M>::write(static_cast<const T&>(c).*member); };
    replace(type_.fields, std::move(info));
    return *this;
  }

  /// An entity reference field (one reference or a list of them) whose targets must also pass `fit`,
  /// checked once the file's entities are built: `what` says what the target is for messages.
  template <class M, class C>
  TypeBuilder& field(std::string name, M C::*member, EntityFit fit) {
    static_assert(std::is_base_of_v<C, T>);
    FieldInfo info;
    info.name = std::move(name);
    info.expected = fit.what + " or null";
    info.read = [member, fit](Component& c, const Json& j, LoadContext& ctx) {
      FittingContext checked(ctx, fit);
      return FieldCodec<M>::read(static_cast<T&>(c).*member, j, checked);
    };
    info.write = [member](const Component& c) { return FieldCodec<M>::write(static_cast<const T&>(c).*member); };
    replace(type_.fields, std::move(info));
    return *this;
  }

  /// A check of the fields together, run once they are all read (from a file or a patch): `problem`
  /// returns what is wrong ("lowerAngle is above upperAngle") or an empty string.
  TypeBuilder& check(std::string (*problem)(const T&)) {
    type_.checks.push_back([problem](const Component& c) { return problem(static_cast<const T&>(c)); });
    return *this;
  }

  /// Copies the fields, operations and remote calls registered for a base type.
  template <class B>
  TypeBuilder& inherits() {
    static_assert(std::is_base_of_v<B, T>);
    if (const ComponentType* base = registry_.ensure(std::type_index(typeid(B)))) {
      for (const auto& f : base->fields) replace(type_.fields, FieldInfo(f));
      for (const auto& o : base->operations) replace(type_.operations, OperationInfo(o));
      for (const auto& r : base->remoteCalls) replace(type_.remoteCalls, RemoteCallInfo(r));
      for (const auto& check : base->checks) type_.checks.push_back(check);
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

  /// A remote-call handler. Its parameter types (bool, int32, float, std::string, Vec2, by value or
  /// const reference) are the call's signature: a call with other arguments is refused unrun. `from`
  /// says who may send it (by default only the view's owner).
  template <class C, class... P>
  TypeBuilder& rpc(std::string name, void (C::*fn)(P...), RpcFrom from = RpcFrom::Owner) {
    static_assert(std::is_base_of_v<C, T>);
    RemoteCallInfo info;
    info.name = std::move(name);
    info.from = from;
    info.parameters = {callParameterName<std::decay_t<P>>()...};
    info.call = [fn](Component& c, const CallArgs& args) {
      if (args.size() != sizeof...(P)) return false;
      return invokeChecked<P...>(static_cast<T&>(c), fn, args, std::index_sequence_for<P...>{});
    };
    replace(type_.remoteCalls, std::move(info));
    return *this;
  }

 private:
  template <class A>
  static constexpr std::string_view callParameterName() {
    static_assert(std::is_same_v<A, bool> || std::is_same_v<A, std::int32_t> || std::is_same_v<A, float> ||
                      std::is_same_v<A, std::string> || std::is_same_v<A, Vec2>,
                  "remote-call parameters are bool, int32, float, std::string or Vec2");
    if constexpr (std::is_same_v<A, bool>) return "bool";
    if constexpr (std::is_same_v<A, std::int32_t>) return "int";
    if constexpr (std::is_same_v<A, float>) return "float";
    if constexpr (std::is_same_v<A, std::string>) return "string";
    if constexpr (std::is_same_v<A, Vec2>) return "vec2";
    return "";
  }
  template <class... P, class Fn, std::size_t... I>
  static bool invokeChecked(T& t, Fn fn, const CallArgs& args, std::index_sequence<I...>) {
    if (!(std::holds_alternative<std::decay_t<P>>(args[I]) && ...)) return false;
    (t.*fn)(std::get<std::decay_t<P>>(args[I])...);
    return true;
  }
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
  ComponentRegistry& registry_;
  ComponentType& type_;
};

template <class T>
void ComponentRegistration<T>::apply(ComponentRegistry& registry) const {
  static_assert(std::is_base_of_v<Component, T>);
  std::function<std::unique_ptr<Component>()> create;
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
    create = [] { return std::make_unique<T>(); };
  TypeBuilder<T> builder(registry, registry.insert(name_, std::type_index(typeid(T)), std::move(create)));
  if (describe_) describe_(builder);
}

}  // namespace eng
