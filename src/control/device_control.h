#pragma once
// Which fighter this device's own input (keys, buttons, the shared actions) acts through: a human
// fighter that is ours. Offline every human fighter is; online only the one this participant owns.
// Computer fighters and copies of other participants' fighters never read it.

namespace eng {
class Entity;
}

namespace ff {

/// True when this device's input may act through `part` (a fighter's root or one of its parts): the
/// fighter is not computer-controlled, and the match is offline or the nearest network view from `part`
/// up to the root is locally owned.
bool controlledByThisDevice(eng::Entity& part);

}  // namespace ff
