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
// or an instance of a template, built whole and then changed by a patch written beside it:
//   { "template": "Fighters/Fighter", "name": "Player", "position": [0, -0.35],
//     "Health": { "maxHealth": 50 },
//     "components": [ <added component>, ... ], "children": [ <added entity>, ... ],
//     "overrides": { "Torso": { "RagdollLimb": { "muscleForce": 500 } }, "Torso/AimPoint": { "active": false } } }
// Its keys change the copy's root: the entity keys above set name, tag, layer, active and the transform;
// a component type's key sets fields of the root's one component of that type (each value replaces the
// template's whole, lists and records too; "enabled" switches the component); "components" and
// "children" add to the root. "overrides" maps paths of names below the root, as the template names
// them, to the same kind of patch (entity keys, component types, "components", "children"). An entity,
// component type or field that the template does not have, or a type its entity has twice, refuses the
// file. Entity references in a patch are paths of the file the patch is written in, like its other fields.
//
// A template file whose root says "base" instead of "template" is a variant of that template, written
// and built the same way: { "base": "Fighters/Fighter", "name": "Computer", "overrides": { ... } }.
// A base may be a variant itself; a chain that comes back to a template in it, or has more than
// MAX_BASE_DEPTH bases, is refused before anything is built.
//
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
/// Smallest and largest size factor of an entity's scale on any axis (either sign). Colliders scale with
/// their entities: a smaller factor welds Box2D's polygon corners together, a larger one lets nested
/// scales overflow.
inline constexpr float MIN_ENTITY_SCALE = 1e-3f;
inline constexpr float MAX_ENTITY_SCALE = 1e3f;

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
