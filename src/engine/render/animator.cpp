#include "engine/render/animator.h"

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/render/sprite_renderer.h"

namespace eng {

namespace {

const ComponentRegistration<Animator> registration("Animator", [](TypeBuilder<Animator>& type) {
  type.field("parameters", &Animator::parameters)
      .field("states", &Animator::states)
      .field("defaultTexture", &Animator::defaultTexture);
});

}  // namespace

bool FieldCodec<AnimatorState>::read(AnimatorState& v, const Json& j, LoadContext& ctx) {
  if (!j.is_object()) return ctx.fail(expected());
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "parameter" && it.key() != "texture")
      return ctx.fail(expected() + " (unknown key \"" + it.key() + "\")");
  auto p = j.find("parameter");
  if (p == j.end() || !p->is_string()) return ctx.fail(expected());
  v.parameter = p->get<std::string>();
  auto t = j.find("texture");
  if (t == j.end()) {
    v.texture = {};
    return true;
  }
  return FieldCodec<Texture>::read(v.texture, *t, ctx);
}

void Animator::awake() {
  for (const std::string& name : parameters) values_.try_emplace(name, false);
  apply();
}

void Animator::setBool(std::string_view name, bool value) {
  auto it = values_.find(name);
  if (it == values_.end())
    values_.emplace(std::string(name), value);
  else if (it->second == value)
    return;
  else
    it->second = value;
  apply();
}

bool Animator::getBool(std::string_view name) const {
  auto it = values_.find(name);
  return it != values_.end() && it->second;
}

bool Animator::hasParameter(std::string_view name) const { return values_.find(name) != values_.end(); }

void Animator::apply() {
  if (states.empty()) return;
  int chosen = -1;
  for (std::size_t i = 0; i < states.size(); ++i)
    if (getBool(states[i].parameter)) {
      chosen = static_cast<int>(i);
      break;
    }
  current_ = chosen;
  if (auto* sprite = entity().get<SpriteRenderer>())
    sprite->texture = chosen < 0 ? defaultTexture : states[static_cast<std::size_t>(chosen)].texture;
}

}  // namespace eng
