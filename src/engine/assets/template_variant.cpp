// Patched instances and variants: component fields, entity keys, added parts and the chain of bases.

#include "engine/assets/template_variant.h"

#include <algorithm>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"

namespace eng {
namespace {

// These keys belong to setEntityKeys. They are tested before any component lookup, so a component
// type with one of these names could not be patched by key.
bool isEntityKey(std::string_view key) {
  for (const char* k : {"name", "tag", "layer", "active", "position", "rotation", "scale"})
    if (key == k) return true;
  return false;
}

// The separator goes before each name but the first: "A" and "B" with " -> " give "A -> B".
std::string joined(const std::vector<std::string>& names, const char* between) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : between) + n;
  return out;
}

/// What a path that missed `name` below `at` could have said instead.
std::string missedChild(const Entity& at, bool isRoot, std::string_view name) {
  std::vector<std::string> names;
  for (const Transform* child : at.transform().children()) names.push_back("\"" + child->entity().name() + "\"");
  std::string where = isRoot ? "the root" : "\"" + at.name() + "\"";
  std::string text = "no child \"" + std::string(name) + "\" of " + where;
  return names.empty() ? text + ", which has none" : text + "; expected one of " + joined(names, ", ");
}

/// The entity at `path` (names below `root`), or nullptr after refusing with what the path missed.
Entity* findBelow(PatchContext& ctx, Entity& root, std::string_view path) {
  // Takes one name per pass. For "Torso/Arm" the first slash is at 5, so the name is "Torso" and
  // start becomes 6; the next search finds no slash, so "Arm" is the last name and its entity is
  // the result.
  Entity* at = &root;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    std::string_view name =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // Catches an empty path as well as a leading, doubled or trailing slash: "Torso/" leaves start
    // at the end of the path, where the remaining name is empty. The root itself therefore cannot
    // be the target of an override.
    if (name.empty()) {
      ctx.refuse("\"" + std::string(path) +
                 "\" is not a path below the template's root; expected names joined by \"/\" (\"Torso/Arm\")");
      return nullptr;
    }
    Entity* next = at->find(name);
    if (!next) {
      ctx.refuse("names no entity of the template (\"" + std::string(path) +
                 "\"): " + missedChild(*at, at == &root, name));
      return nullptr;
    }
    at = next;
    if (slash == std::string_view::npos) return at;
    start = slash + 1;
  }
}

/// The entity's one component of exactly `type`, or nullptr after refusing.
Component* soleComponent(PatchContext& ctx, Entity& e, const ComponentType& type) {
  // Counts the matches instead of stopping at the first, because a key holds just a type name and
  // could not say which of two components it means. The names in `present` are gathered only for
  // the error message.
  Component* found = nullptr;
  int count = 0;
  std::vector<std::string> present;
  for (const auto& c : e.components()) {
    const Component& component = *c;
    // Looked up by the object's dynamic type, so a component of a derived class does not count as
    // its base type. A component whose type is not registered is passed over.
    const ComponentType* t = ComponentRegistry::program().find(std::type_index(typeid(component)));
    if (t) present.push_back(t->name);
    if (t == &type) {
      found = c.get();
      ++count;
    }
  }
  if (count == 1) return found;
  if (count == 0)
    ctx.refuse("the entity has no " + type.name + "; expected a component type it has (" +
               (present.empty() ? std::string("it has none") : joined(present, ", ")) + ")");
  else
    ctx.refuse("the entity has " + std::to_string(count) + " " + type.name +
               " components; expected a component type it has once");
  return nullptr;
}

// Fields are written straight into the component in turn, and the first failure stops the loop
// without undoing the earlier ones. On false the caller must treat the whole build as failed.
bool setFields(PatchContext& ctx, const Json& fields, Component& c, const ComponentType& type) {
  if (!fields.is_object()) return ctx.fail("an object of " + type.name + " fields");
  for (const auto& [key, value] : fields.items()) {
    // readNested puts the key on the JSON path while the lambda runs, so a message names the exact
    // field. The explicit captures are needed because C++17 lambdas cannot capture structured
    // bindings by name.
    bool ok = ctx.readNested(key, value, [&, &key = key, &value = value] {
      // Handled before the type's own fields, so it works for every component type, and it is
      // listed first among the expected names below.
      if (key == "enabled") {
        if (!value.is_boolean()) return ctx.fail("true or false");
        c.setEnabled(value.get<bool>());
        return true;
      }
      const FieldInfo* field = type.field(key);
      if (!field) {
        std::vector<std::string> names{"enabled"};
        for (const auto& f : type.fields) names.push_back(f.name);
        return ctx.refuse("unknown field \"" + key + "\" of " + type.name + "; expected one of " + joined(names, ", "));
      }
      // The whole value is replaced, lists and records too: a patch never merges into a field.
      return field->read(c, value, ctx);
    });
    if (!ok) return false;
  }
  // Checked once after all the fields, not after each one, so two fields that depend on each other
  // can pass through a combination that is invalid only until the second is set. An empty patch
  // object is checked too.
  if (std::string problem = type.problemOf(c); !problem.empty()) return ctx.refuse(problem);
  return true;
}

/// Sets the fields named by the component-type keys of `patch`; other keys are skipped when `skip` says
/// so and refused otherwise.
template <class Skip>
bool setComponentKeys(PatchContext& ctx, const Json& patch, Entity& e, Skip skip) {
  for (const auto& [key, value] : patch.items()) {
    if (skip(key)) continue;
    bool ok = ctx.readNested(key, value, [&, &key = key, &value = value] {
      const ComponentType* type = ComponentRegistry::program().find(key);
      if (!type)
        return ctx.refuse("unknown key \"" + key +
                          "\"; expected one of name, tag, layer, active, position, rotation, scale, components, "
                          "children, or a component type of the entity");
      // soleComponent has already recorded the message when it returns nullptr, so the next line
      // only has to pass the failure on.
      Component* c = soleComponent(ctx, e, *type);
      return c && setFields(ctx, value, *c, *type);
    });
    if (!ok) return false;
  }
  return true;
}

// Runs `add` on each entry of the list at `key`, with the entry's index on the JSON path, so the
// second component's errors appear under "components" and then "1". A missing key means nothing to
// add, while a key holding null or another non-list is an error.
template <class Add>
bool addEach(PatchContext& ctx, const Json& patch, const char* key, const char* expected, Add add) {
  if (!patch.contains(key)) return true;
  const Json& list = patch[key];
  return ctx.readNested(key, list, [&] {
    if (!list.is_array()) return ctx.fail(expected);
    for (std::size_t i = 0; i < list.size(); ++i)
      if (!ctx.readNested(std::to_string(i), list[i], [&] { return add(list[i]); })) return false;
    return true;
  });
}

/// One entry of "overrides": the same keys as an instance's own, less "template" and "overrides".
bool applyPatch(PatchContext& ctx, const Json& patch, Entity& e) {
  // Component keys first: they name components the template gave, not the ones added below.
  auto skip = [](const std::string& key) { return isEntityKey(key) || key == "components" || key == "children"; };
  // The order matters: if a component were added first, a key of the same type would find two
  // components and be refused. The && chain stops at the first failure. "template" and "overrides"
  // are not skipped here, so setComponentKeys refuses them as unknown keys.
  return setComponentKeys(ctx, patch, e, skip) && ctx.setEntityKeys(patch, e) &&
         addEach(ctx, patch, "components", "a list of components",
                 [&](const Json& c) { return ctx.addComponent(c, e); }) &&
         addEach(ctx, patch, "children", "a list of entities", [&](const Json& c) { return ctx.addChild(c, e); });
}

}  // namespace

// The root's component keys are applied first, then the overrides. The keys skipped here are
// either handled below or left to the loader, so any other key must name a component type of the
// root.
bool applyInstancePatch(PatchContext& ctx, const Json& instance, Entity& root) {
  auto skip = [](const std::string& key) {
    return isEntityKey(key) || key == "components" || key == "children" || key == "overrides" || key == "template" ||
           key == "base";
  };
  if (!setComponentKeys(ctx, instance, root, skip)) return false;
  if (!instance.contains("overrides")) return true;
  const Json& overrides = instance["overrides"];
  return ctx.readNested("overrides", overrides, [&] {
    if (!overrides.is_object()) return ctx.fail("an object of entity paths below the root and their changes");
    // Every path is found before any patch applies, so that a rename cannot hide a later path's entity.
    struct Target {
      std::string path;
      Entity* entity;
      const Json* patch;
    };
    // For example, if "Torso" renames its entity to "Body", "Torso/Arm" still reaches the arm
    // because it was resolved under the old name. It also follows that no path can reach a child
    // added by another override of the same instance. The patch pointers refer into `instance`,
    // which outlives this list.
    std::vector<Target> targets;
    for (const auto& [path, patch] : overrides.items()) {
      Entity* found = nullptr;
      bool ok = ctx.readNested(path, patch, [&, &path = path, &patch = patch] {
        if (!patch.is_object()) return ctx.fail("an object of changes to the entity");
        found = findBelow(ctx, root, path);
        return found != nullptr;
      });
      // A bad path stops here, before any override has changed an entity.
      if (!ok) return false;
      targets.push_back({path, found, &patch});
    }
    for (const Target& t : targets)
      if (!ctx.readNested(t.path, *t.patch, [&] { return applyPatch(ctx, *t.patch, *t.entity); })) return false;
    return true;
  });
}

std::string checkBaseChain(const Resources& resources, std::string_view path, const std::string& file,
                           const Json& root) {
  // Both lists start with the variant itself, so one that names itself as its base is caught on
  // the first pass.
  std::vector<std::string> names{std::string(path)};
  std::vector<std::string> files{file};
  Json next;
  // Points at the caller's JSON first and at `next` afterwards, so only one base document is held
  // at a time and the root is not copied.
  const Json* at = &root;
  while (at->is_object() && at->contains("base") && (*at)["base"].is_string()) {
    std::string base = (*at)["base"].get<std::string>();
    auto baseFile = resources.filePath("templates", base, ".json");
    if (!baseFile) break;
    names.push_back(base);
    // Files are compared, not names. If A is based on B and B on A, the files are A and B when A
    // comes up again, and the message shows "A -> B -> A".
    if (std::find(files.begin(), files.end(), *baseFile) != files.end())
      return file + ": /base: the chain of bases comes back to \"" + base + "\" (" + joined(names, " -> ") +
             "); expected a chain that ends in a template without a base";
    // The names include the variant itself, hence the + 1: with a limit of 8, eight bases make 9
    // names and pass, and a ninth makes 10 and is refused before its file is read.
    if (names.size() > MAX_BASE_DEPTH + 1)
      return file + ": /base: expected a chain of at most " + std::to_string(MAX_BASE_DEPTH) + " bases, found more (" +
             joined(names, " -> ") + ")";
    files.push_back(*baseFile);
    std::string error;
    auto json = Resources::readJson(*baseFile, error);
    if (!json) break;
    next = std::move(*json);
    at = &next;
  }
  return {};
}

}  // namespace eng
