/*
 * Keeps named booleans in a flat list and derives the sprite's texture from them. awake() and each
 * setBool() that changes or creates a parameter end in apply(), which scans the state table and
 * writes the result to the entity's SpriteRenderer, if it has one.
 */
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
  // Unknown keys are refused so that a misspelt one is reported instead of silently dropped.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "parameter" && it.key() != "texture")
      return ctx.fail(expected() + " (unknown key \"" + it.key() + "\")");
  auto p = j.find("parameter");
  if (p == j.end() || !p->is_string()) return ctx.fail(expected());
  v.parameter = p->get<std::string>();
  auto t = j.find("texture");
  if (t == j.end()) {
    // A row without a texture is valid; resetting clears whatever v held before.
    v.texture = {};
    return true;
  }
  return FieldCodec<Texture>::read(v.texture, *t, ctx);
}

void Animator::awake() {
  // A parameter that already has a value keeps it, and a name listed twice is added once.
  for (const std::string& name : parameters)
    if (!find(name)) values_.emplace_back(name, false);
  apply();
}

const std::pair<std::string, bool>* Animator::find(std::string_view name) const {
  for (const auto& entry : values_)
    if (entry.first == name) return &entry;
  return nullptr;
}

void Animator::setBool(std::string_view name, bool value) {
  if (auto* entry = const_cast<std::pair<std::string, bool>*>(find(name))) {
    // An unchanged value skips apply(), so repeated calls do not write the sprite's texture again.
    if (entry->second == value) return;
    entry->second = value;
  } else {
    values_.emplace_back(std::string(name), value);
  }
  apply();
}

bool Animator::getBool(std::string_view name) const {
  const auto* entry = find(name);
  return entry && entry->second;
}

bool Animator::hasParameter(std::string_view name) const { return find(name) != nullptr; }

void Animator::apply() {
  if (states.empty()) return;
  int chosen = -1;
  // The lowest true row wins: with rows 0 and 2 both true, 0 is chosen.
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
