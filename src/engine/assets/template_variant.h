#pragma once
// Patched instances and variants: a template built whole, then changed by the patch written where it is
// placed (the format is described at the top of loader.h).

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/field_codec.h"

namespace eng {

class Entity;
class Resources;

/// The most bases a chain of variants may have. A family of variants (a fighter, the computer's kind of
/// it, a themed one of that) needs a few; a longer chain is a mistake in the data, caught before any of it
/// is built.
inline constexpr std::size_t MAX_BASE_DEPTH = 8;

/// What applying a patch needs of the loader reading the file the patch is written in: its messages, its
/// JSON path and its entity references are that file's.
class PatchContext : public LoadContext {
 public:
  /// Records `text` (a whole message, not "expected ...") at the current JSON path; returns false.
  virtual bool refuse(std::string_view text) = 0;
  /// Sets name, tag, layer, active and the transform from the keys of `patch` that name them.
  virtual bool setEntityKeys(const Json& patch, Entity& e) = 0;
  /// Builds one component object onto `e`, read like any component of the file.
  virtual bool addComponent(const Json& component, Entity& e) = 0;
  /// Builds one entity object as a new child of `parent`, read like any entity of the file.
  virtual bool addChild(const Json& child, Entity& parent) = 0;
};

/// The keys of an instance besides its "template" (or "base") and component types, for messages.
inline constexpr const char* INSTANCE_KEYS =
    "name, tag, layer, active, position, rotation, scale, components, children, overrides";

/// Applies what the instance object `instance` says about the components of its built copy `root` (its
/// component-type keys) and its "overrides" of entities below the root. The root's own keys, added
/// components and added children are the loader's to apply, as for any entity.
bool applyInstancePatch(PatchContext& ctx, const Json& instance, Entity& root);

/// Follows the "base" names from the variant `root` (loaded as `path` from `file`) through the files of
/// its bases. Returns one message when the chain comes back to a template already in it or is longer
/// than MAX_BASE_DEPTH, else nothing. A base that cannot be read ends the walk: the build names it.
std::string checkBaseChain(const Resources& resources, std::string_view path, const std::string& file,
                           const Json& root);

}  // namespace eng
