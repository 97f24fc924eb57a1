/*
 * Reads, writes and calls bindings from a control to a component operation. Reading settles the
 * component type, then the operation and argument, and leaves the target path to a deferred lookup
 * that fills the reference later. Calling finds the type, operation and component again by name,
 * so a binding holds no component pointer, and a target that has gone gives a logged warning and
 * false.
 */
#include "engine/ui/op_binding.h"

#include <functional>
#include <limits>

#include "engine/core/data_number.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"

namespace eng {
namespace {

// Components already marked destroyed can still be in the list, so they are passed over. Types are
// compared by pointer, so only an exact match counts.
Component* findComponent(const Entity& e, const ComponentType* type) {
  for (auto& c : e.components())
    if (c->type() == type && !c->isDestroyed()) return c.get();
  return nullptr;
}

// Integers are tested before numbers in general because is_number() is true for both: 3 is kept as
// an int, 3.0 as a float. Null, objects and arrays of another length are refused.
bool readArgument(const Json& j, OpArg& out) {
  if (j.is_boolean()) {
    out = j.get<bool>();
  } else if (j.is_number_integer()) {
    // The bounds make the cast below lossless: 3000000000 is refused, not wrapped.
    auto n = dataInteger(j, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!n) return false;
    out = static_cast<int>(*n);
  } else if (j.is_number()) {
    auto f = dataFloat(j);
    if (!f) return false;
    out = *f;
  } else if (j.is_string()) {
    out = j.get<std::string>();
  } else if (j.is_array() && j.size() == 2) {
    auto x = dataFloat(j[0]), y = dataFloat(j[1]);
    if (!x || !y) return false;
    out = Vec2{*x, *y};
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool OpBinding::invoke(const OpArg& value) const {
  const ComponentType* type = ComponentRegistry::program().find(component);
  const OperationInfo* op = type ? type->operation(operation) : nullptr;
  Entity* e = target.get();
  Component* c = e && type ? findComponent(*e, type) : nullptr;
  if (!c || !op) {
    log::warning("UI binding " + component + "." + operation + " on \"" + targetPath + "\" not called: the " +
                 (e ? "component" : "entity") + " is gone");
    return false;
  }
  op->call(*c, hasArgument ? argument : value);
  return true;
}

void invokeAll(const std::vector<OpBinding>& bindings, const OpArg& value) {
  // An operation that resizes the list would invalidate the iterators of a loop over the original.
  // Bindings it adds wait for the next call, and ones it removes still run in this round.
  std::vector<OpBinding> copy = bindings;
  for (const OpBinding& b : copy) b.invoke(value);
}

// The names are not checked here; a wrong one shows only when invoke fails. The path is a
// snapshot, so it does not follow a target that is moved later.
OpBinding bindOperation(Entity& target, std::string component, std::string operation) {
  OpBinding b;
  b.target.reset(&target);
  b.targetPath = target.path();
  b.component = std::move(component);
  b.operation = std::move(operation);
  return b;
}

// The value is cleared first, so no old argument survives a reload. After a failure it may be left
// partly filled.
bool FieldCodec<OpBinding>::read(OpBinding& v, const Json& j, LoadContext& ctx) {
  v = {};
  if (!j.is_object()) return ctx.fail(expected());
  for (auto& [key, value] : j.items())
    if (key != "target" && key != "component" && key != "operation" && key != "argument")
      return ctx.fail("a binding with only \"target\", \"component\", \"operation\" and \"argument\" (not \"" + key +
                      "\")");
  // Presence is checked before any j[key] below, because indexing a const Json object with a
  // missing key is undefined.
  for (const char* key : {"target", "component", "operation"})
    if (!j.contains(key)) return ctx.fail(std::string("a binding with \"") + key + "\"");
  auto nested = [&](const char* key, const std::function<bool()>& read) { return ctx.readNested(key, j[key], read); };

  const ComponentType* type = nullptr;
  bool ok = nested("component", [&] {
    if (!j["component"].is_string()) return ctx.fail("a component type name");
    v.component = j["component"].get<std::string>();
    // The type found here is used by the operation and target steps, which run only while ok is
    // true, so they never see a null type.
    type = ComponentRegistry::program().find(v.component);
    return type ? true : ctx.fail("a registered component type");
  });
  ok = ok && nested("operation", [&] {
         if (!j["operation"].is_string()) return ctx.fail("an operation name");
         v.operation = j["operation"].get<std::string>();
         if (type->operation(v.operation)) return true;
         std::string names;
         for (const OperationInfo& o : type->operations) names += (names.empty() ? "" : ", ") + o.name;
         return ctx.fail("an operation of " + v.component + " (" + (names.empty() ? "it has none" : "one of " + names) +
                         ")");
       });
  // A missing argument is fine: hasArgument stays false and the control's own value is passed.
  ok = ok && (!j.contains("argument") || nested("argument", [&] {
         if (!readArgument(j["argument"], v.argument)) {
           const Json& a = j["argument"];
           // Tells a number out of range from a wrong kind of value: 3000000000 gets the message
           // about limits, null the one listing the accepted kinds.
           bool numbers = a.is_number() || (a.is_array() && a.size() == 2 && a[0].is_number() && a[1].is_number());
           if (numbers)
             return ctx.fail("numbers from " + describeNumber(-MAX_DATA_MAGNITUDE) + " to " +
                             describeNumber(MAX_DATA_MAGNITUDE) + " (whole ones within the range of an int)");
           return ctx.fail("true/false, a number, a string or [x, y]");
         }
         v.hasArgument = true;
         return true;
       }));
  return ok && nested("target", [&] {
           if (!j["target"].is_string()) return ctx.fail("an entity path");
           v.targetPath = j["target"].get<std::string>();
           // The lookup runs after this function has returned and writes through this pointer, so
           // the binding must stay at its address until then; a vector holding it must not
           // reallocate.
           OpBinding* slot = &v;
           ctx.deferEntity(v.targetPath, "an entity with a " + v.component + " component", [slot, type](Entity* e) {
             if (!e || !findComponent(*e, type)) return false;
             slot->target.reset(e);
             return true;
           });
           return true;
         });
}

// Writes the path as stored, not the target's present one, so a binding whose target has gone can
// still be written.
Json FieldCodec<OpBinding>::write(const OpBinding& v) {
  Json out = {{"target", v.targetPath}, {"component", v.component}, {"operation", v.operation}};
  if (!v.hasArgument) return out;
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        // A Vec2 becomes the two-element array that readArgument accepts, and an empty argument
        // writes no key.
        if constexpr (std::is_same_v<A, Vec2>)
          out["argument"] = Json::array({a.x, a.y});
        else if constexpr (!std::is_same_v<A, std::monostate>)
          out["argument"] = a;
      },
      v.argument);
  return out;
}

}  // namespace eng
