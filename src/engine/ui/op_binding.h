#pragma once
// A control's binding to a registered operation of a component on some entity, as data writes it:
//   "onClick": [{"target": "Canvas/Menu", "component": "StartUI", "operation": "Play"}]
// "target" is an entity path of the same file (resolved once the file is built; a path naming no
// entity, or one without that component, refuses the file). "component" must be a registered type and
// "operation" one of its operations. An optional "argument" (true/false, a number, a string or [x, y])
// is passed instead of the control's own value (a toggle's flag, a scroll view's position).

#include <string>
#include <vector>

#include "engine/core/field_codec.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace eng {

class Entity;

struct OpBinding {
  Ref<Entity> target;
  /// The path as written, for messages.
  std::string targetPath;
  std::string component;
  std::string operation;
  bool hasArgument = false;
  OpArg argument;

  /// Calls the operation on the target's first component of the type, with the fixed argument if the
  /// binding has one, else `value`. Returns false (after logging one line) when the target or its
  /// component is gone.
  bool invoke(const OpArg& value) const;
};

/// Invokes every binding in order. A copy of the list is walked, so an operation may change it.
void invokeAll(const std::vector<OpBinding>& bindings, const OpArg& value);

/// Makes a binding in code (tests, components that build their UI): target must carry the component.
OpBinding bindOperation(Entity& target, std::string component, std::string operation);

template <>
struct FieldCodec<OpBinding> {
  static std::string expected() {
    return "a binding {\"target\": entity path, \"component\": type name, \"operation\": name}";
  }
  static bool read(OpBinding& v, const Json& j, LoadContext& ctx);
  static Json write(const OpBinding& v);
};

}  // namespace eng
