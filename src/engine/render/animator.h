#pragma once
// Boolean animation parameters on an entity, with an optional table that shows a texture per
// parameter: the first state whose parameter is true picks the texture of the entity's sprite.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/field_codec.h"
#include "engine/render/texture.h"

namespace eng {

/// One row of the state table: while `parameter` is true (and no earlier row's is), show `texture`.
struct AnimatorState {
  std::string parameter;
  Texture texture;
  bool operator==(const AnimatorState&) const = default;
};

/// Data: {"parameter": "WalkR", "texture": "Fighter/WalkRight"}.
template <>
struct FieldCodec<AnimatorState> {
  static std::string expected() { return "an object {\"parameter\": name, \"texture\": path}"; }
  static bool read(AnimatorState& v, const Json& j, LoadContext& ctx);
  static Json write(const AnimatorState& v) {
    return Json{{"parameter", v.parameter}, {"texture", FieldCodec<Texture>::write(v.texture)}};
  }
};

class Animator final : public Component {
 public:
  /// Parameters that exist from the start (false until set).
  std::vector<std::string> parameters;
  /// The state table, checked in order. Empty: the animator only stores parameters.
  std::vector<AnimatorState> states;
  /// Shown when the table is not empty and no state's parameter is true.
  Texture defaultTexture;

  /// Sets a parameter (creating it when new) and updates the shown texture.
  void setBool(std::string_view name, bool value);
  /// False for a parameter never declared or set.
  bool getBool(std::string_view name) const;
  bool hasParameter(std::string_view name) const;
  /// Index of the state shown now, or -1 for the default (or no table).
  int currentState() const { return current_; }

 protected:
  void awake() override;

 private:
  void apply();
  const std::pair<std::string, bool>* find(std::string_view name) const;

  // A handful of parameters, read every frame: a flat list compares fewer bytes than a tree.
  std::vector<std::pair<std::string, bool>> values_;
  int current_ = -1;
};

}  // namespace eng
