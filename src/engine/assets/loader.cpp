/*
 * Builds entities from JSON, either a list of them or one template root, and returns the roots or
 * the first error. Builder creates an entity, applies its keys, then its components and children;
 * for an instance it calls buildTemplate, which starts a fresh Builder. References to other
 * entities are deferred until the whole tree exists. A failure is recorded once in error_ and
 * travels up as false; finish then discards the roots, so a caller gets a full result or none.
 * path_ and current_ follow the value being read, for the messages.
 */
#include "engine/assets/loader.h"

#include <cmath>
#include <functional>
#include <set>

#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/assets/template_variant.h"
#include "engine/core/data_number.h"
#include "engine/core/field_codec.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/internal/world_internals.h"

namespace eng {
namespace {

std::string describe(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return j.get<bool>() ? "true" : "false";
    case Json::value_t::string:
      return "the string " + j.dump();
    case Json::value_t::array:
      return "a list of " + std::to_string(j.size());
    case Json::value_t::object:
      return "an object";
    default:
      return "the number " + j.dump();
  }
}

class Builder final : public PatchContext {
 public:
  Builder(World& world, std::string file) : world_(world), file_(std::move(file)) {}

  // Returns false so that a reader can end with "return fail(...)". The first error is kept,
  // because later ones may follow from it. With an empty jsonPath, a 3 as the tag of the first
  // entity in a.json reads "a.json: /0/tag: expected a string, found the number 3".
  bool fail(std::string_view what) override {
    if (error_.empty()) {
      error_ = file_ + ": " + (path_.empty() ? std::string("/") : path_) + ": expected " + std::string(what);
      if (current_) error_ += ", found " + describe(*current_);
    }
    return false;
  }

  bool failPlain(std::string_view text) {
    if (error_.empty()) error_ = file_ + ": " + (path_.empty() ? std::string("/") : path_) + ": " + std::string(text);
    return false;
  }

  // The current path is stored too, since the scopes are gone when resolveDeferred reports a bad
  // target.
  void deferEntity(std::string path, std::string what, std::function<bool(Entity*)> apply) override {
    deferred_.push_back({std::move(path), std::move(what), std::move(apply), path_});
  }

  Resources& resources() override { return world_.resources(); }
  World& world() override { return world_; }

  bool refuse(std::string_view text) override { return failPlain(text); }
  bool setEntityKeys(const Json& patch, Entity& e) override { return applyTransformKeys(patch, e); }
  bool addComponent(const Json& component, Entity& e) override { return buildComponent(component, e); }
  // A patch's children count from the patched instance's level (deeper override paths are not counted,
  // which still bounds the recursion).
  bool addChild(const Json& child, Entity& parent) override { return buildEntity(child, &parent, patchLevel_ + 1); }

  bool readNested(std::string_view key, const Json& value, const std::function<bool()>& read) override {
    Scope scope(*this, std::string(key), value);
    return read();
  }

  /// Builds each element of `list`; on failure discards everything built.
  BuildResult buildAll(const Json& list, const std::string& jsonPath, Entity* parent) {
    BuildResult result;
    topParent_ = parent;
    path_ = jsonPath;
    if (!list.is_array()) {
      current_ = &list;
      fail("a list of entities");
    } else {
      for (std::size_t i = 0; i < list.size() && error_.empty(); ++i) {
        Scope scope(*this, std::to_string(i), list[i]);
        buildEntity(list[i], parent, 1);
      }
    }
    // References wait until the last entity is built, so one may point to an entity further down
    // the list.
    if (error_.empty()) resolveDeferred();
    return finish(result);
  }

  BuildResult buildOne(const Json& root, Entity* parent, int rootLevel) {
    BuildResult result;
    topParent_ = parent;
    // buildEntity compares addresses with this, so the root must reach it by reference; a copy
    // would no longer be allowed a "base".
    templateRoot_ = &root;
    path_.clear();
    current_ = &root;
    buildEntity(root, parent, rootLevel);
    if (error_.empty()) resolveDeferred();
    return finish(result);
  }

  /// The path stack of JSON keys, kept in step with the value being read.
  struct Scope {
    // Path "/0" with key "children" becomes "/0/children"; the destructor cuts it back to the 2
    // characters it had. Scopes must therefore end in reverse order, as local variables do.
    Scope(Builder& b, const std::string& key, const Json& value) : b_(b), oldLen_(b.path_.size()), old_(b.current_) {
      b.path_ += "/" + key;
      b.current_ = &value;
    }
    ~Scope() {
      b_.path_.resize(oldLen_);
      b_.current_ = old_;
    }
    Builder& b_;
    std::size_t oldLen_;
    const Json* old_;
  };

 private:
  int patchLevel_ = 0;
  struct Deferred {
    std::string target;
    std::string what;
    std::function<bool(Entity*)> apply;
    std::string jsonPath;
  };

  BuildResult& finish(BuildResult& result) {
    if (!error_.empty()) {
      for (Entity* r : roots_) WorldInternals::discard(world_, *r);
      result.roots.clear();
      result.error = error_;
    } else {
      result.roots = roots_;
    }
    return result;
  }

  // With roots "Hand" and "Foot", "Hand/Grip" is looked up as "Grip" below Hand. If a root matches
  // by name but the rest is not found, the loop goes on, since another root may share the name;
  // last comes the full path below the first root. An empty target or "." is the first root
  // itself.
  Entity* resolve(const std::string& target) const {
    if (roots_.empty()) return nullptr;
    if (target.empty() || target == ".") return roots_.front();
    std::size_t slash = target.find('/');
    std::string first = target.substr(0, slash);
    for (Entity* r : roots_)
      if (r->name() == first) {
        if (slash == std::string::npos) return r;
        if (Entity* e = r->find(std::string_view(target).substr(slash + 1))) return e;
      }
    return roots_.front()->find(target);
  }

  void resolveDeferred() {
    for (auto& d : deferred_) {
      Entity* e = resolve(d.target);
      // apply answers false when the entity exists but is not what the reference needs; the two
      // cases get different messages. It must not defer again, as that would grow the list being
      // walked.
      if (!e || !d.apply(e)) {
        path_ = d.jsonPath;
        current_ = nullptr;
        if (!e)
          failPlain("names no entity of this file (\"" + d.target + "\"); expected " + d.what);
        else
          failPlain("\"" + d.target + "\" is not " + d.what);
        return;
      }
    }
  }

  bool readVec3(const Json& j, Vec3& out) {
    Vec3 v;
    if (!FieldCodec<Vec3>::read(v, j, *this)) return false;
    out = v;
    return true;
  }

  // Keys without a branch here are passed over, since components, children and the like are read
  // elsewhere; for entity objects, buildEntity has already refused unknown names.
  bool applyTransformKeys(const Json& j, Entity& e) {
    for (auto& [key, value] : j.items()) {
      Scope scope(*this, key, value);
      if (key == "name") {
        if (!value.is_string()) return fail("a string");
        e.setName(value.get<std::string>());
      } else if (key == "tag") {
        if (!value.is_string()) return fail("a string");
        e.setTag(value.get<std::string>());
      } else if (key == "layer") {
        auto layer = dataInteger(value, 0, 31);
        if (!layer) return fail("a layer number from 0 to 31");
        e.setLayer(static_cast<int>(*layer));
      } else if (key == "active") {
        if (!value.is_boolean()) return fail("true or false");
        // No lifecycle has run yet, so this only sets the flag.
        e.setActive(value.get<bool>());
      } else if (key == "position") {
        Vec3 p;
        if (!readVec3(value, p)) return false;
        e.transform().setLocalPosition(p);
      } else if (key == "rotation") {
        auto degrees = dataFloat(value);
        if (!degrees)
          return fail("a number of degrees from " + describeNumber(-MAX_DATA_MAGNITUDE) + " to " +
                      describeNumber(MAX_DATA_MAGNITUDE));
        e.transform().setLocalAngle(*degrees);
      } else if (key == "scale") {
        Vec3 s{1, 1, 1};
        if (!readVec3(value, s)) return false;
        // A list of two numbers gives no z; the factor becomes 1, so [2, 3] scales by (2, 3, 1).
        if (value.size() == 2) s.z = 1.0f;
        if (!usableScale(s.x) || !usableScale(s.y) || !usableScale(s.z))
          return fail("scale factors from " + describeNumber(MIN_ENTITY_SCALE) + " to " +
                      describeNumber(MAX_ENTITY_SCALE) + " (or their negatives)");
        e.transform().setLocalScale(s);
      }
    }
    return true;
  }

  // The magnitude is tested, so a mirroring -1 counts as 1; NaN fails, since comparisons with it
  // are false.
  static bool usableScale(float f) {
    float m = std::fabs(f);
    return m >= MIN_ENTITY_SCALE && m <= MAX_ENTITY_SCALE;
  }

  /// One entity level being built, counted for the whole world while it is on the stack.
  struct BuildLevel {
    // Counts in the world's Resources, not in the Builder, because a template opens a new Builder;
    // the destructor gives the level back on each return path.
    explicit BuildLevel(Resources& r) : resources(r) { resources.addBuildLevels(1); }
    ~BuildLevel() { resources.addBuildLevels(-1); }
    Resources& resources;
  };

  bool buildEntity(const Json& j, Entity* parent, int level) {
    if (!j.is_object()) return fail("an entity object");
    // level limits the depth of the tree. It does not grow between an instance and its template's
    // root, so a chain of roots that are themselves instances is bounded by the world-wide count
    // below instead.
    if (level > MAX_ENTITY_DEPTH)
      return failPlain("nested " + std::to_string(level) + " entities deep; expected at most " +
                       std::to_string(MAX_ENTITY_DEPTH) + " levels of children and template instances");
    Resources& resources = world_.resources();
    if (resources.buildLevels() >= MAX_NESTED_BUILD_LEVELS) {
      std::string chain;
      for (const std::string& t : resources.templatesLoading()) chain += (chain.empty() ? "\"" : " -> \"") + t + "\"";
      return failPlain("more than " + std::to_string(MAX_NESTED_BUILD_LEVELS) +
                       " entity levels built at once by templates loading one another (" + chain +
                       "); expected templates that name fewer templates in turn");
    }
    BuildLevel counted(resources);
    static const std::set<std::string> plainKeys = {"name",     "tag",   "layer",      "active",   "position",
                                                    "rotation", "scale", "components", "children", "template"};
    static const std::set<std::string> instanceKeys = {"name",     "tag",   "layer",      "active",   "position",
                                                       "rotation", "scale", "components", "children", "overrides"};
    // A template file's root may name a base instead: the file is a variant, built like an instance.
    const char* templateKey = j.contains("template")                        ? "template"
                              : (&j == templateRoot_ && j.contains("base")) ? "base"
                                                                            : nullptr;
    bool instance = templateKey != nullptr;
    // Names are checked before anything is created. An instance may also use a component type's
    // name as a key, which is left to applyInstancePatch; a plain entity may not.
    for (auto& [key, value] : j.items()) {
      const auto& allowed = instance ? instanceKeys : plainKeys;
      if (!allowed.count(key) && !(instance && (key == templateKey || ComponentRegistry::program().find(key)))) {
        Scope scope(*this, key, value);
        return failPlain(std::string("unknown key \"") + key + "\"; expected one of " +
                         (instance ? std::string(INSTANCE_KEYS) + ", " + templateKey + " or a component type"
                                   : "name, tag, layer, active, position, rotation, scale, components, children, "
                                     "template"));
      }
    }

    Entity* e = nullptr;
    if (instance) {
      Scope scope(*this, templateKey, j[templateKey]);
      if (!j[templateKey].is_string()) return fail("a template resource path");
      auto tpl = world_.resources().loadTemplate(j[templateKey].get<std::string>());
      if (!tpl) return fail("a template that loads (see the line above)");
      // The template's root takes the place of this entity, so it gets the same level: for an
      // instance at level 3 the root is at 3 and its children at 4. The inner Builder resolves its
      // own references before it returns, ahead of the patch below.
      BuildResult inner = buildTemplate(world_, *tpl, parent, level);
      if (!inner.ok()) return failPlain(inner.error);
      e = inner.roots.front();
    } else {
      if (!j.contains("name")) return failPlain("no \"name\"; expected a \"name\" string");
      if (!j["name"].is_string()) {
        Scope scope(*this, "name", j["name"]);
        return fail("a \"name\" string");
      }
      e = &world_.create(j["name"].get<std::string>(), parent);
    }
    // Recorded before the keys are applied, so finish can discard the entity if one of them fails.
    // Deeper entities have another parent and are not listed.
    if (parent == topParent_) roots_.push_back(e);
    // For an instance these come after the template's own values and so replace them.
    if (!applyTransformKeys(j, *e)) return false;
    // addChild reads this during the patch, so it must be set first.
    patchLevel_ = level;
    if (instance && !applyInstancePatch(*this, j, *e)) return false;

    if (j.contains("components")) {
      const Json& list = j["components"];
      Scope scope(*this, "components", list);
      if (!list.is_array()) return fail("a list of components");
      for (std::size_t i = 0; i < list.size(); ++i) {
        Scope item(*this, std::to_string(i), list[i]);
        if (!buildComponent(list[i], *e)) return false;
      }
    }
    if (j.contains("children")) {
      const Json& list = j["children"];
      Scope scope(*this, "children", list);
      if (!list.is_array()) return fail("a list of entities");
      for (std::size_t i = 0; i < list.size(); ++i) {
        Scope item(*this, std::to_string(i), list[i]);
        if (!buildEntity(list[i], e, level + 1)) return false;
      }
    }
    return true;
  }

  bool buildComponent(const Json& j, Entity& e) {
    if (!j.is_object()) return fail("a component object with a \"type\"");
    if (!j.contains("type")) return failPlain("no \"type\"; expected a component \"type\" string");
    if (!j["type"].is_string()) {
      Scope scope(*this, "type", j["type"]);
      return fail("a component \"type\" string");
    }
    std::string typeName = j["type"].get<std::string>();
    const ComponentType* type = ComponentRegistry::program().find(typeName);
    // A type without a create function cannot be built from data and is reported like an unknown
    // one.
    if (!type || !type->create) {
      Scope scope(*this, "type", j["type"]);
      return failPlain("unknown component \"" + typeName + "\"; expected a registered component type");
    }
    std::unique_ptr<Component> owned = type->create();
    Component& c = *owned;
    // c stays valid, since attach takes over the pointer and the object does not move. Attached
    // before its fields are read, the component belongs to the entity when a field fails.
    e.attach(std::move(owned), false);
    for (auto& [key, value] : j.items()) {
      if (key == "type") continue;
      Scope scope(*this, key, value);
      if (key == "enabled") {
        if (!value.is_boolean()) return fail("true or false");
        c.setEnabled(value.get<bool>());
        continue;
      }
      const FieldInfo* field = type->field(key);
      if (!field) {
        std::string names;
        for (auto& f : type->fields) names += (names.empty() ? "" : ", ") + f.name;
        return failPlain("unknown field \"" + key + "\" of " + typeName + "; expected one of enabled" +
                         (names.empty() ? "" : ", " + names));
      }
      if (!field->read(c, value, *this)) return false;
    }
    // Asked after the loop, when the fields have their values from the data.
    if (std::string problem = type->problemOf(c); !problem.empty()) return failPlain(problem);
    return true;
  }

  World& world_;
  std::string file_;
  std::string path_;
  const Json* current_ = nullptr;
  std::string error_;
  Entity* topParent_ = nullptr;
  std::vector<Entity*> roots_;  // the top-level entities this builder made
  // The root of the template being built: the one entity object that may name a base.
  const Json* templateRoot_ = nullptr;
  std::vector<Deferred> deferred_;
};

}  // namespace

// No template root is set on this path, so an entity in a list cannot name a "base".
BuildResult buildEntities(World& world, const Json& entities, const std::string& file, const std::string& jsonPath,
                          Entity* parent) {
  Builder builder(world, file);
  return builder.buildAll(entities, jsonPath, parent);
}

// rootLevel is the depth of the place the root takes. tpl must stay alive during the call, since
// the Builder keeps pointers into its JSON.
BuildResult buildTemplate(World& world, const Template& tpl, Entity* parent, int rootLevel) {
  Builder builder(world, tpl.file());
  return builder.buildOne(tpl.root(), parent, rootLevel);
}

}  // namespace eng
