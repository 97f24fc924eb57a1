#pragma once
// Builds entity trees from JSON. A tree is built whole or not at all: on any error the entities made so
// far are discarded without a single callback, and the one message names the file, the JSON path and
// what was expected.
//
// An entity object:
//   { "name": "Torso", "tag": "ragdoll", "layer": 8, "active": true,
//     "position": [x, y] or [x, y, z], "rotation": degrees, "scale": [x, y] or [x, y, z],
//     "components": [ { "type": "RigidBody", "enabled": true, "<field>": value, ... } ],
//     "children": [ <entity>, ... ] }
// or an instance of a template, with a few overrides:
//   { "template": "Quellforms/Fighter", "name": ..., "tag", "layer", "active", "position", "rotation",
//     "scale", "children": [...] }
// Entity references in fields are paths of names: "Fighter/Torso" from a root of the same file, or,
// when the first name is no root's, from the file's first root ("Torso/Arm"); "." is the first root.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

class World;
class Entity;
class Template;

/// Deepest entity tree a file may build, counting a root as level 1 and a template instance as the
/// levels of its template at the place it is included. Building, activating, walking and tearing down a
/// tree recurse once per level; the shipped scenes and fighters need under a dozen.
inline constexpr int MAX_ENTITY_DEPTH = 64;

struct BuildResult {
  std::vector<Entity*> roots;
  std::string error;
  bool ok() const { return error.empty(); }
};

/// Builds the entity objects of `entities` (an array) under `parent`, their lifecycle not yet run
/// (World::activateTree runs it). `jsonPath` is where the array sits in `file`, for messages.
BuildResult buildEntities(World& world, const nlohmann::json& entities, const std::string& file,
                          const std::string& jsonPath, Entity* parent);

/// Builds one copy of a template under `parent` (or as a root), lifecycle not yet run. `rootLevel` is
/// the level its root takes in the tree being built (an instance inside another file sits deeper).
BuildResult buildTemplate(World& world, const Template& tpl, Entity* parent, int rootLevel = 1);

}  // namespace eng
