#pragma once
// Connects a component's action callback to a named action: the one of the PlayerActions on the
// component's root entity when there is one (a joined local player), else the world's shared action
// set. The callback hears every phase (Started, Performed, Canceled) and is dropped with the component.

#include <functional>
#include <string_view>

#include "engine/input/action.h"

namespace eng {
class Component;
}

namespace ff {

/// Subscribes `callback` to every phase of the action `name` ("Map/Action" or "Action"). Returns false
/// when no such action exists (the action-based path then simply never calls it). Call from start().
bool hookAction(eng::Component& owner, std::string_view name,
                const std::function<void(const eng::ActionContext&)>& callback);

}  // namespace ff
