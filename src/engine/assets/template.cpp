/*
 * Connects templates to the data files that name them and to the worlds that spawn them. Reading a
 * template field loads the named template at once, so a bad reference fails the file that holds
 * it. Both spawn functions build a copy, then activate its first root, and return null after
 * logging when the build fails or yields no root.
 */
#include "engine/assets/template.h"

#include <algorithm>

#include "engine/assets/loader.h"
#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/internal/world_internals.h"

namespace eng {

bool FieldCodec<TemplateRef>::read(TemplateRef& v, const Json& j, LoadContext& ctx) {
  v = {};
  if (j.is_null()) return true;
  if (!j.is_string()) return ctx.fail(expected());
  v.path = j.get<std::string>();
  // Every template field is something a component spawns. One that leads back to a template still
  // loading (itself, or one that includes or spawns this one) would spawn copies of itself without end.
  const std::vector<std::string>& loading = ctx.resources().templatesLoading();
  if (auto first = std::find(loading.begin(), loading.end(), v.path); first != loading.end()) {
    std::string loop;
    // The chain starts at the first match: with "R", "A" and "B" loading, a field naming "A"
    // reports "A" -> "B" -> "A" and leaves "R" out.
    for (auto it = first; it != loading.end(); ++it) loop += "\"" + *it + "\" -> ";
    return ctx.fail("a template that does not lead back to itself; \"" + v.path + "\" spawns itself in a loop (" +
                    loop + "\"" + v.path + "\")");
  }
  v.tpl = ctx.resources().loadTemplate(v.path);
  if (!v.tpl) return ctx.fail("a template that loads (see the line above)");
  return true;
}

Entity* World::spawn(const Template& tpl, Vec3 position, float angle, Entity* parent) {
  BuildResult built = buildTemplate(*this, tpl, parent);
  if (!built.ok() || built.roots.empty()) {
    log::error(built.error.empty() ? "spawn: template " + tpl.path() + " is empty" : built.error);
    return nullptr;
  }
  Entity& root = *built.roots.front();
  // Placement comes before activation, so whatever activation runs finds the copy already in
  // position.
  root.transform().setPosition(position);
  root.transform().setAngle(angle);
  WorldInternals::activateTree(*this, root);
  return &root;
}

// Unlike spawn, this leaves the root's transform as the template built it.
Entity* World::spawnUnder(const Template& tpl, Entity& parent) {
  BuildResult built = buildTemplate(*this, tpl, &parent);
  if (!built.ok() || built.roots.empty()) {
    log::error(built.error.empty() ? "spawn: template " + tpl.path() + " is empty" : built.error);
    return nullptr;
  }
  WorldInternals::activateTree(*this, *built.roots.front());
  return built.roots.front();
}

}  // namespace eng
