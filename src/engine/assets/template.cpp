/*
 * Turns template paths in data into loaded templates and spawns live copies of them. Both spawn
 * functions build the tree inactive, activate its first root and return it, or log one line and
 * return nullptr when the build fails or gives no root.
 */
#include "engine/assets/template.h"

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
  // A template that names itself (or a cycle) is resolved on first use instead of recursing.
  if (ctx.resources().isLoading(v.path)) return true;
  // The path is kept whether or not tpl is set, so write gives back the same name even for a
  // reference left unresolved above.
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
  // Placed before activation, so code that runs on activation already sees the final position and
  // angle.
  root.transform().setPosition(position);
  root.transform().setAngle(angle);
  WorldInternals::activateTree(*this, root);
  return &root;
}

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
